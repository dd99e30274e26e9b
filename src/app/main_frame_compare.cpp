// "Compare with map file..." and "Stop comparing": another map file opened read-only, its lines
// drawn in grey under every graph, and the Main Setup and A650E fields that differ tinted.

#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <memory>

#include "app/main_frame.h"
#include "app/page_table.h"
#include "files/map_diff.h"
#include "files/map_file.h"
#include "graphs/curve_graph_panel.h"
#include "pages/oil_compensation_page.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/rpm_shift_page.h"
#include "pages/shift_map_page.h"

namespace {

/** Background of a field whose value differs from the compared file's. */
const wxColour kDifferentField(255, 247, 184);
/** The Main Setup box that switches tool tips on. */
const char* const kToolTipsBox = "ID_CHECKBOX172";

// Looks the box up by window name inside the Main Setup page. A missing box, or a window of
// another type, counts as tool tips off.
bool toolTipsOn(wxWindow* mainSetupPage) {
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(kToolTipsBox, mainSetupPage));
    return box && box->GetValue();
}

}  // namespace

// Holds one comparison: the other file's decoded data and the fields now tinted for it. The graphs
// get a pointer to model, so this object must outlive their use of it.
struct gearBoxControllerFrame::Comparison {
    std::string path;
    TuningModel model;
    ControlSettings settings;
    /** A tinted field and the background it had. */
    struct Tinted {
        // Weak, because a field may be destroyed while it is tinted; the reference then reads as
        // null and clearComparisonTints skips it.
        wxWeakRef<wxWindow> window;
        // True when the field had a background set on it explicitly; false when it showed the
        // default, which must be restored as a default and not as a fixed colour.
        bool ownColour;
        wxColour colour;
    };
    std::vector<Tinted> tinted;
};

void gearBoxControllerFrame::addCompareMenuItems(wxMenu* file) {
    file->Append(XRCID("idMenuCompareMap"), "Compare with map file...",
                 "Draw another map file's lines in grey and mark the fields that differ");
    file->Append(XRCID("idMenuStopComparing"), "Stop comparing");
    // Greyed until a comparison exists: compareWithMapFile enables the item and stopComparing
    // greys it again.
    file->Enable(XRCID("idMenuStopComparing"), false);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onCompareWithMapFile(); }, XRCID("idMenuCompareMap"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { stopComparing(); }, XRCID("idMenuStopComparing"));
}

void gearBoxControllerFrame::onCompareWithMapFile() {
    if (const auto path = askMapPath(MapFileDialog::Compare)) compareWithMapFile(*path);
}

// Returns false when the file cannot be opened, and leaves a comparison already shown untouched.
// Problems found in a file that did open are shown last, and the result is still true.
bool gearBoxControllerFrame::compareWithMapFile(const std::string& path) {
    // Decoded over the calibration on screen, but kept apart from it: nothing here changes.
    const MapFileOpen opened = openMapFile(path, m_model, readControlSettings());
    if (!opened.ok) {
        wxLogError("%s", wxString::FromUTF8(opened.error));
        return false;
    }
    // The old comparison goes first, while its list of tinted fields still exists; replacing
    // m_comparison directly would leave those fields tinted with no record of their own colours.
    stopComparing();
    auto comparison = std::make_shared<Comparison>();
    comparison->path = path;
    comparison->model = opened.map.model;
    comparison->settings = opened.map.settings;
    m_comparison = comparison;
    setComparisonOnGraphs(&m_comparison->model);
    GetMenuBar()->Enable(XRCID("idMenuStopComparing"), true);
    refreshComparison();
    Refresh();
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty()) {
        m_notifier->showMessage(problems, "Message");
    }
    return true;
}

// The graphs drop their pointer and the fields get their colours back before the reset, since both
// depend on data the comparison owns.
void gearBoxControllerFrame::stopComparing() {
    if (!m_comparison) return;
    setComparisonOnGraphs(nullptr);
    clearComparisonTints();
    m_comparison.reset();
    GetMenuBar()->Enable(XRCID("idMenuStopComparing"), false);
    Refresh();
}

