// tcu-cli: the headless tool. Talks to a controller (or tcu-sim) without the window.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "link/connection.h"
#include "link/controller_link.h"
#include "link/memory_layout.h"
#include "link/serial_port.h"

namespace {

const char kUsage[] =
    "Usage: tcu-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  ports                          list the serial ports found on this computer\n"
    "  write --port PORT ADDRESS=VALUE [ADDRESS=VALUE ...]\n"
    "                                 enter programming mode, write each byte (four frames per\n"
    "                                 byte, base-255 address), leave programming mode\n"
    "  help                           show this text\n"
    "\n"
    "PORT is COMn (n >= 1, /dev/ttyS(n-1)), a name under /dev such as ttyUSB0, or a path\n"
    "(for example the link made by `tcu-sim --link PATH`). Addresses are 0 to 1025, values\n"
    "0 to 255. Exit status: 0 done, 1 the port could not be opened, 2 bad arguments.\n";

bool parseNumber(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= min && out <= max;
}

int writeCommand(int argc, char** argv) {
    std::string port;
    std::vector<std::pair<unsigned, int>> writes;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = argv[++i];
            continue;
        }
        const char* eq = std::strchr(argv[i], '=');
        long address = 0, value = 0;
        if (!eq ||
            !parseNumber(std::string(argv[i], static_cast<size_t>(eq - argv[i])).c_str(), 0,
                         kControllerMemorySize - 1, address) ||
            !parseNumber(eq + 1, 0, 255, value)) {
            std::fprintf(stderr, "tcu-cli: '%s' is not ADDRESS=VALUE (address 0-%u, value 0-255)\n",
                         argv[i], kControllerMemorySize - 1);
            return 2;
        }
        writes.emplace_back(static_cast<unsigned>(address), static_cast<int>(value));
    }
    if (port.empty() || writes.empty()) {
        std::fprintf(stderr, "tcu-cli: write needs --port PORT and at least one ADDRESS=VALUE\n");
        return 2;
    }
    ControllerLink link;
    const std::string name = portNameToOpen(port);
    if (link.port.Open(name.c_str(), 9600, 0) != kOpenOk) {
        std::fprintf(stderr, "tcu-cli: cannot open %s\n", port.c_str());
        return 1;
    }
    link.connected = true;
    enterProgramMode(link);
    for (const auto& [address, value] : writes) writeByteAt(link, value, address);
    leaveProgramMode(link);
    std::printf("wrote %zu byte(s) to %s\n", writes.size(), port.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0 ||
        std::strcmp(argv[1], "-h") == 0) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    if (command == "ports") {
        for (const std::string& port : listSerialPorts()) std::printf("%s\n", port.c_str());
        return 0;
    }
    if (command == "write") return writeCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "tcu-cli: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 2;
}
