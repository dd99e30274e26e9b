// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/init.h>

#include <cstdlib>

#include "app/app.h"
#include "app/review_tools.h"
#include "gui_test_support.h"

namespace {

class GuiTestApp : public wxApp {
public:
    bool OnInit() override {
        initGuiResources();
        return true;
    }
};

gearBoxControllerFrame* g_frame = nullptr;
std::string g_workingDirectory;

}  // namespace

gearBoxControllerFrame* restartFrame(const FrameOptions& options) {
    if (g_frame) {
        g_frame->Destroy();
        g_frame = nullptr;
        wxTheApp->ProcessIdle();
        settle();
    }
    g_frame = new gearBoxControllerFrame(nullptr, wxID_ANY, options);
    g_frame->Bind(wxEVT_DESTROY, [](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == g_frame) g_frame = nullptr;
        e.Skip();
    });
    // No test waits on a modal question: unsaved changes are discarded unless a test answers
    // otherwise, and sends take no backup unless a test switches it on.
    g_frame->session().setSaveChangesAsker(
        [] { return CalibrationSession::SaveChangesAnswer::Discard; });
    g_frame->backups().setQuestionAsker(
        [](const std::string&, const std::string&) { return false; });
    g_frame->backups().setBackupChooser(
        [](const std::vector<BackupEntry>&) { return std::nullopt; });
    g_frame->backups().setBackupBeforeSend(false);
    // The sends of most tests are the classic byte stream alone; the verification's own tests
    // switch it on.
    g_frame->backups().setVerifyAfterSend(false);
    g_frame->Show();
    settle();
    return g_frame;
}

gearBoxControllerFrame* testFrame() {
    return g_frame ? g_frame : restartFrame();
}

wxWindow* findNamed(const char* name) {
    return wxWindow::FindWindowByName(name, testFrame());
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
    }
}

std::string workingDirectory() {
    return g_workingDirectory;
}

wxIMPLEMENT_APP_NO_MAIN(GuiTestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // Each run works in its own empty directory, so "COMPORT.txt" starts absent.
    char pattern[] = "/tmp/tcu-gui-test-XXXXXX";
    if (!mkdtemp(pattern) || chdir(pattern) != 0) return 2;
    g_workingDirectory = pattern;
    // The tool's settings and backups go into the run's directory, not the user's.
    setenv("XDG_CONFIG_HOME", (g_workingDirectory + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_workingDirectory + "/data").c_str(), 1);

    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 2;
    const int result = RUN_ALL_TESTS();
    if (g_frame) g_frame->Destroy();
    wxTheApp->ProcessIdle();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
