// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calibration_session.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include "app/backup_controller.h"
#include "app/link_runner.h"
#include "files/map_file.h"
#include "link/connection.h"
#include "link/load_from_chip.h"
#include "model/notifier.h"
#include "model/units.h"
#include "transfers/send_plan.h"
#include "transfers/transfer_checks.h"
#include "transfers/transfers.h"
#include "transfers/verified_send.h"

namespace {

using MapFileDialog = CalibrationSession::MapFileDialog;

const char kSaveChangesQuestion[] = "Save the changes to the calibration?";

std::optional<std::string> askWithFileDialog(wxWindow* parent, MapFileDialog kind) {
    const bool save = kind == MapFileDialog::Save;
    const wxString title = save                             ? _("Save Map file")
                           : kind == MapFileDialog::Compare ? _("Compare with map file")
                                                            : _("Open txt GEARBOX MAP file");
    wxFileDialog dialog(
        parent, title, "", "", "txt files (*.txt)|*.txt",
        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_CANCEL) return std::nullopt;
    const std::string chosen = dialog.GetPath().utf8_string();
    if (!save) return chosen;
    // The dialog asked about replacing the name as typed; the name the file gets is asked
    // about here.
    const std::string path = mapFileSavePath(chosen);
    if (path != chosen && wxFileExists(wxString::FromUTF8(path)) &&
        wxMessageBox(wxString::FromUTF8(path + " already exists. Replace it?"), title,
                     wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, parent) != wxYES) {
        return std::nullopt;
    }
    return path;
}

CalibrationSession::SaveChangesAnswer askWithMessageDialog(wxWindow* parent) {
    wxMessageDialog dialog(parent, kSaveChangesQuestion, "Unsaved changes",
                           wxYES_NO | wxCANCEL | wxICON_QUESTION);
    dialog.SetYesNoCancelLabels("Save", "Discard", "Cancel");
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return CalibrationSession::SaveChangesAnswer::Save;
        case wxID_NO:
            return CalibrationSession::SaveChangesAnswer::Discard;
        default:
            return CalibrationSession::SaveChangesAnswer::Cancel;
    }
}

}  // namespace

CalibrationSession::CalibrationSession(wxFrame* frame, LinkRunner& runner, const PageList& pages,
                                       LinkAccess link)
    : m_frame(frame), m_runner(runner), m_pages(pages), m_link(std::move(link)) {
    installDefaultMaps(m_model);
}

CalibrationSession::~CalibrationSession() = default;

void CalibrationSession::startTracking() {
    m_saved = std::make_unique<SavedStateTracker>(currentCalibration());
    m_saved->setControllerMatch(ControllerMatchCache());
}

ControlSettings CalibrationSession::readControlSettings() const {
    ControlSettings settings;
    for (const auto& page : m_pages) page->readInto(settings);
    return settings;
}

void CalibrationSession::writeControlSettings(const ControlSettings& settings) {
    for (const auto& page : m_pages) page->writeFrom(settings);
}

CalibrationState CalibrationSession::currentCalibration() const {
    return captureCalibration(m_model, readControlSettings(), m_solenoidTable);
}

void CalibrationSession::restore(const CalibrationState& state) {
    ControlSettings settings = readControlSettings();
    restoreCalibration(state, m_model, settings, m_solenoidTable);
    writeControlSettings(settings);
    showReplacedCalibration();
}

SavedStateTracker::Controller CalibrationSession::controllerState(const CalibrationState& current) {
    if (!m_saved) return SavedStateTracker::Controller::NotKnown;
    if (!linkUp()) m_saved->controllerUnknown();
    return m_saved->controller(current);
}

bool CalibrationSession::linkUp() {
    const LinkState link = m_runner.worker().state();
    return link.connected && !link.lost;
}

std::string CalibrationSession::filePath() const {
    return m_saved ? m_saved->filePath() : std::string();
}

void CalibrationSession::selectUnits(bool imperial) {
    m_model.speedFactor = imperial ? imperialSpeedFactor : 1.0f;
    m_model.imperialUnits = imperial;
    for (const auto& page : m_pages) page->relabelUnits(imperial);
}

std::optional<std::string> CalibrationSession::askMapPath(MapFileDialog kind) {
    return m_askMapPath ? m_askMapPath(kind) : askWithFileDialog(m_frame, kind);
}

bool CalibrationSession::confirmDiscardChanges() {
    if (!calibrationModified()) return true;
    switch (m_askSaveChanges ? m_askSaveChanges() : askWithMessageDialog(m_frame)) {
        case SaveChangesAnswer::Discard:
            return true;
        case SaveChangesAnswer::Cancel:
            return false;
        case SaveChangesAnswer::Save:
            break;
    }
    // Save goes to the map file the calibration came from, or asks for one.
    std::optional<std::string> path;
    if (!m_saved->filePath().empty()) {
        path = m_saved->filePath();
    } else {
        path = askMapPath(MapFileDialog::Save);
    }
    return path && saveMapToPc(*path);
}

