// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli log: the live stream (or the graph stream) decoded into comma-separated rows.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "link/link_worker.h"
#include "live/live_csv.h"
#include "live/live_streams.h"

namespace cli {

namespace {

const char kLogHelp[] =
    "Usage: tcu-cli log --port PORT [-o FILE.csv] [--graph] [--seconds N]\n"
    "Start the controller's live stream (the bytes of \"Read/Stop\") and write every frame\n"
    "decoded as one comma-separated row: first a header naming each quantity and its unit,\n"
    "then per frame the time in seconds since the stream was started and the values, in km/h\n"
    "and degrees C. --graph logs the graph stream (the Graph page's \"Start\") instead.\n"
    "Frames cut or corrupted on the line are skipped. Rows go to standard output (also with\n"
    "-o -), or to FILE.csv, which is written under a temporary name and put in place when the\n"
    "log ends.\n"
    "The log ends after N seconds (--seconds, a decimal number) or on Ctrl-C; the stream's\n"
    "stop sequence is then sent and standard error shows how many frames were decoded and how\n"
    "many were skipped as corrupted. When the line is lost the rows so far are kept and the\n"
    "exit status is 3.\n";
const CommandShape kLog{"log", "", 0, 0, true, false, "--port PORT", kLogHelp};

// The longest --seconds taken: a year.
constexpr double kMaxSeconds = 365.0 * 24 * 3600;

struct LogOptions {
    bool graph = false;
    std::optional<double> seconds;
    std::string output;  ///< empty: standard output
};

bool startsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// The value of "--name VALUE" or "--name=VALUE" (or "-o VALUE") at argv[i]; moves i past it.
std::string optionValue(int argc, char** argv, int& i, const std::string& arg) {
    const size_t eq = arg.find('=');
    if (startsWith(arg, "--") && eq != std::string::npos) return arg.substr(eq + 1);
    return i + 1 < argc ? argv[++i] : "";
}

std::string secondsProblem(const std::string& value, LogOptions& out) {
    char* end = nullptr;
    errno = 0;
    const double seconds = value.empty() ? 0.0 : std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || errno != 0 || !std::isfinite(seconds) || seconds <= 0 ||
        seconds > kMaxSeconds)
        return "--seconds needs a number of seconds above 0, not '" + value + "'.";
    out.seconds = seconds;
    return "";
}

// Takes --graph, --seconds N and -o FILE (each also as --name=VALUE) out of the arguments; the
// others are left in `rest` for the common parser (--port, --help). Returns "" or the first
// thing that is wrong.
std::string takeLogOptions(int argc, char** argv, std::vector<char*>& rest, LogOptions& out) {
    std::string problem;
    const auto note = [&problem](const std::string& p) {
        if (problem.empty()) problem = p;
    };
    bool optionsDone = false, secondsSeen = false, outputSeen = false;
    for (int i = 0; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool seconds = arg == "--seconds" || startsWith(arg, "--seconds=");
        const bool output = arg == "-o" || arg == "--output" || startsWith(arg, "--output=");
        if (optionsDone || (arg != "--graph" && !seconds && !output)) {
            optionsDone = optionsDone || arg == "--";
            rest.push_back(argv[i]);
        } else if (arg == "--graph") {
            out.graph = true;
        } else if (seconds) {
            const std::string value = optionValue(argc, argv, i, arg);
            note(secondsSeen ? "--seconds is given twice." : secondsProblem(value, out));
            secondsSeen = true;
        } else {
            const std::string shown = arg == "-o" ? "-o" : "--output";
            out.output = optionValue(argc, argv, i, arg);
            if (outputSeen) note(shown + " is given twice.");
            if (out.output.empty()) note(shown + " needs a file name.");
            outputSeen = true;
        }
    }
    return problem;
}

// Where the rows go: standard output, or a temporary file renamed over FILE at the end.
class CsvOutput {
public:
    ~CsvOutput() {
        if (m_file && m_file != stdout) {
            std::fclose(m_file);
            std::remove(m_temp.c_str());
        }
    }

    bool open(const std::string& path) {
        if (path.empty() || path == "-") {
            m_file = stdout;
            return true;
        }
        if (!outputWritable(path)) return false;
        m_path = path;
        std::random_device random;
        m_temp = path + ".tmp" + std::to_string(random() % 1000000);
        m_file = std::fopen(m_temp.c_str(), "wb");
        if (!m_file) {
            printError("cannot write " + path + ": " + std::strerror(errno) + ".");
            return false;
        }
        return true;
    }

    /** Writes one header or row, flushed so that a reader of the file sees it at once. */
    bool write(const std::string& text) {
        if (m_failed) return false;
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size() ||
            std::fflush(m_file) != 0) {
            m_failed = true;
            m_error = std::strerror(errno);
        }
        return !m_failed;
    }

