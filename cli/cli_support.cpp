// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli_support.h"

#ifndef _WIN32  // the Windows twins are in cli_support_win32.cpp
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "link/connection.h"
#include "link/serial_port.h"

namespace cli {

// Parses command lines, opens the controller link, and reports errors, progress and stop requests
// for the command-line tool. A command first goes through takeCommandLine, which either yields an
// exit status to return at once or fills in the parsed options; the link can then be opened with
// the port name found there. Errors and progress go to stderr, and stdout gets only the help text.
// During a transfer OperationBar combines progress reports with a timer thread under one mutex and
// draws through ProgressBar, while StopOnSignals waits for signals on its own thread and raises
// the stop flag.
const char* const kExitStatusHelp =
    "Exit status: 0 done (verify: every byte matches); 1 a port or file could not be used,\n"
    "nothing was done; 2 bad arguments; 3 the connection was lost or the program stopped during\n"
    "a write (the controller may hold part of the data); 4 the controller's memory could not\n"
    "be read (or reading it was stopped); 5 verify, or the check after a send, found bytes\n"
    "that differ.\n";

// Returns the exit status as well as printing, so a caller can end with "return usageError(...)".
// An empty command points the user to the general help.
int usageError(const std::string& command, const std::string& message) {
    const std::string help = command.empty() ? "tcu-cli --help" : "tcu-cli " + command + " --help";
    std::fprintf(stderr, "tcu-cli: %s\nTry '%s'.\n", message.c_str(), help.c_str());
    return kExitUsage;
}

void printError(const std::string& text) {
    std::fprintf(stderr, "tcu-cli: %s\n", text.c_str());
}

void printMessages(const RecordingNotifier& notifier) {
    for (const auto& m : notifier.messages) printError(m.text);
}

namespace {

bool startsWith(const std::string& s, const char* prefix) {
    // With a start position of 0, rfind can match only at the beginning, so the rest of the string
    // is not searched.
    return s.rfind(prefix, 0) == 0;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE" (or "-o VALUE").
// Returns "" when taken, else the problem.
std::string takeValue(const std::string& shown, const std::string& what, int argc, char** argv,
                      int& i, const std::string& arg, std::string& value, bool& seen) {
    if (seen) return shown + " is given twice.";
    const size_t eq = arg.find('=');
    if (eq != std::string::npos && startsWith(arg, "--")) {
        value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
        // Moves the caller's index past the value, so the loop there does not read it again as an
        // operand. The next argument is taken whatever it looks like: "--port -o" makes "-o" the
        // port.
        value = argv[++i];
    } else {
        value.clear();
    }
    // Catches both "--port=" and an option that comes last with nothing after it.
    if (value.empty()) return shown + " needs " + what + ".";
    seen = true;
    return "";
}

}  // namespace

// Returns "" on success, else the problem as a sentence for usageError.
std::string parseCommandLine(const CommandShape& command, int argc, char** argv, CommandLine& out) {
    // Help is looked for in a pass of its own, so it wins over mistakes elsewhere on the line.
    // After "--" the word is an operand and does not count.
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            out.help = true;
            return "";
        }
    }
    bool havePort = false, haveOutput = false, optionsDone = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
            continue;
        }
        // An option the command does not have fails this test and falls through to the "unknown
        // option" answer below.
        if (!optionsDone && command.port && (arg == "--port" || startsWith(arg, "--port="))) {
            const std::string problem =
                takeValue("--port", "a port name", argc, argv, i, arg, out.port, havePort);
            if (!problem.empty()) return problem;
            continue;
        }
        if (!optionsDone && command.output &&
            (arg == "-o" || arg == "--output" || startsWith(arg, "--output="))) {
            const std::string problem = takeValue(arg == "-o" ? "-o" : "--output", "a file name",
                                                  argc, argv, i, arg, out.output, haveOutput);
            if (!problem.empty()) return problem;
            continue;
        }
        // A lone "-" has size 1 and so passes as an operand.
        if (!optionsDone && arg.size() > 1 && arg[0] == '-') return "unknown option '" + arg + "'.";
        // A negative maxOperands means no upper limit.
        if (command.maxOperands >= 0 &&
            static_cast<int>(out.operands.size()) >= command.maxOperands) {
            if (command.maxOperands == 0)
                return std::string(command.name) + " takes no arguments, not '" + arg + "'.";
            return std::string(command.name) + " takes one " + command.operands + ", not also '" +
                   arg + "'.";
        }
        out.operands.push_back(arg);
    }
    // Checked only after the whole line is read, since options and operands may come in any order.
    // A port or output option the command has is also required.
    const bool operandsMissing = static_cast<int>(out.operands.size()) < command.minOperands;
    if (operandsMissing || (command.port && !havePort) || (command.output && !haveOutput))
        return std::string(command.name) + " needs " + command.needs + ".";
    return "";
}

// Returns -1 when the command should go on; any other value is the exit status to end with,
// including kExitOk after help.
int takeCommandLine(const CommandShape& command, int argc, char** argv, CommandLine& out) {
    const std::string problem = parseCommandLine(command, argc, argv, out);
    if (!problem.empty()) return usageError(command.name, problem);
    if (out.help) {
        std::fputs(command.help, stdout);
        std::fputs("\n", stdout);
        std::fputs(kExitStatusHelp, stdout);
        return kExitOk;
    }
    return -1;
}

