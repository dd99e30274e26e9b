// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/load_from_chip.h"

#include <algorithm>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Asks the controller for its memory over the serial link and turns a complete image into the
// model, settings, solenoid state and log texts a window shows. Loader::run drives one load in a
// fixed order: quit bytes, then per attempt a reopened port, a discarding pause, the request and
// the collection into a fresh DumpParser. The link's lost flag is shared state: a failed reopen
// sets it, and the later steps read it to choose the outcome and to decide whether the line may
// still be used. Decoding is separate from the link: loadedMapFrom works on copies and needs only
// an image that is already complete.
constexpr const char* kWhat = "loading the map from the controller";
constexpr int kLineBaud = 9600;
constexpr int kLineParity = 0;
constexpr int kCollectedGauge = 80;

// Appends `unit` to `head` `times` times; a count of zero or less yields just the head. For
// example, unit "1", 10 times, after head "XY" gives 2 + 10 = 12 bytes.
std::vector<uint8_t> repeated(const std::string& unit, int times, const std::string& head = "") {
    std::vector<uint8_t> out(head.begin(), head.end());
    for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
    return out;
}

// Rounds down to whole milliseconds and turns a negative span into 0, so 19.9 ms gives 19 and a
// moment already past gives 0. Callers that wait or divide by the result raise it to at least 1
// themselves.
int millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    const auto ms = std::chrono::duration_cast<milliseconds>(to - from).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// One load: the steps in order, the gauge, and what went wrong.
class Loader {
public:
    Loader(LinkContext& context, const LoadOptions& options)
        : m_context(context), m_link(context.link), m_options(options) {}

    // Apart from the unconnected case, each path passes through close() and report(), also after a
    // stop or a lost line. An attempt that runs out without a complete image is not an
    // interruption; it just lets the loop go on. With the default timing a silent controller costs
    // at least 200 + 5000 ms per attempt, so about 15.6 s for three.
    LoadResult run() {
        LoadResult result;
        if (!m_link.connected) {
            gauge(0);
            m_context.fail("Not connected to the controller; nothing was loaded.");
            return result;
        }
        result.closingStepsDue = true;
        // A load of its own counts its bytes; inside a send the send's count stands. Its gauge
        // shows the share of the whole operation, as the status bar does.
        if (m_context.expectedLineBytes() == 0)
            m_context.expectLineBytes(m_context.lineBytes() + loadLineBytes(m_options));
        // The unconnected return above comes before this, so closingStepsDue and the line byte
        // count stay untouched there.
        m_context.shareGauges({kLoadGauge});
        bool interrupted = !sendQuitBytes();
        for (int attempt = 0; !interrupted && attempt < m_options.attempts; ++attempt) {
            gauge(0);
            // Opening the port again throws away whatever waited in the driver.
            interrupted = !reopen() || !pauseForRequest() || !sendUnit(dumpRequestBytes());
            if (interrupted) break;
            // A new parser for each attempt: an address is a frame's place in its own stream, so
            // pieces of two replies cannot be joined.
            DumpParser parser;
            interrupted = !collect(parser);
            // Recorded before the interruption check, so an attempt stopped while collecting still
            // appears in the result; one that failed before collecting does not.
            result.attempts.push_back(parser.summary());
            if (interrupted) break;
            gauge(kCollectedGauge);
            if (auto image = parser.image()) {
                result.image = image;
                break;
            }
        }
        // The outcome must be settled before close(), whose own reopening may mark the link lost.
        // report() must follow close(), because it reads m_closingReopenFailed.
        result.end = ending(result, interrupted);
        close();
        report(result);
        return result;
    }

private:
    void gauge(int value) {
        // Repeated values are not passed on. m_gauge starts at -1, outside the gauge's range, so
        // the first gauge(0) does get through.
        if (value == m_gauge) return;
        m_gauge = value;
        m_context.progress(kLoadGauge, value);
    }

    bool sendUnit(const std::vector<uint8_t>& bytes) {
        return sendBytes(m_link, bytes.data(), static_cast<int>(bytes.size()));
    }

