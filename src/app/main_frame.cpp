// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_frame.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/app_icon.h"
#include "app/backup_controller.h"
#include "app/calibration_session.h"
#include "app/comparison.h"
#include "app/edit_history_controller.h"
#include "app/link_runner.h"
#include "app/live_session.h"
#include "app/message_log.h"
#include "app/page_shortcuts.h"
#include "app/page_table.h"
#include "app/replay_controller.h"
#include "app/settings.h"
#include "graphs/paint_window.h"
#include "link/connection.h"
#include "pages/a650e_page.h"
#include "pages/err_log_page.h"
#include "pages/graph_page.h"
#include "pages/input_setup_page.h"
#include "pages/main_setup_page.h"
#include "pages/oil_compensation_page.h"
#include "pages/pwm_solenoids_page.h"
#include "pages/rpm_shift_page.h"
#include "pages/shift_map_page.h"
#include "pages/solenoids_page.h"
#include "version.h"

void WindowNotifier::showMessage(const std::string& text, const std::string& caption) {
    m_log.warning(text, caption);
}

void WindowNotifier::showRequested(const std::string& text, const std::string& caption) {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE);
}

namespace {

// What a page's layout needs: the page area a 937 x 750 notebook leaves under its tabs. A
// smaller window scrolls the page.
const wxSize kPageLayoutSize(931, 714);
// The smallest window: still a usable part of a page with its scroll bars.
const wxSize kMinimumClientSize(640, 420);

const char kLicence[] =
    "This program is free software: you can redistribute it and/or modify it under the terms of "
    "the GNU General Public License as published by the Free Software Foundation, either version "
    "3 of the License, or (at your option) any later version (GPL-3.0-or-later).\n\n"
    "This program is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
    "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE. "
    "See the GNU General Public License for more details: the file LICENSE that comes with the "
    "program, or https://www.gnu.org/licenses/.";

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

// The hidden pages hold most of the window's thousand controls. wx walks every control after
// each burst of events (each liveTimer tick, each repaint), though only the page shown can need
// its idle work (focus order, deferred showing); a page coming to the front gets it on the next
// pass.
class PageNotebook : public wxNotebook {
public:
    using wxNotebook::wxNotebook;

    bool SendIdleEvents(wxIdleEvent& event) override {
        OnInternalIdle();
        bool more = false;
        if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
            event.SetEventObject(this);
            HandleWindowEvent(event);
            more = event.MoreRequested();
        }
        if (wxWindow* shown = GetCurrentPage()) more = shown->SendIdleEvents(event) || more;
        return more;
    }
};

// Shrinks `window` to the work area of its screen when it is larger, and moves it there.
void fitToScreen(wxTopLevelWindow* window) {
    const int display = wxDisplay::GetFromWindow(window);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    const wxSize size = window->GetSize();
    if (size.x <= area.width && size.y <= area.height) return;
    window->SetSize(std::min(size.x, area.width), std::min(size.y, area.height));
    window->Move(area.GetPosition());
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
    : m_messages(std::make_unique<MessageLog>(this, 1)),
      m_windowNotifier(std::make_unique<WindowNotifier>(*m_messages)),
      m_notifier(m_windowNotifier.get()),
      m_runner(std::make_unique<LinkRunner>(this, notifierRef())),
      m_session(std::make_unique<CalibrationSession>(this, *m_runner, m_pages, linkAccess())),
      liveTimer(this, XRCID("liveTimer")) {
    Create(parent, id, wxString("Quorvex Transmission Controller V") + kProgramVersion,
           wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "wxID_ANY");
    SetIcons(appIconBundle());
    // Every repaint inside the window passes the frame, which would ask the theme for its font
    // and colour each time.
    keepPaintAttributes(this);

    buildPages(options);
    buildParts();
    buildMenus();
    buildStatusBar();
    buildCancelControl();
    // The notebook gets the whole 973 x 750 client area (wide enough for every tab), the menu
    // bar and the status bar come on top of it; on a screen too small for that (a 1366 x 768
    // laptop) the window takes the screen's work area and the pages scroll.
    SetClientSize(973, 750);
    SetMinClientSize(kMinimumClientSize);
    fitToScreen(this);

    // The window has about a thousand controls and none handles idle or update-UI events;
    // sending those to every control after each event (every timer tick) cost more CPU than
    // showing the live data.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            // A stream can lose the line between operations; the status bar follows. The state
            // is the worker's copy: reading it never touches the port.
            m_runner->showConnection();
            m_history->followLink();
            m_live->tick();
        },
        liveTimer.GetId());
    m_live->setTicking([this](bool on) {
        if (on) {
            liveTimer.Start(100);
        } else {
            liveTimer.Stop();
        }
    });

    bindEvents();
    m_toolTips.collect(this);
    onEnableTips(false);

    installDefaultCurves(m_session->model());

    // The demo's port is the simulator's, not the user's: the remembered port stays as it was.
    setPortMemory(options.portOverride.empty());
    m_runner->showOutcome("");
    // The start-up calibration counts as saved.
    m_session->startTracking();
    m_history->refreshEditState();
    // The window opens with the focus on the tabs, not in a field, so the page shortcuts work
    // from the first key.
    CallAfter([this] { m_notebook->SetFocus(); });
    m_frameReady = true;
}

