// The handlers that replace or keep the whole calibration: Load Map From Chip, Open Map from PC
// and Save Map To PC, and what the window shows after a replacement.

#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/log.h>

#include "app/main_frame.h"
#include "files/map_file.h"
#include "link/connection.h"
#include "link/load_from_chip.h"
#include "pages/err_log_page.h"
#include "pages/main_setup_page.h"
#include "pages/oil_compensation_page.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/solenoids_page.h"

namespace {

using MapFileDialog = gearBoxControllerFrame::MapFileDialog;

std::optional<std::string> askWithFileDialog(wxWindow* parent, MapFileDialog kind) {
    const bool save = kind == MapFileDialog::Save;
    const wxString title = save                             ? _("Save Map file")
                           : kind == MapFileDialog::Compare ? _("Compare with map file")
                                                            : _("Open txt GEARBOX MAP file");
    wxFileDialog dialog(
        parent, title, "", "", "txt files (*.txt)|*.txt",
        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_CANCEL) return std::nullopt;
    return dialog.GetPath().utf8_string();
}

// Files that cannot be read or written are reported through the toolkit's error log.
void logFileError(const std::string& text) {
    wxLogError("%s", wxString::FromUTF8(text));
}

}  // namespace

void gearBoxControllerFrame::setMapPathAsker(MapPathAsker asker) {
    m_askMapPath = std::move(asker);
}

std::optional<std::string> gearBoxControllerFrame::askMapPath(MapFileDialog kind) {
    return m_askMapPath ? m_askMapPath(kind) : askWithFileDialog(this, kind);
}

void gearBoxControllerFrame::loadMapFromChip() {
    const CalibrationState before = currentCalibration();
    // The shift-map pages recompute their tyre values at their next paint.
    m_model.tyreSettingsChanged = true;
    const std::string portText = m_mainSetup->portText();
    // The worker pauses a running live stream for the load and resumes it afterwards.
    auto result = runOnLink(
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
        m_errLog->showErrorLog(loaded.errorLog);
        m_mainSetup->showFirmwareVersion(loaded.firmwareVersion);
        showReplacedCalibration();
        problems = loaded.problemsMessage();
        m_saved->loaded(currentCalibration());
        recordStep("Load Map From Chip", before);
    } else {
        // Nothing came back, but the accumulator rule of the closing steps still runs.
        finishControllerLoad(m_solenoidTable);
        m_solenoids->refreshFromState();
        recordStep("Load Map From Chip", before);
    }
    Refresh();
    onPageChanged();
    if (!problems.empty()) m_notifier->showMessage(problems, "Message");
}

void gearBoxControllerFrame::onOpenMapFromPc() {
    if (!confirmDiscardChanges()) return;
    if (const auto path = askMapPath(MapFileDialog::Open)) openMapFromPc(*path);
}

bool gearBoxControllerFrame::openMapFromPc(const std::string& path) {
    const CalibrationState before = currentCalibration();
    ControlSettings settings = readControlSettings();
    const MapFileOpen opened = openMapFile(path, m_model, settings);
    if (!opened.ok) {
        logFileError(opened.error);
        return false;
    }
    // The listing is a diagnostic copy: the map still opens when it cannot be written.
    if (const ListingWrite listing = writeMapFileListing(opened.bytes); !listing.ok) {
        logFileError(listing.message);
    }
    applyOpenedMap(opened.map, m_model, settings, m_solenoidTable);
    writeControlSettings(settings);
    showReplacedCalibration();
    m_saved->opened(currentCalibration(), path);
    recordStep("Open Map from PC", before);
    Refresh();
    onPageChanged();
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty()) {
        m_notifier->showMessage(problems, "Message");
    }
    return true;
}

void gearBoxControllerFrame::onSaveMapToPc() {
    if (!m_frameReady) return;
    if (const auto path = askMapPath(MapFileDialog::Save)) saveMapToPc(*path);
}

bool gearBoxControllerFrame::saveMapToPc(const std::string& path) {
    // The masks follow the ticks of the Solenoids page.
    rebuildSolenoidMasks(m_solenoidTable, m_model.solenoids);
    const ControlSettings settings = readControlSettings();
    const MapFileSave saved = saveMapFile(path, m_model, settings);
    switch (saved.failure) {
        case MapFileSave::Failure::None:
            m_saved->saved(captureCalibration(m_model, settings, m_solenoidTable), path);
            refreshEditState();
            return true;
        case MapFileSave::Failure::BadField:
            m_notifier->showMessage(saved.message, saved.caption);
            return false;
        case MapFileSave::Failure::CannotWrite:
            logFileError(saved.message);
            return false;
    }
    return false;
}

void gearBoxControllerFrame::showReplacedCalibration() {
    m_mainSetup->showGearCount(m_model.gearCount);
    m_solenoids->refreshFromState();
    m_pwmSolenoids->showMakeDigital();
    // The compensation curves are refitted from their new dots at the next paint.
    m_oilCompensation->curvesReplaced();
}
