// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-sim: a simulated transmission controller on a pseudo-terminal, for trying the tuner and
// the command-line tool without a vehicle.

#include <getopt.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sim/pty_simulator.h"
#include "version.h"

namespace {

// Text for --help. Its limits are written out by hand, so 1026, 1 to 5 and the probability range
// here have to change together with the checks in main. The write address counts in steps of 255,
// not 256: hi 4 and lo 5 give 255*4 + 5 = 1025, the last address of the 1026-byte memory. Error
// code N = 3 likewise means address 993 + 3 = 996.
const char kUsage[] =
    "Usage: tcu-sim [OPTION]...\n"
    "Simulated transmission controller on a pseudo-terminal. Prints\n"
    "  tcu-sim listening on /dev/pts/N\n"
    "(followed by \" link PATH\" with --link) and serves the line until SIGTERM, SIGINT or\n"
    "SIGHUP, then saves memory if asked, prints\n"
    "  tcu-sim sent N live frames and M graph frames\n"
    "and exits 0.\n"
    "\n"
    "Options:\n"
    "  --link PATH          also make PATH a symbolic link to the device; an existing\n"
    "                       symbolic link is replaced, any other file is refused; the link\n"
    "                       is removed at exit\n"
    "  --load-memory FILE   start with this raw memory image (a regular file of at most\n"
    "                       1026 bytes, address 0 first; a shorter file fills the start)\n"
    "  --save-memory FILE   write the memory image to FILE at exit (written to a\n"
    "                       temporary file, then renamed)\n"
    "  --rx-log FILE        append every received byte to FILE as it arrives\n"
    "  --baud N             pace both directions as a serial line of N baud, 8N1 (10 bits\n"
    "                       per byte, about 1.04 ms at 9600); the controller's line runs\n"
    "                       at 9600, so 9600 is the realistic value; 0 (default) passes\n"
    "                       bytes as fast as the pseudo-terminal takes them\n"
    "  --drop P             drop each sent byte with probability P (0 to 1)\n"
    "  --corrupt P          flip one random bit of each sent byte with probability P\n"
    "  --silent             never answer; received bytes are still logged and stored\n"
    "  --hangup-after N     hang up the line (close it) after N received bytes; the\n"
    "                       program then waits for a signal as usual\n"
    "  --dump-length N      answer a dump request with addresses 0 to N-1 only\n"
    "                       (0 to 1026, default 1026)\n"
    "  --firmware MAJOR.MINOR  firmware version the controller reports at addresses 1024\n"
    "                       and 1025 (default 1.6)\n"
    "  --error-flag N       set error code #0N (N = 1 to 5: 100 at address 993+N);\n"
    "                       may be given several times\n"
    "  --rx-drop P          lose each received byte with probability P before the\n"
    "                       controller sees it (the receive log keeps it)\n"
    "  --rx-corrupt P       flip one random bit of each received byte with probability P\n"
    "  --seed N             seed of the fault injection (default 1)\n"
    "  --help               show this text and exit\n"
    "  --version            show the program's version and exit\n"
    "\n"
    "What the controller answers:\n"
    "  R D M                enter programming mode (repeats are harmless)\n"
    "  0x0D hi lo value 0x0A  in programming mode: store value at 255*hi + lo (addresses\n"
    "                       past the memory are ignored; a frame with another end byte is\n"
    "                       dropped); outside programming mode frames are ignored\n"
    "  X D M                leave programming mode\n"
    "  X Y                  memory dump: 0x0D, byte, 0x0A for every address (the digits\n"
    "                       that follow are ignored)\n"
    "  S M                  start the live stream: a 33-byte frame every 50 ms\n"
    "  G P                  start the graph stream: an 18-byte frame every 50 ms\n"
    "  Q T, c Y             stop both streams\n"
    "  L T                  stop the graph stream\n"
    "  C 0, C 1             take the pedal position as 0 % / 100 % throttle; X X ends it\n"
    "Commands count only outside programming mode; inside it only write frames and X D M.\n"
    "The frames describe a simulated vehicle on a drive that repeats every 60 s: the\n"
    "throttle pulls away, holds, eases off, kicks down and lets go; the gear follows the\n"
    "economy map in memory (addresses 0-183), engine speed the gear ratios, final drive\n"
    "and tyre size there, the oil warms from 20 towards 85 C and the compensations follow\n"
    "the oil curves in memory. Items still all zero take the tuner's start-up values.\n"
    "\n"
    "Exit status: 0 after SIGTERM, SIGINT or SIGHUP; 1 when the line cannot be set up or\n"
    "the memory cannot be saved; 2 for bad options.\n";

// Returns 2, the documented status for bad options, so main can report and leave with a single
// return statement. The message goes to stderr, which keeps stdout for the "listening on" line
// that scripts wait for.
int usageError(const std::string& message) {
    std::fprintf(stderr, "tcu-sim: %s\nTry 'tcu-sim --help' for the options.\n", message.c_str());
    return 2;
}

// Accepts text only when all of it is one decimal number from lo to hi, both ends included. On
// failure value keeps what it held, so a caller's default survives a bad argument.
bool parseLong(const char* text, long long lo, long long hi, long long& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    // strtoll reports overflow only through errno and leaves it alone on success, so an old error
    // has to be cleared first or a good number would be refused.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // The test on end refuses trailing characters: for "12x" strtoll yields 12 but stops at the x.
    // Text without any digits leaves end at its start and fails the same way.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    value = v;
    return true;
}

// Same contract as parseLong, for a fraction from 0 to 1 with both ends allowed; value is written
// only on success.
bool parseProbability(const char* text, double& value) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // The range test is written as a negation because strtod also accepts "nan". Each comparison
    // with NaN is false, so the negated form refuses it, while v < 0 || v > 1 would let it
    // through.
    if (errno != 0 || *end != '\0' || !(v >= 0.0 && v <= 1.0)) return false;
    value = v;
    return true;
}