gearBoxControllerFrame::~gearBoxControllerFrame() {
    liveTimer.Stop();
    m_notebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &gearBoxControllerFrame::onNotebookPageChanged,
                       this);
}

void gearBoxControllerFrame::buildPages(const FrameOptions& options) {
    m_notebook = new PageNotebook(this, XRCID("ID_NOTEBOOK1"), wxDefaultPosition, wxSize(720, 660),
                                  0, "ID_NOTEBOOK1");
    m_notebook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    std::vector<wxWindow*> panels;
    for (const NotebookPage& page : kNotebookPages) {
        // Each layout sits in a window of its own that scrolls when the window is smaller than
        // the layout, so that the window fits a small laptop screen.
        auto* scroller =
            new wxScrolledWindow(m_notebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxHSCROLL | wxVSCROLL, wxString("ID_SCROLL_") + page.panel);
        scroller->SetBackgroundColour(m_notebook->GetBackgroundColour());
        wxPanel* panel = loadPageLayout(scroller, page);
        panel->SetMinSize(kPageLayoutSize);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        scroller->SetSizer(sizer);
        scroller->SetScrollRate(16, 16);
        m_notebook->AddPage(scroller, page.tab, false);
        // Measured once the page is in the window, where its labels take their real fonts.
        fitLabelsToFonts(panel);
        panels.push_back(panel);
    }

    auto page = [&panels](PageIndex index) { return panels.at(index); };
    MainSetupActions actions;
    actions.connect = [this] { connectToController(); };
    actions.disconnect = [this] { disconnect(); };
    actions.selectUnits = [this](bool imperial) { m_session->selectUnits(imperial); };
    actions.enableTips = [this](bool enable) { onEnableTips(enable); };
    actions.loadMap = [this] { m_session->onLoadMapFromChip(); };
    std::vector<std::string> firstPorts;
    if (!options.portOverride.empty()) firstPorts.push_back(options.portOverride);
    TuningModel& model = m_session->model();
    // In tab order. The shift maps share the graphs' state: one selection and one speed-axis
    // scroll.
    auto mainSetup = std::make_unique<MainSetupPage>(
        page(kPageMainSetup), model, std::move(actions), linkAccess(), std::move(firstPorts));
    m_mainSetup = mainSetup.get();
    m_pages.push_back(std::move(mainSetup));
    m_pages.push_back(std::make_unique<SolenoidsPage>(page(kPageSolenoids), page(kPagePwm), model,
                                                      m_session->solenoidTable(), linkAccess()));
    m_pages.push_back(std::make_unique<ShiftMapPage>(
        page(kPageEconomyMap), model, kEconomyMapControls, m_graphEdit, linkAccess()));
    m_pages.push_back(std::make_unique<ShiftMapPage>(page(kPageSportMap), model, kSportMapControls,
                                                     m_graphEdit, linkAccess()));
    m_pages.push_back(
        std::make_unique<PwmSolenoidsPage>(page(kPagePwm), model, m_graphEdit, linkAccess()));
    m_pages.push_back(
        std::make_unique<RpmShiftPage>(page(kPageRpmShift), model, m_graphEdit, linkAccess()));
    m_pages.push_back(std::make_unique<A650ePage>(page(kPageA650e), model, linkAccess()));
    m_pages.push_back(std::make_unique<InputSetupPage>(page(kPageInputSetup), model, linkAccess()));
    m_pages.push_back(std::make_unique<OilCompensationPage>(page(kPageOilCompensation), model,
                                                            m_graphEdit, linkAccess()));
    m_pages.push_back(std::make_unique<ErrLogPage>(page(kPageErrLog), model, linkAccess()));
    // Built last: the Graph page watches the other pages' graphs.
    auto graph = std::make_unique<GraphPage>(page(kPageGraph), graphPageLink());
    m_graph = graph.get();
    m_pages.push_back(std::move(graph));
}

