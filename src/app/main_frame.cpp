#include "app/main_frame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>

#include "app/app_icon.h"
#include "app/page_table.h"
#include "app/settings.h"
#include "link/connection.h"
#include "model/units.h"
#include "pages/a650e_page.h"
#include "pages/err_log_page.h"
#include "pages/graph_page.h"
#include "pages/input_setup_page.h"
#include "pages/main_setup_page.h"
#include "pages/oil_compensation_page.h"
#include "pages/port_picker.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/rpm_shift_page.h"
#include "pages/shift_map_page.h"
#include "pages/solenoids_page.h"
#include "transfers/transfer_checks.h"
#include "transfers/transfers.h"
#include "version.h"

void MessageBoxNotifier::showMessage(const std::string& text, const std::string& caption) {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE);
}

namespace {

const char kDisclaimer[] =
    "DISCLAIMER: THE SOFTWARE IS PROVIDED ''AS IS'', WITHOUT WARRANTY OF ANY KIND, EXPRESS OR "
    "IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A "
    "PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHOR OR COPYRIGHT HOLDER(S) "
    "OR DISTRIBUTOR(S) BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION "
    "OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE SOFTWARE OR "
    "THE USE OR OTHER DEALINGS IN THE SOFTWARE.";

// The layout loader sizes a label before it applies the label's own font, so a bold or large
// caption would be cut off; grow such labels to what their text needs.
void fitLabelsToFonts(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            label->InvalidateBestSize();
            const wxSize best = label->GetBestSize();
            const wxSize now = label->GetSize();
            if (best.x > now.x || best.y > now.y) {
                label->SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
            }
        }
        fitLabelsToFonts(child);
    }
}

// What the status bar says about the link.
std::string connectionText(const LinkState& state) {
    if (state.lost) {
        return state.portName.empty() ? "Connection lost" : "Connection lost on " + state.portName;
    }
    if (state.connected) return "Connected to " + state.portName;
    return "Not connected";
}

// A status bar field shows one line; messages of several lines are joined.
std::string oneLine(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, " - ");
    }
    return text;
}

}  // namespace

wxPanel* loadPageLayout(wxWindow* notebook, const NotebookPage& page) {
    wxPanel* panel = wxXmlResource::Get()->LoadPanel(notebook, page.panel);
    if (!panel) {
        std::fprintf(stderr, "page layout error: the layout of page \"%s\" (%s) did not load\n",
                     page.tab, page.panel);
        std::abort();
    }
    return panel;
}

gearBoxControllerFrame::gearBoxControllerFrame(wxWindow* parent, wxWindowID id,
                                               const FrameOptions& options)
    : liveTimer(this, XRCID("liveTimer")), shortcutTimer(this, XRCID("shortcutTimer")) {
    installDefaultMaps(m_model);
    // Silent start-up attempt; on a machine without such a port the object simply stays closed.
    m_worker.submit([](LinkContext& c) { c.link.port.Open("COM0", 9600, 0); }).wait();

    Create(parent, id, wxString("Quorvex Transmission Controller V") + kProgramVersion,
           wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "wxID_ANY");
    SetIcons(appIconBundle());

    buildPages(options);
    buildMenus();
    buildStatusBar();
    // The notebook gets the whole 937 x 750 client area, the menu bar and the status bar come
    // on top of it; the smallest window still leaves the pages 750 px less the menu bar.
    SetClientSize(937, 750);
    SetMinSize(wxSize(973, 750 + m_statusBar->GetSize().y));

    // The window has about a thousand controls and none handles idle or update-UI events;
    // sending those to every control after each event (every timer tick) cost more CPU than
    // showing the live data.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    Bind(wxEVT_TIMER, &gearBoxControllerFrame::onLiveTimer, this, liveTimer.GetId());
    liveTimer.Start(100);
    Bind(wxEVT_TIMER, &gearBoxControllerFrame::onShortcutTimer, this, shortcutTimer.GetId());
    shortcutTimer.Start(200);

    bindEvents();
    bindLiveEvents();
    collectToolTips(this);
    onEnableTips(false);

    installDefaultCurves(m_model);

    if (const auto lastPort = readLastPortName(comPortFileName)) {
        m_mainSetup->setPortText(*lastPort);
    }
    if (!options.portOverride.empty()) m_mainSetup->setPortText(options.portOverride);
    refreshStatusBar("");
    // The start-up calibration counts as saved.
    m_saved = std::make_unique<SavedStateTracker>(currentCalibration());
    refreshEditState();
    m_frameReady = true;
}

