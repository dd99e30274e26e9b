// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every tcu-cli command shares: exit statuses, the argument parser, opening the port,
// printing the core's messages, the progress bar and stopping on Ctrl-C.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/controller_link.h"
#include "link/operation_progress.h"
#include "link/stop_flag.h"
#include "model/notifier.h"

namespace cli {

/** Exit statuses; --help lists them. */
constexpr int kExitOk = 0;
constexpr int kExitCannotUse = 1;  ///< a port or file could not be used; nothing was done
constexpr int kExitUsage = 2;
constexpr int kExitLineLost = 3;    ///< a write did not finish; the controller may hold part
constexpr int kExitReadFailed = 4;  ///< the controller's memory could not be read
constexpr int kExitDiffers = 5;     ///< verify: the controller differs from the map

/** The exit-status table of the help texts. */
extern const char* const kExitStatusHelp;

/** Prints "tcu-cli: MESSAGE" and the hint to --help; returns kExitUsage. */
int usageError(const std::string& command, const std::string& message);
/** Prints "tcu-cli: TEXT" to standard error (every line of TEXT after the first as it is). */
void printError(const std::string& text);
/** Prints every recorded message with printError. */
void printMessages(const RecordingNotifier& notifier);

/** What a command accepts besides --help. */
struct CommandShape {
    const char* name;      ///< "send"
    const char* operands;  ///< "MAPFILE", "ADDRESS=VALUE", or "" for none
    int minOperands;
    int maxOperands;    ///< -1: any number
    bool port;          ///< --port PORT, --port=PORT (required when true)
    bool output;        ///< -o FILE, --output FILE, --output=FILE (required when true)
    const char* needs;  ///< what a complete call has: "MAPFILE and --port PORT"
    const char* help;   ///< printed for --help
};

struct CommandLine {
    std::vector<std::string> operands;
    std::string port;
    std::string output;
    bool help = false;
};

/** Parses argv (the arguments after the command name). --help wins over everything else;
 *  "--" ends the options. Returns "" when the arguments fit `command`, else what is wrong. */
std::string parseCommandLine(const CommandShape& command, int argc, char** argv, CommandLine& out);

/** Parses, prints the help or the usage error. Returns -1 to go on, else the exit status. */
int takeCommandLine(const CommandShape& command, int argc, char** argv, CommandLine& out);

/** Opens the port named `port` (as the window's port field reads it) at 9600 baud, marks the
 *  link connected and gives it the stop request `stop`. On failure prints "cannot open PORT:
 *  REASON" and returns false. No file is written (COMPORT.txt belongs to the window). */
bool openControllerLink(const std::string& port, ControllerLink& link, StopFlag* stop);

/** Checks, before a controller is read, that `path` can be written: its folder exists and is
 *  writable, and it is not a folder. On failure prints why and returns false. */
bool outputWritable(const std::string& path);

/** A progress bar on standard error, drawn only when that is a terminal. */
class ProgressBar {
public:
    explicit ProgressBar(std::string title);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /** Draws `percent` (clamped to 0..100) and a short note; redraws only on a change. */
    void show(int percent, const std::string& note = "");
    /** Removes the bar from the terminal. */
    void clear();

private:
    std::string m_title;
    bool m_active;
    bool m_drawn = false;
    int m_percent = -1;
    std::string m_note;
};

/**
 * The progress bar of a controller operation: the step on the line, the share done and the
 * time left as OperationProgress works them out, redrawn from the line between the
 * operation's reports (five times a second) once it follows a context.
 */
class OperationBar {
public:
    explicit OperationBar(std::string title) : m_bar(std::move(title)) {}
    ~OperationBar();
    OperationBar(const OperationBar&) = delete;
    OperationBar& operator=(const OperationBar&) = delete;

    /** Takes a report of the operation (the context's progress callback). */
    void operator()(const Progress& progress);
    /** Follows the bytes on the line of `context` until clear(); `context` outlives that. */
    void follow(const LinkContext& context);
    /** Stops following and removes the bar. */
    void clear();
    /** What the operation got to; read it after clear(). */
    const OperationProgress& progress() const { return m_progress; }

private:
    void draw();  // m_mutex held

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    ProgressBar m_bar;
    OperationProgress m_progress;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::thread m_ticker;
};

/**
 * While it lives, SIGINT, SIGTERM and SIGHUP request a stop on `flag` instead of ending the
 * program, so an operation ends between whole frames and leaves programming mode. Construct it
 * before starting any other thread: the signals are blocked in the threads started after it.
 */
class StopOnSignals {
public:
    StopOnSignals();
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    StopFlag flag;
    /** The signal that asked for the stop, or 0. */
    int signal() const { return m_signal.load(); }

private:
    std::atomic<bool> m_done{false};
    std::atomic<int> m_signal{0};
    std::thread m_watcher;
};

}  // namespace cli