void gearBoxControllerFrame::buildParts() {
    m_history = std::make_unique<EditHistoryController>(this, *m_session, m_pages, *m_runner);
    m_backups = std::make_unique<BackupController>(this, *m_session, *m_runner, linkAccess());
    m_live =
        std::make_unique<LiveSession>(*m_runner, m_pages, *m_graph, m_notebook, m_session->model());
    m_replay = std::make_unique<ReplayController>(this, *m_live, *m_graph, notifierRef());
    m_live->setReplay(m_replay.get());
    m_comparison = std::make_unique<Comparison>(this, *m_session, m_pages, m_toolTips, *m_messages);
    m_shortcuts = std::make_unique<PageShortcuts>(this, m_notebook, *m_runner);

    CalibrationSession::Events events;
    events.stepTaken = [this](const std::string& step, const CalibrationState& before) {
        m_history->recordStep(step, before);
    };
    events.changed = [this] { m_history->refreshEditState(); };
    events.replaced = [this] {
        Refresh();
        onPageChanged();
    };
    m_session->setEvents(std::move(events));
    // The compared file's marks follow the calibration shown after every edit, undo and load.
    m_history->setAfterRefresh([this] { m_comparison->refresh(); });
}

namespace {
#ifdef __WXGTK__
// The status bar GTK builds draws itself and, after each new text, repaints the whole window at
// once. A replay writes its position there on every tick; the field is repainted with the rest
// of the window instead, which nothing here blocks while it works.
class StatusBar : public wxStatusBar {
public:
    using wxStatusBar::wxStatusBar;

protected:
    void DoUpdateStatusText(int field) override {
        wxRect rect;
        if (GetFieldRect(field, rect)) {
            RefreshRect(rect);
        } else {
            Refresh();
        }
    }
};
#endif
}  // namespace

wxStatusBar* gearBoxControllerFrame::OnCreateStatusBar(int number, long style, wxWindowID id,
                                                       const wxString& name) {
#ifdef __WXGTK__
    auto* bar = new StatusBar(this, id, style, name);
    bar->SetFieldsCount(number);
    return bar;
#else
    return wxFrame::OnCreateStatusBar(number, style, id, name);
#endif
}

void gearBoxControllerFrame::buildStatusBar() {
    m_statusBar =
        CreateStatusBar(3, wxSTB_SIZEGRIP | wxSTB_ELLIPSIZE_END | wxFULL_REPAINT_ON_RESIZE,
                        XRCID("ID_STATUSBAR1"), "ID_STATUSBAR1");
    m_messages->layoutFields();
}

void gearBoxControllerFrame::buildCancelControl() {
    // "Cancel" in the field at the right of the status bar, shown while an operation runs, so
    // that it never covers the text of the running operation.
    auto* control = new wxButton(m_statusBar, XRCID("ID_BUTTON_CANCEL_OPERATION"), "Cancel",
                                 wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                                 wxDefaultValidator, "ID_BUTTON_CANCEL_OPERATION");
    m_statusBar->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_messages->layoutFields();
        event.Skip();
    });
    m_messages->setCancelControl(control);
    m_runner->setCancelControl(control);
    m_runner->setMessageLog(m_messages.get());
    m_runner->setNotebook(m_notebook);
    m_messages->layoutFields();
}