// The link keeps the pointer to the stop flag, so the flag must outlive the link's use. The link
// is marked connected only once the port is open.
bool openControllerLink(const std::string& port, ControllerLink& link, StopFlag* stop) {
    link.stop = stop;
    const std::string name = portNameToOpen(port);
    if (link.port.Open(name.c_str(), 9600, 0) != kOpenOk) {
        // When no name to open came back, the message shows what the user typed instead.
        printError("cannot open " + portDisplayName(name.empty() ? port : name) + ": " +
                   openFailureReason(link.port.lastError()));
        return false;
    }
    link.connected = true;
    link.lost = false;
    return true;
}

#ifndef _WIN32
bool outputWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        printError("cannot write " + path + ": it is a folder.");
        return false;
    }
    // The folder that would hold the file: "out/map.bin" gives "out", "map.bin" gives "." and
    // "/map.bin" gives "/".
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        printError("cannot write " + path + ": " + std::strerror(errno) + " (" + folder + ").");
        return false;
    }
    return true;
}
#endif

// ---------------------------------------------------------------------------------------------

#ifndef _WIN32
ProgressBar::ProgressBar(std::string title)
    : m_title(std::move(title)), m_active(::isatty(STDERR_FILENO) == 1) {}
#endif

ProgressBar::~ProgressBar() {
    clear();
}

void ProgressBar::show(int percent, const std::string& note) {
    if (!m_active) return;
    percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    // Skips the redraw when nothing visible changed, which matters because the ticker calls
    // several times a second.
    if (m_drawn && percent == m_percent && note == m_note) return;
    m_percent = percent;
    m_note = note;
    constexpr int kWidth = 30;
    // Rounds down, so 42% fills 12 of 30 cells and the bar is full only at 100%.
    const int filled = percent * kWidth / 100;
    const std::string bar = std::string(filled, '#') + std::string(kWidth - filled, '-');
    // Carriage return and erase-line: the bar redraws in place.
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%%s%s", m_title.c_str(), bar.c_str(), percent,
                 note.empty() ? "" : "  ", note.c_str());
    std::fflush(stderr);
    m_drawn = true;
}

void ProgressBar::clear() {
    // Nothing is erased unless a bar was drawn, so redirected output gets no escape codes.
    if (!m_drawn) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    m_drawn = false;
}

// ---------------------------------------------------------------------------------------------

OperationBar::~OperationBar() {
    clear();
}

// May run on another thread than the ticker; the mutex keeps the progress state and the drawing
// together.
void OperationBar::operator()(const Progress& progress) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.take(progress);
    draw();
}

// The ticker holds a reference to the context, so clear() must run before the context goes away. A
// second call, or one after clear(), does nothing.
void OperationBar::follow(const LinkContext& context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ticker.joinable() || m_done) return;
    m_ticker = std::thread([this, &context] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Gives up the mutex while waiting. A timeout with m_done still false returns false and
        // runs one tick; setting m_done ends the loop without waiting out the 200 ms.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_done; })) {
            m_progress.lineAt(context.onLine());
            draw();
        }
    });
}

void OperationBar::clear() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    // Joined without holding the mutex: the ticker needs it to return from its wait, so holding it
    // here would deadlock.
    if (m_ticker.joinable()) m_ticker.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bar.clear();
}

// The caller must hold m_mutex; it is not recursive, so this does not lock it again.
void OperationBar::draw() {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    std::string note = m_progress.step();
    const long left = m_progress.secondsLeft(elapsed);
    // A negative value means there is no estimate, and the note then shows the step alone.
    if (left >= 0)
        note += (note.empty() ? "" : ", ") + ("about " + std::to_string(left) + " s left");
    m_bar.show(m_progress.percent(), note);
}

// ---------------------------------------------------------------------------------------------

#ifndef _WIN32
namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

StopOnSignals::StopOnSignals() {
    const sigset_t set = stopSignals();
    // sigtimedwait needs these signals blocked, and threads started later inherit the mask.
    // Construct this before starting other threads, or a signal could reach one of them and end
    // the program.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_watcher = std::thread([this, set] {
        // A tenth of a second, which bounds how long the destructor waits for the watcher to
        // notice m_done.
        const timespec slice{0, 100'000'000};
        while (!m_done.load()) {
            const int sig = sigtimedwait(&set, nullptr, &slice);
            if (sig <= 0) continue;
            // The first signal finds 0 here and asks for a stop. Any second one, even of another
            // kind, exits at once without running destructors; SIGINT gives status 130.
            if (m_signal.exchange(sig) != 0) {
                // Asked twice: the user wants out now.
                std::_Exit(128 + sig);
            }
            // A progress bar may be on the line; the note starts below it.
            const char note[] = "\ntcu-cli: stopping after the current frame...\n";
            // Drops the leading line break when stderr is not a terminal, as no bar is drawn
            // there.
            const int skip = ::isatty(STDERR_FILENO) == 1 ? 0 : 1;
            (void)!::write(STDERR_FILENO, note + skip, sizeof note - 1 - skip);
            flag.request();
        }
    });
}

StopOnSignals::~StopOnSignals() {
    m_done = true;
    // The watcher ends before the signals are unblocked, so it never waits on an unblocked set.
    // The mask belongs to the calling thread, so destroy this on the thread that built it.
    m_watcher.join();
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

#endif  // _WIN32

}  // namespace cli