gearBoxControllerFrame::~gearBoxControllerFrame() {
    liveTimer.Stop();
    shortcutTimer.Stop();
    unbindLiveEvents();
}

void gearBoxControllerFrame::buildPages(const FrameOptions& options) {
    m_notebook = new wxNotebook(this, XRCID("ID_NOTEBOOK1"), wxDefaultPosition, wxSize(720, 660), 0,
                                "ID_NOTEBOOK1");
    m_notebook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    for (const NotebookPage& page : kNotebookPages) {
        wxPanel* panel = loadPageLayout(m_notebook, page);
        m_notebook->AddPage(panel, page.tab, false);
        fitLabelsToFonts(panel);
    }

    auto page = [this](PageIndex index) { return m_notebook->GetPage(index); };
    MainSetupActions actions;
    actions.connect = [this] { connectToController(); };
    actions.disconnect = [this] { disconnect(); };
    actions.selectUnits = [this](bool imperial) {
        if (imperial) {
            onImperialUnits();
        } else {
            onMetricUnits();
        }
    };
    actions.enableTips = [this](bool enable) { onEnableTips(enable); };
    actions.loadMap = [this] { onLoadMapFromChip(); };
    std::vector<std::string> firstPorts;
    if (!options.portOverride.empty()) firstPorts.push_back(options.portOverride);
    m_mainSetup = std::make_unique<MainSetupPage>(page(kPageMainSetup), m_model, std::move(actions),
                                                  linkAccess(), std::move(firstPorts));
    m_solenoids = std::make_unique<SolenoidsPage>(page(kPageSolenoids), page(kPagePwm), m_model,
                                                  m_solenoidTable, linkAccess());
    // The shift maps share the graphs' state: one selection and one speed-axis scroll.
    auto notifier = [this]() -> Notifier& { return *m_notifier; };
    m_economyMap = std::make_unique<ShiftMapPage>(page(kPageEconomyMap), m_model,
                                                  kEconomyMapControls, m_graphEdit, notifier);
    m_sportMap = std::make_unique<ShiftMapPage>(page(kPageSportMap), m_model, kSportMapControls,
                                                m_graphEdit, notifier);
    m_pwmSolenoids =
        std::make_unique<PwmSolenoidsPage>(page(kPagePwm), m_model, m_graphEdit, linkAccess());
    m_rpmShift = std::make_unique<RpmShiftPage>(page(kPageRpmShift), m_model, m_graphEdit);
    m_economyMap->onTransfer([this] { transferShiftMap(ShiftMapKind::Economy); });
    m_sportMap->onTransfer([this] { transferShiftMap(ShiftMapKind::Sport); });
    m_rpmShift->onTransfer([this] { transferRpmMap(); });
    m_a650e = std::make_unique<A650ePage>(page(kPageA650e), m_model, linkAccess());
    m_inputSetup = std::make_unique<InputSetupPage>(page(kPageInputSetup), m_model, linkAccess());
    m_oilCompensation = std::make_unique<OilCompensationPage>(page(kPageOilCompensation), m_model,
                                                              m_graphEdit, linkAccess());
    m_errLog = std::make_unique<ErrLogPage>(page(kPageErrLog), m_model, linkAccess());
    // Built last: the Graph page watches the other pages' graphs.
    m_graph = std::make_unique<GraphPage>(page(kPageGraph), graphPageLink());
}

void gearBoxControllerFrame::buildStatusBar() {
    m_statusBar = CreateStatusBar(2, wxSTB_DEFAULT_STYLE, XRCID("ID_STATUSBAR1"), "ID_STATUSBAR1");
    // Connection on the left, the last operation's outcome on the right.
    const int widths[] = {-2, -3};
    m_statusBar->SetStatusWidths(2, widths);
}