void gearBoxControllerFrame::buildMenus() {
    auto* file = new wxMenu;
    file->Append(XRCID("idMenuQuit"), "Quit\tCtrl+Q", "Quit the application");
    file->Append(XRCID("idMenuOpenMap"), "Open Map from PC...\tCtrl+O");
    file->Append(XRCID("idMenuSave"), "Save Map To PC\tCtrl+S",
                 "Write the map file the calibration came from, or ask for one");
    file->Append(XRCID("idMenuSaveMap"), "Save Map To PC As...\tCtrl+Shift+S",
                 "Write the calibration to a map file you choose");
    m_comparison->appendMenuItems(file);
    file->Append(XRCID("idMenuLoadFromChip"), "Load Map From Chip");
    file->Append(XRCID("idMenuSendToChip"), "Send Map To Chip");
    file->Append(XRCID("idMenuSendChangesToChip"), "Send Changes To Chip",
                 "Read the controller and write only the values that differ, then verify");
    file->Append(XRCID("idMenuRestoreBackup"), "Restore a backup...",
                 "Open one of the calibrations read from the controller before a send");
    file->Append(XRCID("idMenuConnect"), "Connect");
    file->Append(XRCID("idMenuDisconnect"), "Disconnect");
    auto* support = new wxMenu;
    support->Append(XRCID("idMenuWebsite"), "Website");
    support->Append(XRCID("idMenuAbout"), "About", "The program's version and licence");
    auto* disclaimer = new wxMenu;
    disclaimer->Append(XRCID("idMenuDisclaimer"), "Disclaimer");

    auto* view = new wxMenu;
    view->Append(XRCID("idMenuMessages"), "Messages",
                 "The outcomes and warnings of this session, with their times");

    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(view, "&View");
    bar->Append(support, "Support");
    bar->Append(disclaimer, "Disclaimer");
    m_history->appendMenu(bar);
    m_backups->appendMenu(bar);
    SetMenuBar(bar);
}

void gearBoxControllerFrame::bindEvents() {
    auto onMenu = [this](const char* item, std::function<void()> handler) {
        Bind(
            wxEVT_MENU, [handler](wxCommandEvent&) { handler(); }, XRCID(item));
    };
    onMenu("idMenuQuit", [this] { onQuit(); });
    onMenu("idMenuAbout", [this] { onAbout(); });
    onMenu("idMenuConnect", [this] { connectToController(); });
    onMenu("idMenuDisconnect", [this] { disconnect(); });
    onMenu("idMenuSendToChip", [this] { m_session->sendMapToChip(*m_backups); });
    onMenu("idMenuSendChangesToChip",
           [this] { m_session->sendMapToChip(*m_backups, SendScope::Changes); });
    onMenu("idMenuLoadFromChip", [this] { m_session->onLoadMapFromChip(); });
    onMenu("idMenuOpenMap", [this] { m_session->onOpenMapFromPc(); });
    onMenu("idMenuSaveMap", [this] { m_session->onSaveMapToPc(); });
    onMenu("idMenuSave", [this] { m_session->onSaveMap(); });
    onMenu("idMenuMessages", [this] { m_messages->showWindow(); });
    onMenu("idMenuWebsite", [this] { onWebsite(); });
    onMenu("idMenuDisclaimer", [this] { onDisclaimer(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        if (m_runner->inputBlocked()) {
            closeAfterOperation(event);
            return;
        }
        // The close box asks about unsaved changes as Quit does; a close that cannot be
        // refused (the session ends) goes without asking.
        if (event.CanVeto() && !m_session->confirmDiscardChanges()) {
            event.Veto();
            return;
        }
        quitWithoutAsking();
    });
    m_notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &gearBoxControllerFrame::onNotebookPageChanged,
                     this);
    m_history->watchPages();
    holdMenuCommandsDuringOperations();
}

void gearBoxControllerFrame::holdMenuCommandsDuringOperations() {
    // Bound last, so it runs before every other menu handler: a menu command or accelerator
    // (Undo on Ctrl+Z comes through the toolkit's accelerators, past the input hold) waits for
    // the operation to end, as the mouse does.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        if (!m_runner->inputBlocked()) event.Skip();
    });
}