void CalibrationSession::onLoadMapFromChip() {
    if (confirmDiscardChanges()) loadMapFromChip();
}

void CalibrationSession::loadMapFromChip() {
    const CalibrationState before = currentCalibration();
    // The shift-map pages recompute their tyre values at their next paint.
    m_model.tyreSettingsChanged = true;
    const std::string portText = m_link.portText();
    // The worker pauses a running live stream for the load and resumes it afterwards.
    auto result = m_runner.runOnLink(
        [portText](LinkContext& c) {
            if (!c.link.connected) {
                ::connectToController(c.link, portText, comPortFileName, c.messages);
                if (!c.link.connected) {
                    // The connect left its message; nothing is sent and no closing step is due.
                    c.progress(kLoadGauge, 0);
                    c.markFailed();
                    return LoadResult{};
                }
            }
            return loadMapFromController(c);
        },
        "Load Map From Chip");
    if (!result.value || !result.value->closingStepsDue) return;

    std::string problems;
    if (result.value->image) {
        LoadedMap loaded =
            loadedMapFrom(*result.value->image, m_model, readControlSettings(), m_solenoidTable);
        m_model = std::move(loaded.model);
        m_solenoidTable = std::move(loaded.solenoids);
        writeControlSettings(loaded.settings);
        for (const auto& page : m_pages) page->showControllerReport(loaded);
        showReplacedCalibration();
        problems = loaded.problemsMessage();
        m_saved->loaded(currentCalibration());
    } else {
        // Nothing came back, but the accumulator rule of the closing steps still runs.
        finishControllerLoad(m_solenoidTable);
        for (const auto& page : m_pages) page->showSolenoidTable();
    }
    m_events.stepTaken("Load Map From Chip", before);
    m_events.replaced();
    if (!problems.empty()) notifier().showMessage(problems, "Message");
}

void CalibrationSession::onOpenMapFromPc() {
    if (!confirmDiscardChanges()) return;
    if (const auto path = askMapPath(MapFileDialog::Open)) openMapFromPc(*path);
}

bool CalibrationSession::openMapFromPc(const std::string& path) {
    return openMap(path, "Open Map from PC", "");
}

bool CalibrationSession::openBackupCopy(const std::string& path, const std::string& name) {
    return openMap(path, "Restore a backup", "from backup " + name);
}

bool CalibrationSession::openMap(const std::string& path, const std::string& step,
                                 const std::string& copyName) {
    const CalibrationState before = currentCalibration();
    ControlSettings settings = readControlSettings();
    const MapFileOpen opened = openMapFile(path, m_model, settings);
    if (!opened.ok) {
        m_runner.showOutcome(step + ": not opened");
        notifier().showMessage(opened.error, kFileErrorCaption);
        return false;
    }
    // The listing is a diagnostic copy: the map still opens when it cannot be written.
    if (const ListingWrite listing = writeMapFileListing(opened.bytes); !listing.ok) {
        notifier().showMessage(listing.message, kFileErrorCaption);
    }
    applyOpenedMap(opened.map, m_model, settings, m_solenoidTable);
    writeControlSettings(settings);
    showReplacedCalibration();
    if (copyName.empty()) {
        m_saved->opened(currentCalibration(), path);
    } else {
        m_saved->openedCopy(currentCalibration(), copyName);
    }
    m_events.stepTaken(step, before);
    m_events.replaced();
    // A classic file (or one from an older version) lacks some settings: they keep their values.
    if (const std::string kept = keptSettingsText(opened.map); !kept.empty()) {
        m_runner.showOutcome(kept);
    }
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty()) {
        notifier().showMessage(problems, "Message");
    }
    return true;
}

void CalibrationSession::onSaveMapToPc() {
    if (!tracking()) return;
    if (const auto path = askMapPath(MapFileDialog::Save)) saveMapToPc(*path);
}

void CalibrationSession::onSaveMap() {
    if (!tracking()) return;
    if (!m_saved->filePath().empty()) {
        saveMapToPc(m_saved->filePath());
    } else {
        onSaveMapToPc();
    }
}

bool CalibrationSession::saveMapToPc(const std::string& asked) {
    const std::string path = mapFileSavePath(asked);
    // The masks follow the ticks of the Solenoids page.
    rebuildSolenoidMasks(m_solenoidTable, m_model.solenoids);
    const ControlSettings settings = readControlSettings();
    const MapFileSave saved = saveMapFile(path, m_model, settings);
    switch (saved.failure) {
        case MapFileSave::Failure::None:
            m_saved->saved(captureCalibration(m_model, settings, m_solenoidTable), path);
            m_events.changed();
            m_runner.showOutcome("Save Map To PC: saved to " + path);
            return true;
        case MapFileSave::Failure::BadField:
            m_runner.showOutcome("Save Map To PC: not saved");
            notifier().showMessage(saved.message, saved.caption);
            return false;
        case MapFileSave::Failure::CannotWrite:
            m_runner.showOutcome("Save Map To PC: not saved");
            notifier().showMessage(saved.message, kFileErrorCaption);
            return false;
    }
    return false;
}

