// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wx/app.h>

#include <memory>
#include <string>

namespace tcusim {
class PtySimulator;
}

/** Registers image handlers and the compiled page layouts, and loads the compact GTK style.
 *  Called once before the first frame is built (also by the GUI tests). */
void initGuiResources();

class gearBoxControllerApp : public wxApp {
public:
    gearBoxControllerApp();
    ~gearBoxControllerApp() override;
    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

private:
    bool m_demo = false;
    bool m_reviewFailed = false;
    wxString m_screenshotDir;
    wxString m_dumpWidgetsFile;
    wxString m_mapFile;
    std::unique_ptr<tcusim::PtySimulator> m_simulator;
};
