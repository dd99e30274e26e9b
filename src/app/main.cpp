#include <iostream>

#include "app/app.h"
#include "app/command_line.h"

wxIMPLEMENT_APP_NO_MAIN(gearBoxControllerApp);

int main(int argc, char** argv) {
    // The toolkit needs a display before it parses the command line; these two do not.
    if (const auto status = answerInformationOptions(argc, argv, std::cout)) return *status;
    return wxEntry(argc, argv);
}
