// "Compare with map file..." and "Stop comparing": another map file opened read-only, its lines
// drawn in grey under every graph, and the Main Setup and A650E fields that differ tinted.

#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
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

bool toolTipsOn(wxWindow* mainSetupPage) {
    auto* box = dynamic_cast<wxCheckBox*>(wxWindow::FindWindowByName(kToolTipsBox, mainSetupPage));
    return box && box->GetValue();
}

// Sees every control event before its handlers run. An edit of a Main Setup or A650E control
// refreshes the tints once the handlers are done (and once per pass of the event loop).
class ControlEditWatcher : public wxEventFilter {
public:
    ControlEditWatcher(gearBoxControllerFrame* frame, std::vector<wxWindow*> pages)
        : m_frame(frame), m_pages(std::move(pages)) {
        wxEvtHandler::AddFilter(this);
    }
    ~ControlEditWatcher() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (*m_pending || (type != wxEVT_TEXT && type != wxEVT_CHOICE && type != wxEVT_CHECKBOX &&
                           type != wxEVT_RADIOBUTTON)) {
            return Event_Skip;
        }
        auto* control = wxDynamicCast(event.GetEventObject(), wxWindow);
        for (wxWindow* page : m_pages) {
            if (control && (control == page || page->IsDescendant(control))) {
                *m_pending = true;
                // The flag outlives this watcher, which a stop may delete before the call.
                m_frame->CallAfter([frame = m_frame, pending = m_pending] {
                    *pending = false;
                    frame->refreshComparison();
                });
                break;
            }
        }
        return Event_Skip;
    }

private:
    gearBoxControllerFrame* m_frame;
    std::vector<wxWindow*> m_pages;
    std::shared_ptr<bool> m_pending = std::make_shared<bool>(false);
};

}  // namespace

struct gearBoxControllerFrame::Comparison {
    std::string path;
    TuningModel model;
    ControlSettings settings;
    /** A tinted field and the background it had. */
    struct Tinted {
        wxWeakRef<wxWindow> window;
        bool ownColour;
        wxColour colour;
    };
    std::vector<Tinted> tinted;
    std::unique_ptr<ControlEditWatcher> watcher;
};

void gearBoxControllerFrame::addCompareMenuItems(wxMenu* file) {
    file->Append(XRCID("idMenuCompareMap"), "Compare with map file...",
                 "Draw another map file's lines in grey and mark the fields that differ");
    file->Append(XRCID("idMenuStopComparing"), "Stop comparing");
    file->Enable(XRCID("idMenuStopComparing"), false);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onCompareWithMapFile(); }, XRCID("idMenuCompareMap"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { stopComparing(); }, XRCID("idMenuStopComparing"));
}

void gearBoxControllerFrame::onCompareWithMapFile() {
    std::optional<std::string> path;
    if (m_askMapPath) {
        path = m_askMapPath(MapFileDialog::Open);
    } else {
        wxFileDialog dialog(this, _("Compare with map file"), "", "", "txt files (*.txt)|*.txt",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath().utf8_string();
    }
    if (path) compareWithMapFile(*path);
}

bool gearBoxControllerFrame::compareWithMapFile(const std::string& path) {
    // Decoded over the calibration on screen, but kept apart from it: nothing here changes.
    const MapFileOpen opened = openMapFile(path, m_model, readControlSettings());
    if (!opened.ok) {
        wxLogError("%s", wxString::FromUTF8(opened.error));
        return false;
    }
    stopComparing();
    auto comparison = std::make_shared<Comparison>();
    comparison->path = path;
    comparison->model = opened.map.model;
    comparison->settings = opened.map.settings;
    comparison->watcher = std::make_unique<ControlEditWatcher>(
        this, std::vector<wxWindow*>{m_notebook->GetPage(kPageMainSetup),
                                     m_notebook->GetPage(kPageA650e)});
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

void gearBoxControllerFrame::stopComparing() {
    if (!m_comparison) return;
    setComparisonOnGraphs(nullptr);
    clearComparisonTints();
    m_comparison.reset();
    GetMenuBar()->Enable(XRCID("idMenuStopComparing"), false);
    Refresh();
}

const TuningModel* gearBoxControllerFrame::comparedModel() const {
    return m_comparison ? &m_comparison->model : nullptr;
}

void gearBoxControllerFrame::refreshComparison() {
    if (!m_comparison) return;
    Comparison& c = *m_comparison;
    TuningModel current = m_model;
    rebuildSolenoidMasks(m_solenoidTable, current.solenoids);
    const std::vector<MapDiffItem> differences =
        diffMaps(current, readControlSettings(), c.model, c.settings);

    clearComparisonTints();
    // Tool tips switched off stay off; the tint alone marks the field then.
    const bool tips = toolTipsOn(m_notebook->GetPage(kPageMainSetup));
    const wxWindow* pages[] = {m_notebook->GetPage(kPageMainSetup),
                               m_notebook->GetPage(kPageA650e)};
    for (const MapDiffItem& d : differences) {
        if (d.control.empty()) continue;
        wxWindow* field = nullptr;
        for (const wxWindow* page : pages) {
            if (!field) field = FindWindowByName(d.control, page);
        }
        if (!field) continue;
        c.tinted.push_back({field, field->UseBgCol(), field->GetBackgroundColour()});
        field->SetBackgroundColour(kDifferentField);
        if (tips) {
            wxString tip = "Compared file: " + wxString::FromUTF8(d.valueB);
            if (const auto layout = m_toolTips.find(field); layout != m_toolTips.end()) {
                tip += "\n\n" + layout->second;
            }
            field->SetToolTip(tip);
        }
        field->Refresh();
    }
    const std::string name = c.path.substr(c.path.find_last_of("/\\") + 1);
    m_statusBar->SetStatusText(
        wxString::FromUTF8("Comparing with " + name + ": " + mapDiffSummary(differences)), 1);
}

void gearBoxControllerFrame::clearComparisonTints() {
    if (!m_comparison) return;
    const bool tips = toolTipsOn(m_notebook->GetPage(kPageMainSetup));
    for (const Comparison::Tinted& t : m_comparison->tinted) {
        wxWindow* field = t.window.get();
        if (!field) continue;
        field->SetBackgroundColour(t.ownColour ? t.colour : wxNullColour);
        const auto layout = m_toolTips.find(field);
        if (tips && layout != m_toolTips.end()) {
            field->SetToolTip(layout->second);
        } else {
            field->UnsetToolTip();
        }
        field->Refresh();
    }
    m_comparison->tinted.clear();
}

void gearBoxControllerFrame::setComparisonOnGraphs(const TuningModel* other) {
    for (const auto* page : {m_economyMap.get(), m_sportMap.get()}) {
        for (CurveGraphPanel* panel : page->graphPanels()) panel->setComparison(other);
    }
    for (CurveGraphPanel* panel : m_rpmShift->graphPanels()) panel->setComparison(other);
    for (CurveGraphPanel* panel : m_pwmSolenoids->graphPanels()) panel->setComparison(other);
    for (CurveGraphPanel* panel : m_oilCompensation->graphPanels()) panel->setComparison(other);
}