namespace {

// What the status bar says after a send, the verdict first (the field cuts a long text at its
// end); empty when the link runner's outcome tells (a send that failed or was cancelled).
std::string sendOutcome(const std::string& what, SendScope scope, const VerifiedSend& sent) {
    if (!sent.sent) {
        if (sent.readBeforeFailed && sent.formed)
            return what + ": nothing was sent; the controller could not be read first";
        return "";
    }
    std::string verdict;
    if (sent.readBeforeFailed) {
        verdict = "sent, not verified (the controller could not be read before the send)";
    } else if (!sent.verified) {
        verdict = "done";
    } else if (!sent.verify.read) {
        verdict = "sent, but the read-back failed: not verified";
    } else if (!sent.verify.exact) {
        const std::size_t n = sent.verify.differing.size();
        verdict = bytesCount(n) + (n == 1 ? " still differs after writing it again"
                                          : " still differ after writing them again");
    } else {
        verdict = verifyOutcomeText(sent.verify, sent.expected);
        if (!verdict.empty() && verdict.back() == '.') verdict.pop_back();
    }
    std::string text = what + ": " + verdict;
    if (scope == SendScope::Changes) {
        text += sent.bytesWritten == 0
                    ? " - nothing differed"
                    : " - " + bytesCount(sent.bytesWritten) + " of " +
                          countOf(sent.itemsWritten, "item", "items") + " written";
    }
    return text;
}

}  // namespace

void CalibrationSession::sendMapToChip(BackupController& backups, SendScope scope) {
    const std::string what =
        scope == SendScope::Changes ? "Send Changes To Chip" : "Send Map To Chip";
    const ControlSettings settings = readControlSettings();
    // Every field is checked before the first byte: a field that cannot be sent stops it all.
    const FieldProblems problems = validateSendAll(settings);
    if (!problems.empty()) {
        // The verdict first; the fields that stopped it follow in the status bar and the list.
        m_runner.showOutcome(what + ": not sent");
        showProblems(notifier(), problems);
        return;
    }
    rebuildSolenoidMasks(m_solenoidTable, m_model.solenoids);
    const CalibrationState sending = captureCalibration(m_model, settings, m_solenoidTable);
    // A running live stream stays paused from the backup to the end of the send.
    const auto hold = m_link.holdStream();
    std::optional<MemoryImage> before;
    const bool takesBackup = backups.backupBeforeSend();
    if (takesBackup) {
        if (!backups.backupBeforeSending(what)) {
            m_runner.showOutcome(what + ": not sent (no backup)");
            return;
        }
        before = backups.lastBackupImage();
    }
    // The send reads the controller itself when the backup did not and it needs the memory.
    auto sent = std::make_shared<VerifiedSend>();
    const auto result = runTransfer(m_link, what, ConnectFirst::Yes,
                                    [model = m_model, settings, scope, before,
                                     verify = backups.verifyAfterSend(), sent](LinkContext& c) {
                                        *sent =
                                            readThenSend(c, model, settings, scope, before, verify);
                                        return sent->sent;
                                    });
    // The map file is as it was: the title keeps its mark; the controller's state follows.
    // Without a connection the transfers only move the gauges: nothing reached a controller,
    // and the link runner's outcome says so.
    const bool delivered = result.value.value_or(false);
    const bool inStep = delivered && (!sent->verified || sent->verify.exact);
    if (inStep && !sent->readBeforeFailed) {
        m_saved->sent(sending);
    } else {
        m_saved->controllerUnknown();
    }
    if (const std::string outcome = sendOutcome(what, scope, *sent);
        (delivered || !sent->sent) && !outcome.empty()) {
        m_runner.showOutcome(outcome);
    }
    if (sent->verified && sent->verify.read && !sent->verify.exact) {
        notifier().showMessage(what + ": the controller does not hold what was sent.\n" +
                                   verifyOutcomeText(sent->verify, sent->expected),
                               what);
    }
    m_events.changed();
    // Only a backup this send took is named: an earlier one would read as taken now.
    if (takesBackup) backups.showLastBackup();
}

void CalibrationSession::controllerWritten() {
    if (!m_saved) return;
    m_saved->partWritten(currentCalibration());
    if (m_events.changed) m_events.changed();
}

void CalibrationSession::showReplacedCalibration() {
    for (const auto& page : m_pages) page->showCalibration();
}
