// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli ports, tcu-cli write.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "link/controller_link.h"
#include "link/memory_layout.h"
#include "link/serial_port.h"

namespace cli {

namespace {

// Lists the serial ports, and writes single bytes to chosen controller addresses. Writing parses
// all pairs into a list first, then opens the port, enters programming mode, sends the bytes in
// the order given and leaves programming mode. A failure once the port is open ends in lineLost,
// whose message says how much was written and whether the controller may still be in programming
// mode or hold part of the data.
const char kPortsHelp[] =
    "Usage: tcu-cli ports\n"
    "List the serial ports found on this computer, one a line: the path to give\n"
    "--port (a USB adapter's stable /dev/serial/by-id link where it has one), then\n"
    "what the system knows of it (\"ttyUSB0 \u2014 FTDI FT232R USB UART (serial\n"
    "A50285BI)\"). USB adapters (ttyUSB*, ttyACM*) first, then the ttyS* that are\n"
    "real UARTs. A pseudo-terminal such as tcu-sim's is not listed; give its\n"
    "path to --port.\n";
const CommandShape kPorts{"ports", "", 0, 0, false, false, "", kPortsHelp};

const char kWriteHelp[] =
    "Usage: tcu-cli write --port PORT ADDRESS=VALUE [ADDRESS=VALUE ...]\n"
    "Enter programming mode, write each byte (four frames per byte, base-255 address), leave\n"
    "programming mode. Addresses are 0 to 1025, values 0 to 255. --port=PORT works as well.\n"
    "\n"
    "PORT is COMn (n >= 1, /dev/ttyS(n-1)), a name under /dev such as ttyUSB0, or a path (for\n"
    "example the link made by `tcu-sim --link PATH`).\n";
// The maximum of -1 leaves the number of pairs open; at least one is required.
const CommandShape kWrite{
    "write",   "ADDRESS=VALUE", 1, -1, true, false, "--port PORT and at least one ADDRESS=VALUE",
    kWriteHelp};

bool parseNumber(const std::string& text, long min, long max, long& out) {
    // strtol stops at the first character it cannot use, so *end must be the terminator: "12"
    // passes, "12x" and "" do not. A number too large for long comes back as LONG_MAX and fails
    // the range test. `out` is set even when the result is false.
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && end != text.c_str() && *end == '\0' && out >= min && out <= max;
}

int lineLost(const ControllerLink& link, const std::string& detail) {
    printError(interruptionMessage(link, "the write") + "\n" + detail);
    return kExitLineLost;
}

}  // namespace

int portsCommand(int argc, char** argv) {
    CommandLine line;
    if (const int status = takeCommandLine(kPorts, argc, argv, line); status >= 0) return status;
    for (const DescribedPort& port : describeSerialPorts()) {
        std::printf("%s  %s\n", port.path.c_str(), port.label.c_str());
    }
    return kExitOk;
}

int writeCommand(int argc, char** argv) {
    CommandLine line;
    if (const int status = takeCommandLine(kWrite, argc, argv, line); status >= 0) return status;
    // The whole list is checked before the port is touched, so a bad third pair does not leave the
    // first two written. A repeated address is kept and sent in order, so its last value is the
    // one that stays.
    std::vector<std::pair<unsigned, int>> writes;
    for (const std::string& arg : line.operands) {
        // 300=12 splits into address 300 and value 12. In 300=1=2 the value text is "1=2", which
        // parseNumber refuses.
        const size_t eq = arg.find('=');
        long address = 0, value = 0;
        if (eq == std::string::npos ||
            !parseNumber(arg.substr(0, eq), 0, kControllerMemorySize - 1, address) ||
            !parseNumber(arg.substr(eq + 1), 0, 255, value)) {
            return usageError("write", "'" + arg + "' is not ADDRESS=VALUE (address 0-" +
                                           std::to_string(kControllerMemorySize - 1) +
                                           ", value 0-255).");
        }
        writes.emplace_back(static_cast<unsigned>(address), static_cast<int>(value));
    }

    StopOnSignals signals;
    ControllerLink link;
    if (!openControllerLink(line.port, link, &signals.flag)) return kExitCannotUse;
    if (!enterProgramMode(link))
        return lineLost(link, "Nothing was written; the controller may be in programming mode.");
    // Counts finished bytes only; the one that fails is not included.
    size_t written = 0;
    for (const auto& [address, value] : writes) {
        // Leaving programming mode is not tried on a lost line. Its result is dropped because the
        // failure of the write is reported in either case.
        if (!writeByteAt(link, value, address)) {
            // A stop still takes the controller out of programming mode.
            if (!link.lost) (void)leaveProgramMode(link);
            return lineLost(link,
                            std::to_string(written) + " of " + std::to_string(writes.size()) +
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
    std::printf("wrote %zu byte(s) to %s\n", written, line.port.c_str());
    return kExitOk;
}

}  // namespace cli