    // Q T Q T Q twenty times; a stop is honoured between the groups.
    bool sendQuitBytes() {
        const std::vector<uint8_t> all = loadQuitBytes();
        constexpr int kGroup = 5;
        // Each step sends exactly kGroup bytes, so the total must stay a multiple of 5; otherwise
        // the last step would read past the vector. Here 20 × 5 = 100 bytes go out in 20 sends.
        for (std::size_t i = 0; i < all.size(); i += kGroup) {
            if (!sendBytes(m_link, all.data() + i, kGroup)) return false;
        }
        return true;
    }

    bool reopen() {
        const std::string name = m_link.port.name();
        m_link.port.Close();
        if (m_link.port.Open(name.c_str(), kLineBaud, kLineParity) == kOpenOk) return true;
        // The connected port is gone; the primitives would find the same at the next byte.
        m_link.lost = true;
        m_openFailure = describeOpenFailure(name, m_link.port.lastError());
        return false;
    }

    // Reads and drops what is waiting; true when something was.
    bool discardWaiting() {
        // The count is taken once on entry, which bounds the loop even on a line that never falls
        // silent. Bytes arriving meanwhile are left for the next call.
        bool any = false;
        uint8_t buffer[512];
        int waiting = m_link.port.BytesAvailable();
        while (waiting > 0) {
            const int n = m_link.port.Read(buffer, std::min<int>(waiting, sizeof buffer));
            if (n <= 0) break;
            any = true;
            waiting -= n;
        }
        return any;
    }

    // The pause before the request, spent discarding input; then, if the line still carries
    // something (the rest of an earlier dump, a stream that had not stopped), more of the same
    // until it has been quiet for a moment. False on a stop request.
    bool pauseForRequest() {
        // With the defaults a silent line lets the request go at 200 ms, while a byte dropped at
        // 190 ms moves it to about 230 ms. On a line that never quiets, the limit at 200 + 5000 ms
        // ends the wait and the request is sent anyway.
        const LoadTiming& t = m_options.timing;
        const auto start = Clock::now();
        const auto pauseEnd = start + t.requestPause;
        const auto limit = pauseEnd + t.attemptWindow;
        // Counts the line as quiet from the outset, so with no input the pause alone decides.
        auto lastByte = start - t.quiet;
        for (;;) {
            if (m_context.stopRequested()) return false;
            const auto now = Clock::now();
            if (now >= limit) return true;
            if (now >= pauseEnd && now - lastByte >= t.quiet) return true;
            const auto until =
                std::min({now + t.slice, now >= pauseEnd ? lastByte + t.quiet : pauseEnd, limit});
            // The minimum of 1 ms keeps a remainder rounded down to 0 from turning the loop into a
            // busy spin. lastByte moves only when bytes were really read, not on a bare wake-up.
            if (m_link.port.WaitReadable(std::max(1, millisecondsBetween(now, until))) &&
                discardWaiting()) {
                lastByte = Clock::now();
            }
        }
    }