void gearBoxControllerFrame::buildMenus() {
    auto* file = new wxMenu;
    file->Append(XRCID("idMenuQuit"), "Quit", "Quit the application");
    file->Append(XRCID("idMenuOpenMap"), "Open Map from PC");
    file->Append(XRCID("idMenuSaveMap"), "Save Map To PC");
    addCompareMenuItems(file);
    file->Append(XRCID("idMenuLoadFromChip"), "Load Map From Chip");
    file->Append(XRCID("idMenuSendToChip"), "Send Map To Chip");
    file->Append(XRCID("idMenuRestoreBackup"), "Restore a backup...",
                 "Open one of the calibrations read from the controller before a send");
    file->Append(XRCID("idMenuConnect"), "Connect");
    file->Append(XRCID("idMenuDisconnect"), "Disconnect");
    auto* support = new wxMenu;
    support->Append(XRCID("idMenuWebsite"), "Website");
    auto* disclaimer = new wxMenu;
    disclaimer->Append(XRCID("idMenuDisclaimer"), "Disclaimer");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(support, "Support");
    bar->Append(disclaimer, "Disclaimer");
    buildEditMenus(bar);
    SetMenuBar(bar);
}

void gearBoxControllerFrame::bindEvents() {
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onQuit(); }, XRCID("idMenuQuit"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { connectToController(); }, XRCID("idMenuConnect"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { disconnect(); }, XRCID("idMenuDisconnect"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { sendMapToChip(); }, XRCID("idMenuSendToChip"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onLoadMapFromChip(); }, XRCID("idMenuLoadFromChip"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onOpenMapFromPc(); }, XRCID("idMenuOpenMap"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onSaveMapToPc(); }, XRCID("idMenuSaveMap"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onWebsite(); }, XRCID("idMenuWebsite"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onDisclaimer(); }, XRCID("idMenuDisclaimer"));
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // The close box asks about unsaved changes as Quit does; a close that cannot be
        // refused (the session ends) goes without asking.
        if (event.CanVeto() && !confirmDiscardChanges()) {
            event.Veto();
            return;
        }
        quitWithoutAsking();
    });
    bindEditEvents();
}

void gearBoxControllerFrame::onQuit() {
    if (confirmDiscardChanges()) quitWithoutAsking();
}

void gearBoxControllerFrame::quitWithoutAsking() {
    endStreams();
    runOnLink([](LinkContext& c) {
        c.link.port.Close();
        c.link.connected = false;
    });
    Destroy();
}

void gearBoxControllerFrame::connectToController() {
    const std::string portText = m_mainSetup->portText();
    runOnLink(
        [portText](LinkContext& c) {
            if (!::connectToController(c.link, portText, comPortFileName, c.messages)) {
                c.markFailed();
            }
        },
        "Connect");
}

void gearBoxControllerFrame::disconnect() {
    // The quit bytes stop the controller's streams.
    endStreams();
    runOnLink(
        [](LinkContext& c) {
            // The port is closed either way; say so when the quit bytes could not go out.
            if (!::disconnect(c.link)) {
                c.fail(
                    "The controller was not told to stop its streams: the line had failed. "
                    "The port is closed.");
            }
        },
        "Disconnect");
}

LinkAccess gearBoxControllerFrame::linkAccess() {
    LinkAccess access;
    access.run = [this](LinkAccess::Operation operation, const std::string& what) {
        return runOnLink(std::move(operation), what);
    };
    access.notifier = [this]() -> Notifier& { return *m_notifier; };
    access.portText = [this] { return m_mainSetup->portText(); };
    access.settings = [this] { return readControlSettings(); };
    access.holdStream = [this] { return m_worker.holdStream(); };
    return access;
}

void gearBoxControllerFrame::transferShiftMap(ShiftMapKind kind) {
    const bool economy = kind == ShiftMapKind::Economy;
    runTransfer(linkAccess(), economy ? "Transfer Economy Map" : "Transfer Sport Map",
                ConnectFirst::Yes, [model = m_model, economy](LinkContext& c) {
                    return economy ? transferEconomyMap(c, model) : transferSportMap(c, model);
                });
}

void gearBoxControllerFrame::transferRpmMap() {
    runTransfer(linkAccess(), "Transfer RPM Shift", ConnectFirst::Yes,
                [model = m_model](LinkContext& c) { return ::transferRpmMap(c, model); });
}