void gearBoxControllerFrame::closeAfterOperation(wxCloseEvent& event) {
    // Nothing may be destroyed or asked while the operation waits on this window: the close
    // waits for its end (Esc or Cancel end it sooner) and then goes as usual.
    if (event.CanVeto()) event.Veto();
    if (m_closePending) return;
    m_closePending = true;
    if (!event.CanVeto()) m_runner->cancel();
    m_runner->setRunningNote("the window closes when it ends; Esc or Cancel stops it sooner");
    const bool force = !event.CanVeto();
    m_runner->whenIdle([this, force] {
        m_closePending = false;
        Close(force);
    });
}

void gearBoxControllerFrame::onNotebookPageChanged(wxBookCtrlEvent& event) {
    // The channel notebook of the PWM page sends its page changes up through this one.
    if (event.GetEventObject() == m_notebook) {
        const int shown = event.GetSelection();
        m_live->pageShown(shown);
        for (const auto& page : m_pages) page->notebookPageChanged(shown);
    }
    event.Skip();
}

void gearBoxControllerFrame::onPageChanged() {
    const int shown = m_notebook->GetSelection();
    for (const auto& page : m_pages) page->notebookPageChanged(shown);
}

void gearBoxControllerFrame::onQuit() {
    if (m_session->confirmDiscardChanges()) quitWithoutAsking();
}

void gearBoxControllerFrame::quitWithoutAsking() {
    m_live->endStreams();
    m_runner->closePort();
    Destroy();
}

void gearBoxControllerFrame::connectToController() {
    m_runner->connect(m_mainSetup->portText());
    m_history->followLink();
}

void gearBoxControllerFrame::disconnect() {
    // The quit bytes stop the controller's streams.
    m_live->endStreams();
    m_runner->disconnect();
    m_history->followLink();
}

LinkAccess gearBoxControllerFrame::linkAccess() {
    LinkAccess access;
    access.run = [this](LinkAccess::Operation operation, const std::string& what) {
        return m_runner->runOnLink(std::move(operation), what);
    };
    access.notifier = notifierRef();
    access.portText = [this] { return m_mainSetup->portText(); };
    access.settings = [this] { return m_session->readControlSettings(); };
    access.holdStream = [this] { return m_runner->worker().holdStream(); };
    access.wroteController = [this] {
        if (m_session) m_session->controllerWritten();
    };
    access.showOutcome = [this](const std::string& outcome) { m_runner->showOutcome(outcome); };
    return access;
}

GraphPageLink gearBoxControllerFrame::graphPageLink() {
    GraphPageLink link;
    link.streams.takeOver = [this] { return m_live->takeOverStream(); };
    link.streams.start = [this](std::shared_ptr<LinkStream> s) { m_live->startStream(s); };
    link.streams.stop = [this] { m_live->stopStream(); };
    link.notifier = notifierRef();
    link.logFolder = {graphLogFolder, rememberGraphLogFolder};
    link.replay.open = [this] { m_replay->onReplayLog(); };
    link.replay.pauseOrPlay = [this] { m_replay->pauseOrPlay(); };
    link.replay.stop = [this] { m_replay->stopReplay(); };
    link.replay.speed = [this](int factor) { m_replay->setSpeed(factor); };
    link.replay.seek = [this](double seconds) { m_replay->seek(seconds); };
    return link;
}

std::function<Notifier&()> gearBoxControllerFrame::notifierRef() {
    return [this]() -> Notifier& { return *m_notifier; };
}

PortPicker& gearBoxControllerFrame::portPicker() {
    return m_mainSetup->portPicker();
}

void gearBoxControllerFrame::onEnableTips(bool enable) {
    m_toolTips.enable(enable);
    // Switching tips gives every control its layout tip back or takes it: the compared
    // values' tips are put back on the marked fields.
    if (m_comparison) m_comparison->refresh();
}

void gearBoxControllerFrame::onWebsite() {
    m_notifier->showRequested(
        "Download tutorials, manuals and the latest software at our website. ", websiteAddress());
}

void gearBoxControllerFrame::onAbout() {
    m_notifier->showRequested(std::string("tcu-tuner ") + TCU_VERSION + "\n\n" + kLicence, "About");
}

void gearBoxControllerFrame::onDisclaimer() {
    m_notifier->showRequested(kDisclaimer, "DISCLAIMER");
}