    // Collects one attempt's reply into `parser`. Ends when every address arrived (or none
    // can complete the dump any more) and the line has been quiet, or when the window is over.
    // False on a stop request.
    bool collect(DumpParser& parser) {
        // True means the attempt ran its course, even with nothing received; whether the dump is
        // usable is for parser.image() to say.
        const LoadTiming& t = m_options.timing;
        const auto start = Clock::now();
        const auto deadline = start + t.attemptWindow;
        auto lastByte = start;
        const int windowMs = std::max(1, millisecondsBetween(start, deadline));
        // Kept at 1 or more because it divides the gauge calculation below, as windowMs does.
        const unsigned expected = std::max(1u, parser.summary().expected);
        uint8_t buffer[512];
        for (;;) {
            if (m_context.stopRequested()) return false;
            const auto now = Clock::now();
            if (now >= deadline) break;
            // Settled does not end the attempt at once: bytes after the last frame can still cast
            // doubt on a complete dump, and a hopeless one may still be streaming. If the last
            // byte came 30 ms ago, the next wait is 10 ms rather than a full 20 ms slice.
            const bool settled = parser.complete() || parser.hopeless();
            if (settled && now - lastByte >= t.quiet) break;
            const auto until =
                std::min({now + t.slice, deadline, settled ? lastByte + t.quiet : deadline});
            if (m_link.port.WaitReadable(std::max(1, millisecondsBetween(now, until)))) {
                int waiting = m_link.port.BytesAvailable();
                while (waiting > 0) {
                    const int n = m_link.port.Read(buffer, std::min<int>(waiting, sizeof buffer));
                    if (n <= 0) break;
                    parser.feed(buffer, static_cast<std::size_t>(n));
                    waiting -= n;
                    lastByte = Clock::now();
                }
            }
            // The gauge follows the data, or the time while none comes.
            const int byData =
                static_cast<int>(parser.summary().framed * kCollectedGauge / expected);
            const int byTime =
                millisecondsBetween(start, Clock::now()) * kCollectedGauge / windowMs;
            // Both shares only grow, so the gauge never falls within an attempt. With half the
            // addresses framed after 1000 of 5000 ms, data gives 40 and time 16, so 40 is shown.
            gauge(std::min(kCollectedGauge, std::max(byData, byTime)));
        }
        // Must run before the caller asks for the summary or image, since judging the leftover
        // bytes can withdraw completeness.
        parser.finish();
        return true;
    }

    LoadEnd ending(const LoadResult& result, bool interrupted) const {
        if (result.image) return LoadEnd::Loaded;
        // Failed sends and stopped waits both arrive as `interrupted`; only the lost flag tells
        // them apart.
        if (interrupted) return m_link.lost ? LoadEnd::LineLost : LoadEnd::Stopped;
        const bool anyByte = std::any_of(result.attempts.begin(), result.attempts.end(),
                                         [](const DumpSummary& s) { return s.rawBytes > 0; });
        return anyByte ? LoadEnd::Incomplete : LoadEnd::NoAnswer;
    }

    // Closing steps on the line: gauge full, the port opened again (so what still arrives of
    // the dump is dropped), live reading restarted if asked, gauge empty.
    void close() {
        gauge(100);
        // A link already lost is not reopened, which also keeps the first failure's text in
        // m_openFailure. If this reopening fails, reopen() sets the lost flag and the live restart
        // below is skipped.
        m_closingReopenFailed = !m_link.lost && !reopen();
        if (m_options.restartLiveStream && !m_link.lost) sendUnit(loadLiveRestartBytes());
        gauge(0);
    }

    void report(const LoadResult& result) {
        if (m_closingReopenFailed) {
            // The load's own outcome stands; the line is lost from here on.
            m_context.messages.showMessage(
                "The port could not be opened again after the load; connect again.\n" +
                    m_openFailure,
                "Message");
        }
        switch (result.end) {
            case LoadEnd::Loaded:
            case LoadEnd::NotConnected:
                return;
            case LoadEnd::NoAnswer:
                m_context.fail("No data received from the controller; nothing was changed.\n" +
                               std::to_string(result.attempts.size()) +
                               " memory read requests on " + m_link.port.name() +
                               " went unanswered. Check that the controller is powered and "
                               "connected, then load again.");
                return;
            case LoadEnd::Incomplete: {
                unsigned best = 0;
                for (const DumpSummary& s : result.attempts) best = std::max(best, s.framed);
                m_context.fail(
                    "Incomplete data received from the controller; nothing was changed.\n"
                    "The best of " +
                    std::to_string(result.attempts.size()) + " attempts brought " +
                    std::to_string(best) + " of the " + std::to_string(kDumpLength) +
                    " memory bytes intact.");
                return;
            }
            case LoadEnd::LineLost: {
                std::string text = interruptionMessage(m_link, kWhat) + " Nothing was changed.";
                // Filled only when a reopening failed; after a failed write it is empty and the
                // message stands alone.
                if (!m_openFailure.empty()) text += "\n" + m_openFailure;
                m_context.fail(text);
                return;
            }
            case LoadEnd::Stopped:
                m_context.messages.showMessage(
                    interruptionMessage(m_link, kWhat) + " Nothing was changed.", "Message");
                return;
        }
    }

