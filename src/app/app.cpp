// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app.h"

#ifndef _WIN32
#include <gtk/gtk.h>
#endif
#include <wx/cmdline.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>

#include "app/calibration_session.h"
#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/review_tools.h"
#ifndef _WIN32
#include "sim/pty_simulator.h"
#else
// The simulated controller runs on Linux only; --demo has nothing to start on Windows.
namespace tcusim {
class PtySimulator {
public:
    void stop() {}
};
}  // namespace tcusim
#endif

extern void InitXmlResource();

namespace {

#ifndef _WIN32
// GTK's default theme pads widgets for touch; the page layouts were made for compact widgets.
// Its fade between colours would repaint a blinking read-out for 200 ms after every live
// frame, so text fields change colour at once.
const char kCompactStyle[] =
    "button, entry, spinbutton, combobox button, radiobutton, checkbutton {"
    "  min-height: 0; padding-top: 0; padding-bottom: 0; }"
    "button, combobox button { padding-left: 4px; padding-right: 4px; }"
    "entry { padding: 2px 3px; transition: none; }"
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
#endif

// Review modes run from scripts: whatever the window or the toolkit would show in a box goes to
// standard error instead, so nothing waits for a click that never comes.
class StderrNotifier : public Notifier {
public:
    void showMessage(const std::string& text, const std::string& caption) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};
StderrNotifier g_stderrNotifier;

void reportOnStandardError() {
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxSetAssertHandler([](const wxString& file, int line, const wxString& function,
                          const wxString& condition, const wxString& message) {
        std::fprintf(stderr, "%s:%d: %s: assertion \"%s\" failed: %s\n", file.utf8_str().data(),
                     line, function.utf8_str().data(), condition.utf8_str().data(),
                     message.utf8_str().data());
    });
}

}  // namespace

void initGuiResources() {
    wxInitAllImageHandlers();
    wxXmlResource::Get()->InitAllHandlers();
    InitXmlResource();
#ifndef _WIN32
    applyCompactStyle();
#endif
}

gearBoxControllerApp::gearBoxControllerApp() = default;
gearBoxControllerApp::~gearBoxControllerApp() = default;

void gearBoxControllerApp::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (option.valueName) {
            parser.AddOption("", option.name, option.help, wxCMD_LINE_VAL_STRING);
        } else {
            parser.AddSwitch("", option.name, option.help);
        }
    }
    parser.AddParam(kMapFileOperand, wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool gearBoxControllerApp::OnCmdLineParsed(wxCmdLineParser& parser) {
    m_demo = parser.Found("demo");
    parser.Found("screenshot", &m_screenshotDir);
    parser.Found("dump-widgets", &m_dumpWidgetsFile);
    if (parser.GetParamCount() > 0) m_mapFile = parser.GetParam(0);
    return wxApp::OnCmdLineParsed(parser);
}

bool gearBoxControllerApp::OnInit() {
    if (!wxApp::OnInit()) return false;
    const bool review = !m_dumpWidgetsFile.empty() || !m_screenshotDir.empty();
    if (review) reportOnStandardError();
    initGuiResources();

    FrameOptions options;
#ifdef _WIN32
    if (m_demo)
        std::fprintf(stderr,
                     "tcu-tuner: --demo needs the simulated controller, which runs on Linux.\n");
#else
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
#endif

    auto* frame = new gearBoxControllerFrame(nullptr, wxID_ANY, options);
    if (review) frame->setNotifier(&g_stderrNotifier);
    frame->Show();
    SetTopWindow(frame);
    // A map named on the command line opens as "Open Map from PC" would open it. The review
    // outputs are still written, but a run that could not show the map fails.
    if (!m_mapFile.empty() && !frame->session().openMapFromPc(m_mapFile.utf8_string()) && review) {
        m_reviewFailed = true;
    }

    if (review) {
        // Let the window map and paint, write the outputs, then quit.
        CallAfter([this, frame] {
            auto report = [this](const std::string& failure) {
                if (failure.empty()) return;
                std::fprintf(stderr, "tcu-tuner: %s\n", failure.c_str());
                m_reviewFailed = true;
            };
            if (!m_dumpWidgetsFile.empty()) report(dumpWidgets(frame, m_dumpWidgetsFile));
            if (!m_screenshotDir.empty()) report(renderPages(frame, m_screenshotDir));
            frame->quitWithoutAsking();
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