void gearBoxControllerFrame::sendMapToChip() {
    const ControlSettings settings = readControlSettings();
    // Every field is checked before the first byte: a field that cannot be sent stops it all.
    const FieldProblems problems = validateSendAll(settings);
    if (!problems.empty()) {
        showProblems(*m_notifier, problems);
        return;
    }
    rebuildSolenoidMasks(m_solenoidTable, m_model.solenoids);
    const CalibrationState sending = captureCalibration(m_model, settings, m_solenoidTable);
    // A running live stream stays paused from the backup to the end of the send.
    const auto hold = m_worker.holdStream();
    if (m_backupBeforeSend && !backupBeforeSending()) {
        m_statusBar->SetStatusText("Send Map To Chip: not sent (no backup)", 1);
        return;
    }
    const auto sent = runTransfer(linkAccess(), "Send Map To Chip", ConnectFirst::Yes,
                                  [model = m_model, settings](LinkContext& c) {
                                      return sendAllToController(c, model, settings);
                                  });
    if (sent.ok()) {
        m_saved->sent(sending);
        refreshEditState();
    }
    if (!m_lastBackupPath.empty()) {
        const std::string name = m_lastBackupPath.substr(m_lastBackupPath.find_last_of("/\\") + 1);
        m_statusBar->SetStatusText(
            m_statusBar->GetStatusText(1) + " - backup " + wxString::FromUTF8(name), 1);
    }
}

void gearBoxControllerFrame::setReadStopLabels(const wxString& label) {
    m_mainSetup->setReadStopLabel(label);
    m_economyMap->setReadStopLabel(label);
    m_sportMap->setReadStopLabel(label);
    m_rpmShift->setReadStopLabel(label);
}

int gearBoxControllerFrame::notebookPageOf(wxWindow* window) const {
    for (wxWindow* w = window; w && w->GetParent(); w = w->GetParent()) {
        if (w->GetParent() == m_notebook) return m_notebook->FindPage(w);
    }
    return wxNOT_FOUND;
}

PortPicker& gearBoxControllerFrame::portPicker() {
    return m_mainSetup->portPicker();
}

ControlSettings gearBoxControllerFrame::readControlSettings() const {
    ControlSettings settings;
    m_mainSetup->readInto(settings);
    m_a650e->readInto(settings);
    m_inputSetup->readInto(settings);
    return settings;
}

void gearBoxControllerFrame::writeControlSettings(const ControlSettings& settings) {
    m_mainSetup->writeFrom(settings);
    m_a650e->writeFrom(settings);
    m_inputSetup->writeFrom(settings);
}

void gearBoxControllerFrame::onMetricUnits() {
    applyUnits(false);
}

void gearBoxControllerFrame::onImperialUnits() {
    applyUnits(true);
}

void gearBoxControllerFrame::applyUnits(bool imperial) {
    m_model.speedFactor = imperial ? imperialSpeedFactor : 1.0f;
    m_model.imperialUnits = imperial;
    m_oilCompensation->relabelUnits(imperial);
    m_economyMap->relabelUnits();
    m_sportMap->relabelUnits();
}

void gearBoxControllerFrame::collectToolTips(wxWindow* window) {
    if (wxToolTip* tip = window->GetToolTip()) m_toolTips[window] = tip->GetTip();
    for (wxWindow* child : window->GetChildren()) collectToolTips(child);
}

void gearBoxControllerFrame::onEnableTips(bool enable) {
    // GTK 3 has no working global switch, so tips are given to or taken from every control.
    for (const auto& [window, text] : m_toolTips) {
        if (enable) {
            window->SetToolTip(text);
        } else {
            window->UnsetToolTip();
        }
    }
    wxToolTip::Enable(enable);
}

void gearBoxControllerFrame::onWebsite() {
    m_notifier->showMessage("Download tutorials, manuals and the latest software at our website. ",
                            websiteAddress());
}

void gearBoxControllerFrame::onDisclaimer() {
    m_notifier->showMessage(kDisclaimer, "DISCLAIMER");
}

void gearBoxControllerFrame::onPageChanged() {
    m_graph->onPageChanged(m_notebook->GetSelection());
}

void gearBoxControllerFrame::showConnection() {
    const wxString text = wxString::FromUTF8(connectionText(m_worker.state()));
    if (m_statusBar->GetStatusText(0) != text) m_statusBar->SetStatusText(text, 0);
}

void gearBoxControllerFrame::refreshStatusBar(const std::string& outcome) {
    showConnection();
    if (!outcome.empty()) m_statusBar->SetStatusText(wxString::FromUTF8(oneLine(outcome)), 1);
}