// Splits at the first dot and lets parseLong check both halves. "1.6" gives 1 and 6; "1.6.2" fails
// because its second half is "6.2"; ".6" and "1." fail on their empty half.
bool parseVersion(const std::string& text, int& major, int& minor) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    // Both halves are parsed into locals first, so major and minor change together or not at all.
    // The limit of 255 is what one memory byte holds, as each half is stored at its own address.
    long long a = 0, b = 0;
    if (!parseLong(text.substr(0, dot).c_str(), 0, 255, a) ||
        !parseLong(text.substr(dot + 1).c_str(), 0, 255, b))
        return false;
    major = static_cast<int>(a);
    minor = static_cast<int>(b);
    return true;
}

// Values getopt_long returns for the long options. Starting at 1000 keeps them clear of character
// codes, in particular of ':' and '?', which getopt_long returns for a missing value and an
// unknown option.
enum OptionId {
    kOptLink = 1000,
    kOptLoadMemory,
    kOptSaveMemory,
    kOptRxLog,
    kOptBaud,
    kOptDrop,
    kOptCorrupt,
    kOptRxDrop,
    kOptRxCorrupt,
    kOptSilent,
    kOptHangupAfter,
    kOptDumpLength,
    kOptFirmware,
    kOptErrorFlag,
    kOptSeed,
    kOptHelp,
    kOptVersion,
};

}  // namespace

