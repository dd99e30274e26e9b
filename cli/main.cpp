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
#include "version.h"

namespace {

const char kUsage[] =
    "Usage: tcu-cli COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  ports                          list the serial ports found on this computer\n"
    "  write --port PORT ADDRESS=VALUE [ADDRESS=VALUE ...]\n"
    "                                 enter programming mode, write each byte (four frames per\n"
    "                                 byte, base-255 address), leave programming mode;\n"
    "                                 --port=PORT works as well\n"
    "  help, --help                   show this text\n"
    "  --version                      show the program's version\n"
    "\n"
    "PORT is COMn (n >= 1, /dev/ttyS(n-1)), a name under /dev such as ttyUSB0, or a path\n"
    "(for example the link made by `tcu-sim --link PATH`). Addresses are 0 to 1025, values\n"
    "0 to 255. Exit status: 0 done, 1 the port could not be opened, 2 bad arguments, 3 the\n"
    "connection was lost during the write (the controller may hold part of the data).\n";

constexpr int kExitOpenFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitLineLost = 3;

int usageError(const std::string& message) {
    std::fprintf(stderr, "tcu-cli: %s\nTry 'tcu-cli --help'.\n", message.c_str());
    return kExitUsage;
}

bool parseNumber(const std::string& text, long min, long max, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end != text.c_str() && *end == '\0' && out >= min && out <= max;
}

struct WriteArguments {
    std::string port;
    std::vector<std::pair<unsigned, int>> writes;
};

// Parses the arguments of `write`; an empty string means they were fine.
std::string parseWriteArguments(int argc, char** argv, WriteArguments& out) {
    bool havePort = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
            if (havePort) return "--port is given twice.";
            if (arg == "--port") {
                if (i + 1 >= argc) return "--port needs a port name.";
                out.port = argv[++i];
            } else {
                out.port = arg.substr(7);
            }
            if (out.port.empty()) return "--port needs a port name.";
            havePort = true;
            continue;
        }
        if (arg.rfind("-", 0) == 0) return "unknown option '" + arg + "'.";
        const size_t eq = arg.find('=');
        long address = 0, value = 0;
        if (eq == std::string::npos ||
            !parseNumber(arg.substr(0, eq), 0, kControllerMemorySize - 1, address) ||
            !parseNumber(arg.substr(eq + 1), 0, 255, value)) {
            return "'" + arg + "' is not ADDRESS=VALUE (address 0-" +
                   std::to_string(kControllerMemorySize - 1) + ", value 0-255).";
        }
        out.writes.emplace_back(static_cast<unsigned>(address), static_cast<int>(value));
    }
    if (!havePort || out.writes.empty())
        return "write needs --port PORT and at least one ADDRESS=VALUE.";
    return "";
}

int lineLost(const ControllerLink& link, const std::string& detail) {
    std::fprintf(stderr, "tcu-cli: %s\n%s\n", interruptionMessage(link, "the write").c_str(),
                 detail.c_str());
    return kExitLineLost;
}

int writeCommand(int argc, char** argv) {
    WriteArguments args;
    const std::string problem = parseWriteArguments(argc, argv, args);
    if (!problem.empty()) return usageError(problem);

    ControllerLink link;
    const std::string name = portNameToOpen(args.port);
    if (link.port.Open(name.c_str(), 9600, 0) != kOpenOk) {
        std::fprintf(stderr, "tcu-cli: cannot open %s: %s\n", portDisplayName(name).c_str(),
                     openFailureReason(link.port.lastError()).c_str());
        return kExitOpenFailed;
    }
    link.connected = true;
    if (!enterProgramMode(link))
        return lineLost(link, "Nothing was written; the controller may be in programming mode.");
    size_t written = 0;
    for (const auto& [address, value] : args.writes) {
        if (!writeByteAt(link, value, address)) {
            return lineLost(link,
                            std::to_string(written) + " of " + std::to_string(args.writes.size()) +
                                " byte(s) were written in full; the controller may hold part of "
                                "the new data. Write them again.");
        }
        ++written;
    }
    if (!leaveProgramMode(link)) {
        return lineLost(link, "All " + std::to_string(written) +
                                  " byte(s) were sent, but the controller may still be in "
                                  "programming mode.");
    }
    std::printf("wrote %zu byte(s) to %s\n", written, args.port.c_str());
    return 0;
}

int portsCommand(int argc, char** argv) {
    if (argc > 0)
        return usageError(std::string("ports takes no arguments, not '") + argv[0] + "'.");
    for (const std::string& port : listSerialPorts()) std::printf("%s\n", port.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    const std::string command = argv[1];
    if (command == "help" || command == "--help" || command == "-h" || command == "--version") {
        if (argc > 2) return usageError(command + " takes no arguments.");
        if (command == "--version")
            std::printf("tcu-cli %s\n", kProgramVersion);
        else
            std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "ports") return portsCommand(argc - 2, argv + 2);
    if (command == "write") return writeCommand(argc - 2, argv + 2);
    return usageError("unknown command '" + command + "'.");
}
