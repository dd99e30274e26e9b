#include "app/main_frame.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <chrono>

#include "app/app_icon.h"
#include "app/page_table.h"
#include "app/settings.h"
#include "link/connection.h"
#include "model/units.h"
#include "pages/main_setup_page.h"
#include "pages/port_picker.h"
#include "pages/xrc_lookup.h"

void MessageBoxNotifier::showMessage(const std::string& text, const std::string& caption) {
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE);
}

namespace {

const char* const kReadStopButtons[] = {"ID_BUTTON1", "ID_BUTTON5", "ID_BUTTON19", "ID_BUTTON20"};

// Temperature axes of the oil compensation page, calibration axis first (top to bottom), then
// the compensation axis (left to right).
struct TemperatureLabel {
    const char* control;
    int celsius;
};
const TemperatureLabel kTemperatureLabels[] = {
    {"ID_STATICTEXT50", 100}, {"ID_STATICTEXT51", 80},  {"ID_STATICTEXT52", 60},
    {"ID_STATICTEXT53", 40},  {"ID_STATICTEXT54", 20},  {"ID_STATICTEXT55", 0},
    {"ID_STATICTEXT56", -20}, {"ID_STATICTEXT57", -40}, {"ID_STATICTEXT58", -20},
    {"ID_STATICTEXT59", 0},   {"ID_STATICTEXT60", 20},  {"ID_STATICTEXT133", 40},
    {"ID_STATICTEXT150", 60}, {"ID_STATICTEXT179", 80}, {"ID_STATICTEXT180", 100},
};

// Left, middle and right speed labels of the economy page, then of the sport page.
const char* const kSpeedLabels[2][3] = {
    {"ID_STATICTEXT4", "ID_STATICTEXT87", "ID_STATICTEXT9"},
    {"ID_STATICTEXT148", "ID_STATICTEXT88", "ID_STATICTEXT153"},
};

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

}  // namespace

gearBoxControllerFrame::gearBoxControllerFrame(wxWindow* parent, wxWindowID id,
                                               const FrameOptions& options)
    : liveTimer(this, XRCID("liveTimer")), shortcutTimer(this, XRCID("shortcutTimer")) {
    installDefaultMaps(m_model);
    // Silent start-up attempt; on a machine without such a port the object simply stays closed.
    m_worker.submit([](LinkContext& c) { c.link.port.Open("COM0", 9600, 0); }).wait();

    Create(parent, id, "Quorvex Transmission Controller V1.06", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE, "wxID_ANY");
    SetClientSize(937, 750);
    SetMinSize(wxSize(973, 750));
    SetIcons(appIconBundle());

    buildPages();
    buildMenus();

    Bind(wxEVT_TIMER, &gearBoxControllerFrame::onLiveTimer, this, liveTimer.GetId());
    liveTimer.Start(100);
    Bind(wxEVT_TIMER, &gearBoxControllerFrame::onShortcutTimer, this, shortcutTimer.GetId());
    shortcutTimer.Start(200);

    bindEvents();
    collectToolTips(this);
    onEnableTips(false);

    installDefaultCurves(m_model);

    if (const auto lastPort = readLastPortName(comPortFileName)) {
        m_portField->ChangeValue(wxString::FromUTF8(*lastPort));
    }
    if (!options.portOverride.empty()) {
        m_portField->ChangeValue(wxString::FromUTF8(options.portOverride));
    }
    m_frameReady = true;
}

gearBoxControllerFrame::~gearBoxControllerFrame() {
    liveTimer.Stop();
    shortcutTimer.Stop();
}

void gearBoxControllerFrame::buildPages() {
    m_notebook = new wxNotebook(this, XRCID("ID_NOTEBOOK1"), wxDefaultPosition, wxSize(720, 660), 0,
                                "ID_NOTEBOOK1");
    m_notebook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    for (const NotebookPage& page : kNotebookPages) {
        wxPanel* panel = wxXmlResource::Get()->LoadPanel(m_notebook, page.panel);
        if (!panel)
            panel = new wxPanel(m_notebook, XRCID(page.panel), wxDefaultPosition, wxDefaultSize,
                                wxTAB_TRAVERSAL, page.panel);
        m_notebook->AddPage(panel, page.tab, false);
        fitLabelsToFonts(panel);
    }
    m_portField = findControl<wxTextCtrl>(this, "ID_TEXTCTRL4");
    wxWindow* mainSetup = m_notebook->GetPage(kPageMainSetup);
    m_mainSetup = std::make_unique<MainSetupPage>(mainSetup, m_model);
    m_portPicker = std::make_unique<PortPicker>(mainSetup, m_portField);
}

