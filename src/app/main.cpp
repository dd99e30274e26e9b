// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <iostream>

#include "app/app.h"
#include "app/command_line.h"
#ifdef _WIN32
#include <windows.h>  // after wx, which includes winsock2.h first
#endif

wxIMPLEMENT_APP_NO_MAIN(gearBoxControllerApp);

int main(int argc, char** argv) {
#ifdef _WIN32
    // A window program gets no console of its own. Started from one without redirection, its
    // --help, --version and review messages go to that console; a redirected stream stays.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!GetStdHandle(STD_OUTPUT_HANDLE)) (void)std::freopen("CONOUT$", "w", stdout);
        if (!GetStdHandle(STD_ERROR_HANDLE)) (void)std::freopen("CONOUT$", "w", stderr);
    }
#endif
    // The toolkit needs a display before it parses the command line; these two do not.
    if (const auto status = answerInformationOptions(argc, argv, std::cout)) return *status;
    return wxEntry(argc, argv);
}