// Null when nothing is compared. The pointer is good only until the comparison is stopped or
// replaced.
const TuningModel* gearBoxControllerFrame::comparedModel() const {
    return m_comparison ? &m_comparison->model : nullptr;
}

// Works out the differences afresh and redoes the tints, so it can run after every edit;
// refreshEditState calls it for that.
void gearBoxControllerFrame::refreshComparison() {
    if (!m_comparison) return;
    Comparison& c = *m_comparison;
    TuningModel current = m_model;
    // The masks are rebuilt from the solenoid table in a copy, so the diff sees the table's
    // present state while m_model stays as it is.
    rebuildSolenoidMasks(m_solenoidTable, current.solenoids);
    const std::vector<MapDiffItem> differences =
        diffMaps(current, readControlSettings(), c.model, c.settings);

    // Old tints go before new ones are recorded; otherwise the tint itself would be saved as a
    // field's own background.
    clearComparisonTints();
    // Tool tips switched off stay off; the tint alone marks the field then.
    const bool tips = toolTipsOn(m_notebook->GetPage(kPageMainSetup));
    const wxWindow* pages[] = {m_notebook->GetPage(kPageMainSetup),
                               m_notebook->GetPage(kPageA650e)};
    for (const MapDiffItem& d : differences) {
        // A difference without a control has no field to tint, but still goes into the summary
        // below.
        if (d.control.empty()) continue;
        wxWindow* field = nullptr;
        // Main Setup is searched first, and the first match wins.
        for (const wxWindow* page : pages) {
            if (!field) field = FindWindowByName(d.control, page);
        }
        if (!field) continue;
        // The background is noted before the next line changes it.
        c.tinted.push_back({field, field->UseBgCol(), field->GetBackgroundColour()});
        field->SetBackgroundColour(kDifferentField);
        if (tips) {
            wxString tip = "Compared file: " + wxString::FromUTF8(d.valueB);
            // The field's usual tip is kept below the compared value, after a blank line.
            if (const auto layout = m_toolTips.find(field); layout != m_toolTips.end()) {
                tip += "\n\n" + layout->second;
            }
            field->SetToolTip(tip);
        }
        field->Refresh();
    }
    // Keeps what follows the last slash or backslash: "maps/a.map" has its slash at 4, so the name
    // starts at 5, "a.map". Without a separator, npos + 1 wraps to 0 and the whole path is used.
    const std::string name = c.path.substr(c.path.find_last_of("/\\") + 1);
    m_statusBar->SetStatusText(
        wxString::FromUTF8("Comparing with " + name + ": " + mapDiffSummary(differences)), 1);
}

// Puts back backgrounds and tool tips, then empties the list, so a second call does nothing.
void gearBoxControllerFrame::clearComparisonTints() {
    if (!m_comparison) return;
    const bool tips = toolTipsOn(m_notebook->GetPage(kPageMainSetup));
    for (const Comparison::Tinted& t : m_comparison->tinted) {
        wxWindow* field = t.window.get();
        if (!field) continue;
        // wxNullColour returns the field to its default background.
        field->SetBackgroundColour(t.ownColour ? t.colour : wxNullColour);
        const auto layout = m_toolTips.find(field);
        // The usual tip comes back only if tips are switched on now; the box may have changed
        // since the field was tinted.
        if (tips && layout != m_toolTips.end()) {
            field->SetToolTip(layout->second);
        } else {
            field->UnsetToolTip();
        }
        field->Refresh();
    }
    m_comparison->tinted.clear();
}

// Passes the model to the panels of all five graph pages; null takes the comparison away. A
// further page with graphs must be added here too, or it would keep a stale pointer.
void gearBoxControllerFrame::setComparisonOnGraphs(const TuningModel* other) {
    for (const auto* page : {m_economyMap.get(), m_sportMap.get()}) {
        for (CurveGraphPanel* panel : page->graphPanels()) panel->setComparison(other);
    }
    for (CurveGraphPanel* panel : m_rpmShift->graphPanels()) panel->setComparison(other);
    for (CurveGraphPanel* panel : m_pwmSolenoids->graphPanels()) panel->setComparison(other);
    for (CurveGraphPanel* panel : m_oilCompensation->graphPanels()) panel->setComparison(other);
}
