// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/comparison.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include "app/calibration_session.h"
#include "app/message_log.h"
#include "app/tool_tips.h"
#include "files/map_diff.h"
#include "files/map_file.h"
#include "model/notifier.h"

// Holds a second calibration beside the one on screen and shows where the two differ. A file is
// decoded into a Compared, the graphs get a pointer to its model, and refresh works out the
// differences anew and hands them to the pages as tints. Whether a Compared exists is the only
// sign that a comparison is on, so the other methods do nothing without one. The graphs' pointer
// must be withdrawn before the Compared goes away.
struct Comparison::Compared {
    std::string path;
    TuningModel model;
    ControlSettings settings;
};

Comparison::Comparison(wxFrame* frame, CalibrationSession& session, const PageList& pages,
                       const ToolTips& tips, MessageLog& status)
    : m_frame(frame), m_session(session), m_pages(pages), m_tips(tips), m_status(status) {}

// Defined here because the unique_ptr needs the complete Compared to delete it, and the header
// only declares that type.
Comparison::~Comparison() = default;

void Comparison::appendMenuItems(wxMenu* file) {
    file->Append(XRCID("idMenuCompareMap"), "Compare with map file...",
                 "Draw another map file's lines in grey and mark the fields that differ");
    file->Append(XRCID("idMenuStopComparing"), "Stop comparing");
    file->Enable(XRCID("idMenuStopComparing"), false);
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onCompareWithMapFile(); }, XRCID("idMenuCompareMap"));
    m_frame->Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { stopComparing(); }, XRCID("idMenuStopComparing"));
}

void Comparison::onCompareWithMapFile() {
    if (const auto path = m_session.askMapPath(CalibrationSession::MapFileDialog::Compare)) {
        compareWithMapFile(*path);
    }
}

bool Comparison::compareWithMapFile(const std::string& path) {
    // Decoded over the calibration on screen, but kept apart from it: nothing here changes.
    const MapFileOpen opened =
        openMapFile(path, m_session.model(), m_session.readControlSettings());
    if (!opened.ok) {
        m_status.outcome("Compare with map file: not opened");
        m_session.notifier().showMessage(opened.error, kFileErrorCaption);
        return false;
    }
    // Ends an earlier comparison first: assigning m_compared directly would free the model the
    // graphs still point to.
    stopComparing();
    m_compared = std::make_unique<Compared>(Compared{path, opened.map.model, opened.map.settings});
    setOnGraphs(&m_compared->model);
    m_frame->GetMenuBar()->Enable(XRCID("idMenuStopComparing"), true);
    refresh();
    m_frame->Refresh();
    // Problems inside a file that did open do not stop the comparison; they are reported once it
    // is on screen.
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty()) {
        m_session.notifier().showMessage(problems, "Message");
    }
    return true;
}

void Comparison::stopComparing() {
    if (!m_compared) return;
    // The order matters: the graphs let go of the model before it is freed, and clearTints does
    // nothing once m_compared is empty, so both come before the reset.
    setOnGraphs(nullptr);
    clearTints();
    m_compared.reset();
    m_status.setComparison("");
    m_frame->GetMenuBar()->Enable(XRCID("idMenuStopComparing"), false);
    m_frame->Refresh();
}

const TuningModel* Comparison::comparedModel() const {
    return m_compared ? &m_compared->model : nullptr;
}

void Comparison::refresh() {
    if (!m_compared) return;
    TuningModel current = m_session.model();
    // The masks are rebuilt from the Solenoids page's table in a copy, so the ticks on screen are
    // compared while the session's own model stays as it is.
    rebuildSolenoidMasks(m_session.solenoidTable(), current.solenoids);
    const std::vector<MapDiffItem> differences =
        diffMaps(current, m_session.readControlSettings(), m_compared->model, m_compared->settings);

    clearTints();
    // Tool tips switched off stay off; the tint alone marks the field then.
    for (const auto& page : m_pages) page->markDifferences(differences, m_tips.differenceTips());
    const std::string& path = m_compared->path;
    // Both kinds of separator count. Without one, find_last_of gives npos, and adding 1 wraps to
    // 0, which keeps the whole path.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    // A field of its own: the comparison never replaces the outcome of what the user did.
    m_status.setComparison("Comparing with " + name + ": " + mapDiffSummary(differences));
}

void Comparison::clearTints() {
    if (!m_compared) return;
    for (const auto& page : m_pages) page->clearDifferences(m_tips.differenceTips());
}

void Comparison::setOnGraphs(const TuningModel* other) {
    for (const auto& page : m_pages) page->setComparison(other);
}