    LinkContext& m_context;
    ControllerLink& m_link;
    // A reference, not a copy: the options must outlive the Loader, which holds because it exists
    // only during the call in loadMapFromController.
    const LoadOptions& m_options;
    int m_gauge = -1;
    std::string m_openFailure;
    bool m_closingReopenFailed = false;
};

const std::array<std::string, 5>& errorTexts() {
    // Built on the first call and kept until the program ends, so the references errorCodeText()
    // hands out stay valid.
    static const std::array<std::string, 5> texts = {
        "\nCode: #01, This is indicates that at some stage the torque converter signal was "
        "lost. Ensure signal cable is secured.",
        "\nCode: #02, This is indicates that at some stage the RPM signal was lost. Ensure "
        "signal cable is secured.",
        "\nCode: #03, This is indicates that at some stage the speed signal was lost. Ensure "
        "signal cable is secured.",
        "\nCode: #04, This is indicates that at some stage a shift up was prevented due to RPM "
        "being less than acceptable value on the main page. Ensure value on main page is "
        "correct and that map corresponds with value.",
        "\nCode: #05, This is indicates that at some stage a shift down was prevented due to "
        "RPM being greater than acceptable value on the main page. Ensure value on main page "
        "is correct and that map corresponds with value.",
    };
    return texts;
}

}  // namespace

std::vector<uint8_t> loadQuitBytes() {
    return repeated("QTQTQ", 20);
}

std::vector<uint8_t> dumpRequestBytes() {
    return repeated("1", 10, "XY");
}

std::vector<uint8_t> loadLiveRestartBytes() {
    return repeated("SM", 10, "SM");
}

LoadResult loadMapFromController(LinkContext& context, const LoadOptions& options) {
    return Loader(context, options).run();
}

std::uint64_t loadLineBytes(const LoadOptions& options) {
    // By default 100 + 12 bytes plus three for each dump address; the live restart adds 22.
    std::uint64_t bytes = loadQuitBytes().size() + dumpRequestBytes().size() + 3u * kDumpLength;
    if (options.restartLiveStream) bytes += loadLiveRestartBytes().size();
    return bytes;
}

const std::string& errorCodeText(int code) {
    // Checked before the cast, where code 0 would become a huge index. Codes 1 to 5 map to indices
    // 0 to 4.
    if (code < 1 || code > 5) throw std::out_of_range("no error code #" + std::to_string(code));
    return errorTexts()[static_cast<std::size_t>(code - 1)];
}

std::string errorLogText(const std::array<bool, 5>& codes) {
    std::string text;
    for (int code = 1; code <= 5; ++code) {
        if (codes[static_cast<std::size_t>(code - 1)]) text += errorCodeText(code);
    }
    return text;
}

std::string LoadedMap::problemsMessage() const {
    if (problems.empty()) return "";
    std::string text = "The map was loaded, but the controller holds values the pages cannot show:";
    for (const DecodeProblem& p : problems) text += "\n" + p.message;
    return text;
}

LoadedMap loadedMapFrom(const MemoryImage& image, const TuningModel& model,
                        const ControlSettings& settings, const SolenoidTableState& solenoids) {
    DecodedMemory decoded = decodeMemoryImage(image, model, settings);
    LoadedMap out;
    out.model = std::move(decoded.model);
    out.settings = std::move(decoded.settings);
    out.solenoids = solenoids;
    // A separate copy taken before the call below, so it keeps the decoded table whatever happens
    // there to out.model.solenoids.
    const SolenoidTable loaded = out.model.solenoids;
    loadSolenoidsFromController(out.solenoids, out.model.solenoids, loaded);
    // The closing rule works on the state the load has just filled, so it has to come after it.
    finishControllerLoad(out.solenoids);
    out.errorLog = errorLogText(decoded.errorCodes);
    out.firmwareVersion = decoded.firmwareVersionText();
    out.problems = std::move(decoded.problems);
    return out;
}