// Parses the options into SimOptions, starts the simulator on its own thread, sleeps until a stop
// signal arrives, then stops it and reports. Option errors return 2 before anything is opened. The
// order from signal mask to start to sigwait to stop matters: the worker inherits the mask, and
// stop is what saves the memory and removes the link.
int main(int argc, char** argv) {
    // Each entry has a null flag pointer, which makes getopt_long return the kOpt value instead of
    // storing it. The row of zeros ends the table.
    static const option kOptions[] = {
        {"link", required_argument, nullptr, kOptLink},
        {"load-memory", required_argument, nullptr, kOptLoadMemory},
        {"save-memory", required_argument, nullptr, kOptSaveMemory},
        {"rx-log", required_argument, nullptr, kOptRxLog},
        {"baud", required_argument, nullptr, kOptBaud},
        {"drop", required_argument, nullptr, kOptDrop},
        {"corrupt", required_argument, nullptr, kOptCorrupt},
        {"rx-drop", required_argument, nullptr, kOptRxDrop},
        {"rx-corrupt", required_argument, nullptr, kOptRxCorrupt},
        {"silent", no_argument, nullptr, kOptSilent},
        {"hangup-after", required_argument, nullptr, kOptHangupAfter},
        {"dump-length", required_argument, nullptr, kOptDumpLength},
        {"firmware", required_argument, nullptr, kOptFirmware},
        {"error-flag", required_argument, nullptr, kOptErrorFlag},
        {"seed", required_argument, nullptr, kOptSeed},
        {"help", no_argument, nullptr, kOptHelp},
        {"version", no_argument, nullptr, kOptVersion},
        {nullptr, 0, nullptr, 0},
    };

    // Options that are not given keep the defaults of SimOptions; the cases below overwrite single
    // fields.
    tcusim::SimOptions options;
    bool versionAsked = false;
    // Silences getopt's own messages so that errors come out in the one form of usageError.
    opterr = 0;
    for (;;) {
        // There are no short options. The leading colon makes a missing value come back as ':'
        // rather than '?', which lets the two errors have different texts.
        const int id = getopt_long(argc, argv, ":", kOptions, nullptr);
        if (id == -1) break;
        long long number = 0;
        // After a long option fails, optind has moved past it, so the element before it is the
        // text to quote in the message. The bounds test keeps the index inside argv.
        const std::string name = optind > 0 && optind <= argc ? argv[optind - 1] : "";
        switch (id) {
            case kOptLink:
                options.linkPath = optarg;
                break;
            case kOptLoadMemory:
                options.loadMemory = optarg;
                break;
            case kOptSaveMemory:
                options.saveMemory = optarg;
                break;
            case kOptRxLog:
                options.rxLog = optarg;
                break;
            case kOptBaud:
                // The upper limit also keeps the later cast to int within range. 0 turns pacing
                // off; other values set the time per byte in the simulator's loop.
                if (!parseLong(optarg, 0, 4000000, number))
                    return usageError("--baud needs a whole number of baud, 0 or 9600.");
                options.baud = static_cast<int>(number);
                break;
            case kOptDrop:
                // Parsed straight into the option field, which works because parseProbability
                // leaves its target alone on failure.
                if (!parseProbability(optarg, options.dropProbability))
                    return usageError("--drop needs a probability from 0 to 1.");
                break;
            case kOptCorrupt:
                if (!parseProbability(optarg, options.corruptProbability))
                    return usageError("--corrupt needs a probability from 0 to 1.");
                break;
            case kOptRxDrop:
                if (!parseProbability(optarg, options.rxDropProbability))
                    return usageError("--rx-drop needs a probability from 0 to 1.");
                break;
            case kOptRxCorrupt:
                if (!parseProbability(optarg, options.rxCorruptProbability))
                    return usageError("--rx-corrupt needs a probability from 0 to 1.");
                break;
            case kOptSilent:
                options.silent = true;
                break;
            case kOptHangupAfter:
                // 0 is a real setting here: the simulator then hangs up as soon as its thread
                // runs, before reading a byte.
                if (!parseLong(optarg, 0, (1LL << 62), number))
                    return usageError("--hangup-after needs a byte count of 0 or more.");
                options.hangupAfter = number;
                break;
            case kOptDumpLength:
                // The memory size itself is allowed because this is a length, not an address: 1026
                // covers addresses 0 to 1025.
                if (!parseLong(optarg, 0, static_cast<long long>(tcusim::kMemorySize), number))
                    return usageError("--dump-length needs a number from 0 to 1026.");
                options.dumpLength = static_cast<int>(number);
                break;
            case kOptFirmware:
                if (!parseVersion(optarg, options.firmwareMajor, options.firmwareMinor))
                    return usageError("--firmware needs MAJOR.MINOR, each 0 to 255 (e.g. 1.6).");
                break;
            case kOptErrorFlag:
                if (!parseLong(optarg, 1, 5, number))
                    return usageError("--error-flag needs an error code from 1 to 5.");
                // Flags are collected rather than overwritten, so the option can be repeated;
                // giving the same code twice only sets the same flag again.
                options.errorFlags.push_back(static_cast<int>(number));
                break;
            case kOptSeed:
                // The limit is the largest 32-bit value, so the cast below loses nothing where
                // unsigned has 32 bits.
                if (!parseLong(optarg, 0, 0xFFFFFFFFLL, number))
                    return usageError("--seed needs a whole number from 0 to 4294967295.");
                options.seed = static_cast<unsigned>(number);
                break;
            case kOptHelp:
                // Help is answered on the spot, so options after it are not looked at. Options
                // before it have already been checked.
                std::fputs(kUsage, stdout);
                return 0;
            case kOptVersion:
                // Only noted here and answered after the loop, so that a stray argument or a later
                // bad option is still reported.
                versionAsked = true;
                break;
            case ':':
                return usageError("option " + name + " needs a value.");
            default:
                return usageError("unknown option " + name + ".");
        }
    }
    // getopt_long moves arguments that are not options to the end of argv, so optind below argc
    // means at least one was left over, wherever it stood on the command line.
    if (optind < argc) {
        // "--version 1.6" once set the firmware version; point there rather than run.
        const std::string hint =
            versionAsked ? " The firmware version is --firmware MAJOR.MINOR." : "";
        return usageError(std::string("unexpected argument ") + argv[optind] + "." + hint);
    }
    if (versionAsked) {
        std::printf("tcu-sim %s\n", kProgramVersion);
        return 0;
    }

    // Block the stop signals before any thread starts, so that sigwait below gets them.
    // SIGHUP too: closing the terminal should still save the memory image.
    sigset_t stopSignals;
    // The same set serves twice, for blocking and for sigwait, so the signals held back are
    // exactly those waited for. One that arrives while the simulator is still starting stays
    // pending and ends the wait at once.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A reader that went away must not kill us before the memory is saved.
    signal(SIGPIPE, SIG_IGN);

    tcusim::PtySimulator simulator(options);
    std::string error;
    // A failed start closes what it opened and never launches the thread, so returning here leaves
    // nothing to stop and writes no memory file.
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "tcu-sim: %s\n", error.c_str());
        return 1;
    }
    if (options.linkPath.empty())
        std::printf("tcu-sim listening on %s\n", simulator.devicePath().c_str());
    else
        std::printf("tcu-sim listening on %s link %s\n", simulator.devicePath().c_str(),
                    options.linkPath.c_str());
    // stdout is fully buffered when it goes to a pipe or file. Without the flush, a script waiting
    // for the device path would see nothing until exit.
    std::fflush(stdout);

    int received = 0;
    // sigwait returns an error number rather than setting errno, so anything but 0 means no signal
    // was taken and the wait repeats. The signal number is not used, since all three end the
    // program alike.
    while (sigwait(&stopSignals, &received) != 0) {
    }

    // stop joins the worker before it returns, so the frame totals printed next are final.
    const bool saved = simulator.stop(&error);
    std::printf("tcu-sim sent %lld live frames and %lld graph frames\n", simulator.liveFramesSent(),
                simulator.graphFramesSent());
    std::fflush(stdout);
    // Checked after the totals are printed, so a failed save still reports them and changes only
    // the exit status.
    if (!saved) {
        std::fprintf(stderr, "tcu-sim: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