void gearBoxControllerFrame::buildMenus() {
    auto* file = new wxMenu;
    file->Append(XRCID("idMenuQuit"), "Quit", "Quit the application");
    file->Append(XRCID("idMenuOpenMap"), "Open Map from PC");
    file->Append(XRCID("idMenuSaveMap"), "Save Map To PC");
    file->Append(XRCID("idMenuLoadFromChip"), "Load Map From Chip");
    file->Append(XRCID("idMenuSendToChip"), "Send Map To Chip");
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
        wxEVT_MENU, [this](wxCommandEvent&) { onWebsite(); }, XRCID("idMenuWebsite"));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { onDisclaimer(); }, XRCID("idMenuDisclaimer"));
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { connectToController(); }, XRCID("ID_BUTTON3"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { disconnect(); }, XRCID("ID_BUTTON13"));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onMetricUnits(); }, XRCID("ID_RADIOBUTTON10"));
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onImperialUnits(); },
        XRCID("ID_RADIOBUTTON11"));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent& e) { onEnableTips(e.IsChecked()); },
        XRCID("ID_CHECKBOX172"));
}

void gearBoxControllerFrame::runOnLink(LinkWorker::Operation operation) {
    std::atomic<bool> finished{false};
    auto messages = m_worker.submit(std::move(operation), [&finished] {
        finished = true;
        wxWakeUpIdle();
    });
    // Short operations (connecting, a few quit bytes) end before the user could notice; only a
    // longer one gets the nested loop with the window's input disabled.
    if (messages.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        wxWindowDisabler noInput;
        wxGUIEventLoop loop;
        wxEventLoopActivator activate(&loop);
        while (!finished) {
            loop.DispatchTimeout(50);
            // Events queued from other threads (progress, CallAfter) wait for idle time,
            // which this loop does not give; deliver them here.
            wxTheApp->ProcessPendingEvents();
        }
    }
    for (const auto& message : messages.get()) {
        m_notifier->showMessage(message.text, message.caption);
    }
}

void gearBoxControllerFrame::onQuit() {
    m_liveReading = false;
    runOnLink([](LinkContext& c) {
        c.link.port.Close();
        c.link.connected = false;
    });
    Destroy();
}

void gearBoxControllerFrame::connectToController() {
    const std::string portText = m_portField->GetValue().ToStdString();
    runOnLink([portText](LinkContext& c) {
        ::connectToController(c.link, portText, comPortFileName, c.messages);
    });
}

void gearBoxControllerFrame::disconnect() {
    m_liveReading = false;
    setReadStopLabels("Start Reading");
    runOnLink([](LinkContext& c) { ::disconnect(c.link); });
}

void gearBoxControllerFrame::setReadStopLabels(const wxString& label) {
    for (const char* name : kReadStopButtons) findControl<wxButton>(this, name)->SetLabel(label);
}

void gearBoxControllerFrame::onMetricUnits() {
    applyUnits(false);
}

void gearBoxControllerFrame::onImperialUnits() {
    applyUnits(true);
}

void gearBoxControllerFrame::applyUnits(bool imperial) {
    const wxString caption = imperial ? "Speed (MPh)" : "Speed (km/h)";
    findControl<wxStaticText>(this, "ID_STATICTEXT2")->SetLabel(caption);
    findControl<wxStaticText>(this, "ID_STATICTEXT194")->SetLabel(caption);
    m_model.speedFactor = imperial ? imperialSpeedFactor : 1.0f;
    m_model.imperialUnits = imperial;
    for (const TemperatureLabel& label : kTemperatureLabels) {
        findControl<wxStaticText>(this, label.control)
            ->SetLabel(temperatureLabel(label.celsius, imperial));
    }
    const auto speeds = speedAxisLabels(m_speedOffset, m_model.speedFactor);
    for (const auto& page : kSpeedLabels) {
        for (int i = 0; i < 3; ++i) {
            findControl<wxStaticText>(this, page[i])->SetLabel(wxString::Format("%d", speeds[i]));
        }
    }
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

void gearBoxControllerFrame::onLiveTimer(wxTimerEvent&) {
    // Live polling is added with the live-data page; the tick is already wired.
}

void gearBoxControllerFrame::onShortcutTimer(wxTimerEvent&) {
    // Keyboard page shortcuts are added with the live-data page.
}
