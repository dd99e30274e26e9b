#include "app/app.h"

#include <gtk/gtk.h>
#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>

#include "app/main_frame.h"
#include "app/review_tools.h"
#include "sim/pty_simulator.h"

extern void InitXmlResource();

namespace {

// GTK's default theme pads widgets for touch; the page layouts were made for compact widgets.
const char kCompactStyle[] =
    "button, entry, spinbutton, combobox button, radiobutton, checkbutton {"
    "  min-height: 0; padding-top: 0; padding-bottom: 0; }"
    "button, combobox button { padding-left: 4px; padding-right: 4px; }"
    "entry { padding: 2px 3px; }"
    "radiobutton, checkbutton { padding-left: 0; padding-right: 0; }"
    "radio, check { min-width: 13px; min-height: 13px; margin: 0 3px 0 0; }"
    "progressbar trough, progressbar progress { min-height: 18px; }"
    "notebook tab { padding: 2px 4px; }";

void applyCompactStyle() {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

}  // namespace

void initGuiResources() {
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource();
    applyCompactStyle();
}

gearBoxControllerApp::gearBoxControllerApp() = default;
gearBoxControllerApp::~gearBoxControllerApp() = default;

void gearBoxControllerApp::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    parser.AddSwitch("", "demo", "start the bundled simulated controller and fill the port field");
    parser.AddOption("", "screenshot", "render every page to DIR/NN-name.png and exit",
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "dump-widgets", "write every window as one JSON line to FILE and exit",
                     wxCMD_LINE_VAL_STRING);
}

bool gearBoxControllerApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    m_demo = parser.Found("demo");
    parser.Found("screenshot", &m_screenshotDir);
    parser.Found("dump-widgets", &m_dumpWidgetsFile);
    return wxApp::OnCmdLineParsed(parser);
}

bool gearBoxControllerApp::OnInit() {
    if (!wxApp::OnInit()) return false;
    initGuiResources();

    FrameOptions options;
    if (m_demo) {
        m_simulator = std::make_unique<tcusim::PtySimulator>(tcusim::SimOptions{});
        std::string error;
        if (m_simulator->start(&error)) {
            options.portOverride = m_simulator->devicePath();
            std::printf("Simulated controller on %s\n", options.portOverride.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "Could not start the simulated controller: %s\n", error.c_str());
            m_simulator.reset();
        }
    }

    auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY, options);
    frame->Show();
    SetTopWindow(frame);

    if (!m_dumpWidgetsFile.empty() || !m_screenshotDir.empty()) {
        // Review modes: let the window map and paint, write the output, then quit.
        CallAfter([this, frame] {
            if (!m_dumpWidgetsFile.empty() && !dumpWidgets(frame, m_dumpWidgetsFile)) {
                std::fprintf(stderr, "could not write %s\n", m_dumpWidgetsFile.utf8_str().data());
                m_reviewFailed = true;
            }
            if (!m_screenshotDir.empty() && !renderPages(frame, m_screenshotDir)) {
                std::fprintf(stderr, "could not write the pages to %s\n",
                             m_screenshotDir.utf8_str().data());
                m_reviewFailed = true;
            }
            frame->onQuit();
        });
    }
    return true;
}

int gearBoxControllerApp::OnRun() {
    const int status = wxApp::OnRun();
    return m_reviewFailed ? 1 : status;
}

int gearBoxControllerApp::OnExit() {
    if (m_simulator) m_simulator->stop();
    return wxApp::OnExit();
}