    /** Puts the file in place; false, with the reason printed, when a row could not be
     *  written or the file not completed. */
    bool finish() {
        const std::string shown = m_path.empty() ? "standard output" : m_path;
        if (m_file == stdout) {
            if (!m_failed && std::fflush(stdout) != 0) fail();
        } else {
            bool ok = !m_failed && std::fflush(m_file) == 0;
#ifndef _WIN32
            ok = ok && ::fsync(fileno(m_file)) == 0;
#endif
            if (!ok && !m_failed) fail();
            if (std::fclose(m_file) != 0 && !m_failed) fail();
            m_file = nullptr;
            std::error_code error;
            if (!m_failed) std::filesystem::rename(m_temp, m_path, error);
            if (error) {
                m_failed = true;
                m_error = error.message();
            }
            if (m_failed) std::remove(m_temp.c_str());
        }
        if (m_failed) printError("cannot write " + shown + ": " + m_error + ".");
        return !m_failed;
    }

private:
    void fail() {
        m_failed = true;
        m_error = std::strerror(errno);
    }

    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_temp;
    bool m_failed = false;
    std::string m_error;
};

// A reader of standard output that goes away must not end the program before the stop
// sequence is sent; the failed write ends the log instead.
void ignoreBrokenPipe() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

// The stream of one kind with a listener that writes a row per frame.
struct LogStream {
    std::shared_ptr<LinkStream> stream;
    std::function<StreamCounters()> counters;
};

template <class Stream, class Frame, class... Args>
LogStream makeLogStream(CsvOutput& output, StopFlag& stop, const StreamClock::time_point& started,
                        std::string (*row)(double, const Frame&), Args... args) {
    auto listener = [&output, &stop, &started, row](const Frame& frame,
                                                    StreamClock::time_point at) {
        const double seconds = std::chrono::duration<double>(at - started).count();
        if (!output.write(row(seconds, frame))) stop.request();
    };
    auto stream = std::make_shared<Stream>(args..., StreamTiming{}, listener);
    return {stream, [stream] { return stream->counters(); }};
}

}  // namespace

int logCommand(int argc, char** argv) {
    LogOptions options;
    std::vector<char*> rest;
    const std::string problem = takeLogOptions(argc, argv, rest, options);
    CommandLine line;
    if (const int status = takeCommandLine(kLog, static_cast<int>(rest.size()), rest.data(), line);
        status >= 0)
        return status;
    if (!problem.empty()) return usageError(kLog.name, problem);

    ignoreBrokenPipe();
    StopOnSignals signals;  // before the worker thread starts
    CsvOutput output;
    if (!output.open(options.output)) return kExitCannotUse;
    LinkWorker worker;
    const auto opened = worker
                            .submit([&line](LinkContext& c) {
                                return openControllerLink(line.port, c.link, c.link.stop);
                            })
                            .get();
    if (!opened.value.value_or(false)) return kExitCannotUse;

    const char* kind = options.graph ? "graph" : "live";
    if (!output.write(options.graph ? graphCsvHeader() : liveCsvHeader())) {
        output.finish();
        return kExitCannotUse;
    }
    StreamClock::time_point started;  // set before the first row can be written
    const LogStream log =
        options.graph
            ? makeLogStream<GraphStream>(output, signals.flag, started, &graphCsvRow, false)
            : makeLogStream<LiveStream>(output, signals.flag, started, &liveCsvRow);
    started = StreamClock::now();
    worker.startStream(log.stream);

    const auto deadline = options.seconds
                              ? started + std::chrono::duration_cast<StreamClock::duration>(
                                              std::chrono::duration<double>(*options.seconds))
                              : StreamClock::time_point::max();
    while (!signals.flag.requested() && worker.streaming()) {
        const auto now = StreamClock::now();
        if (now >= deadline) break;
        signals.flag.sleepFor(
            std::min<StreamClock::duration>(std::chrono::milliseconds(100), deadline - now));
    }
    const bool lineLost = !worker.streaming();
    // Sends the stop sequence (nothing when the stream already ended with the line).
    worker.stopStream().get();

    for (const auto& m : worker.takeStreamMessages()) printError(m.text);
    const bool written = output.finish();
    const StreamCounters counts = log.counters();
    std::fprintf(stderr, "%llu %s frames decoded, %llu skipped as corrupted", counts.frames, kind,
                 counts.skippedFrames);
    if (counts.reRequests > 0)
        std::fprintf(stderr, " (%llu re-requests after 2 s without a frame)", counts.reRequests);
    std::fputs(".\n", stderr);
    if (counts.frames == 0 && !lineLost)
        printError("no " + std::string(kind) + " frame came from " + line.port +
                   "; is the controller connected and switched on?");
    if (lineLost) return kExitLineLost;
    if (!written) return kExitCannotUse;
    return kExitOk;
}

}  // namespace cli
