// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_streams.h"

#include <algorithm>

namespace {

constexpr int kBitsPerByte = 10;  // 8N1: start bit, eight data bits, stop bit
constexpr int kDefaultBaud = 9600;
// Longest sleep for the rest of a begun frame, whatever the line's speed.
constexpr std::chrono::milliseconds kLongestFrameWait{100};

// How long `bytes` take on a line of `baud`.
std::chrono::microseconds lineTime(int baud, size_t bytes) {
    const long long rate = baud > 0 ? baud : kDefaultBaud;
    return std::chrono::microseconds(static_cast<long long>(bytes) * kBitsPerByte * 1000000 / rate);
}

}  // namespace

FrameReader::FrameReader(const FrameFormat& format, StreamTiming timing)
    : m_parser(format), m_timing(timing), m_lastFrame(StreamClock::now()) {}

void FrameReader::send(LinkContext& context, const StreamBytes& sequence) {
    if (!sendBytes(context.link, sequence.data(), static_cast<int>(sequence.size())) &&
        context.link.lost)
        m_lineFailed = true;
}

void FrameReader::begin(LinkContext& context, const StreamBytes& sequence) {
    m_parser.reset();
    m_rhythm.forget();
    send(context, sequence);
    m_lastFrame = StreamClock::now();
}

int FrameReader::readWaiting(SerialPort& port, const OnFrame& onFrame) {
    uint8_t buffer[256];
    int frames = 0;
    int waiting = port.BytesAvailable();
    while (waiting > 0) {
        const int n = port.Read(buffer, std::min<int>(waiting, sizeof buffer));
        if (n <= 0) break;
        waiting -= n;
        const auto at = StreamClock::now();
        m_parser.feed(buffer, static_cast<size_t>(n), [&](const uint8_t* frame) {
            m_lastFrame = at;
            m_rhythm.frameDecoded();
            ++frames;
            onFrame(frame, at);
        });
    }
    return frames;
}

void FrameReader::finishBegunFrame(LinkContext& context, const OnFrame& onFrame) {
    const size_t wanted = m_parser.bytesWanted();
    if (wanted == 0) return;
    // Let the rest of the frame arrive rather than waking up for every byte of it: one byte
    // more than it lacks, so the frame is whole when the worker wakes, and read it then
    // without asking the line first. A frame takes about 50 ms at 9600 baud, which is also
    // the longest a queued operation waits for the line.
    const int baud = context.link.port.baudRate();
    m_rhythm.frameEndSeen(StreamClock::now() + lineTime(baud, wanted));
    ++m_waits;
    if (context.sleepFor(
            std::min<std::chrono::microseconds>(lineTime(baud, wanted + 1), kLongestFrameWait)))
        readWaiting(context.link.port, onFrame);
}

std::optional<StreamClock::time_point> FrameReader::wholeFrameWake(int baud) const {
    const auto due = m_rhythm.nextFrameWhole();
    if (!due) return std::nullopt;
    // Two byte times late, so a frame a little behind its pace is whole all the same.
    const auto wake = *due + lineTime(baud, 2);
    if (wake - StreamClock::now() > kLongestFrameWait) return std::nullopt;
    return wake;
}

bool FrameReader::step(LinkContext& context, const StreamBytes& reRequest, const OnFrame& onFrame,
                       const char* what) {
    ControllerLink& link = context.link;
    if (!m_lineFailed) {
        if (!link.port.isOpen()) {
            // Nothing can arrive; a closed port must not turn the slices into a spin.
            context.sleepFor(m_timing.wait);
        } else if (const auto wake = wholeFrameWake(link.port.baudRate())) {
            // The pace is known: one wake for the whole frame. Nothing at all where a frame was
            // due means the controller paused, and the next frames are waited for at their
            // first byte again.
            ++m_waits;
            const auto now = StreamClock::now();
            if (*wake <= now || context.sleepFor(*wake - now)) {
                if (readWaiting(link.port, onFrame) == 0 && m_parser.bytesWanted() == 0)
                    m_rhythm.forget();
                finishBegunFrame(context, onFrame);
            }
        } else {
            ++m_waits;
            if (link.port.WaitReadable(static_cast<int>(m_timing.wait.count()))) {
                readWaiting(link.port, onFrame);
                finishBegunFrame(context, onFrame);
            }
        }
        if (StreamClock::now() - m_lastFrame >= m_timing.silence) {
            ++m_reRequests;
            send(context, reRequest);
            m_lastFrame = StreamClock::now();
        }
    }
    if (m_lineFailed) {
        context.messages.showMessage(interruptionMessage(link, what), "Message");
        return false;
    }
    return true;
}

StreamCounters FrameReader::counters() const {
    const FrameParserStats stats = m_parser.stats();
    return {stats.frames, stats.skippedFrames, stats.skippedBytes, m_reRequests, m_waits};
}

LiveStream::LiveStream(StreamTiming timing, Listener everyFrame)
    : FrameStream(kLiveFrameFormat,
                  {startLiveSequence(), stopLiveSequence(), startLiveSequence(), stopLiveSequence(),
                   liveReRequest(), "reading live data"},
                  timing, std::move(everyFrame)) {}

LiveValues LiveStream::decode(const uint8_t* bytes) const {
    LiveFrameBytes frame;
    std::copy_n(bytes, frame.size(), frame.begin());
    return decodeLiveFrame(frame);
}

// The live stream was stopped by the start's prefix; resuming needs no prefix again.
GraphStream::GraphStream(bool liveWasOn, StreamTiming timing, Listener everyFrame)
    : GraphStream(liveWasOn ? GraphStreamStart::AfterLive : GraphStreamStart::Fresh, timing,
                  std::move(everyFrame)) {}

GraphStream::GraphStream(GraphStreamStart start, StreamTiming timing, Listener everyFrame)
    : FrameStream(kGraphFrameFormat,
                  {start == GraphStreamStart::Quiet
                       ? StreamBytes{}
                       : graphStartSequence(start == GraphStreamStart::AfterLive),
                   graphStopSequence(), graphStartSequence(false), graphStopSequence(),
                   graphReRequest(), "reading graph data"},
                  timing, std::move(everyFrame)) {}

const StreamBytes& GraphStream::finishSequence() const {
    static const StreamBytes leave = graphLeaveSequence();
    return m_end == GraphStreamEnd::Leave ? leave : FrameStream::finishSequence();
}
