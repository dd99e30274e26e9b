// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The live and graph streams as the link worker runs them. Each slice waits for input with
// WaitReadable (never a busy loop), or, once the controller's pace is known, sleeps until the
// next frame is whole; it feeds what arrived to the frame parser and hands every decoded frame
// to a mailbox, from which the window's timer takes the newest one. Two seconds
// without a frame send the stream's re-request; the slices go on meanwhile, so nothing waits.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "link/link_worker.h"
#include "live/frame_parser.h"
#include "live/frame_rhythm.h"
#include "live/graph_log.h"
#include "live/live_frame.h"
#include "live/stream_sequences.h"

using StreamClock = std::chrono::steady_clock;

/** How a stream waits. */
struct StreamTiming {
    /** Without a frame for this long the re-request is sent (and again after as long). */
    std::chrono::milliseconds silence{2000};
    /** Longest wait for input in one slice, so queued operations get the line soon. */
    std::chrono::milliseconds wait{30};
};

/** The newest frame of a stream. */
template <class Frame>
struct LatestFrame {
    Frame frame{};
    /** 1 for the first frame, one more for each frame after it. */
    unsigned long long sequence = 0;
    /** When the read that completed the frame returned. */
    StreamClock::time_point receivedAt{};
};

/** What a stream has done so far. */
struct StreamCounters {
    unsigned long long frames = 0;         ///< frames decoded
    unsigned long long skippedFrames = 0;  ///< frames skipped as cut or corrupted (estimate)
    unsigned long long skippedBytes = 0;   ///< bytes that belonged to no frame
    unsigned long long reRequests = 0;     ///< re-requests sent after silence
    unsigned long long waits = 0;          ///< times the worker slept or waited for the line
};

/** Frames a mailbox keeps for framesAfter(): some 50 s of the graph stream's 20 a second, so
 *  a window held up by a message box still logs every frame. */
constexpr size_t kMailboxBacklog = 1024;

/** The newest frames and the counters, handed from the worker to any other thread. */
template <class Frame>
class FrameMailbox {
public:
    void publish(const Frame& frame, StreamClock::time_point receivedAt) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_latest = LatestFrame<Frame>{frame, ++m_sequence, receivedAt};
        m_recent.push_back(*m_latest);
        if (m_recent.size() > kMailboxBacklog) m_recent.pop_front();
    }
    /** The newest frame, or nothing before the first. */
    std::optional<LatestFrame<Frame>> latest() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latest;
    }
    /** The frames kept whose sequence is above `sequence`, oldest first. A first sequence more
     *  than one above `sequence` means frames fell out of the backlog before they were taken. */
    std::vector<LatestFrame<Frame>> framesAfter(unsigned long long sequence) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LatestFrame<Frame>> frames;
        for (const LatestFrame<Frame>& f : m_recent)
            if (f.sequence > sequence) frames.push_back(f);
        return frames;
    }
    void setCounters(const StreamCounters& counters) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_counters = counters;
    }
    StreamCounters counters() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_counters;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<LatestFrame<Frame>> m_latest;
    std::deque<LatestFrame<Frame>> m_recent;
    unsigned long long m_sequence = 0;
    StreamCounters m_counters;
};

/** The reading loop both streams share; runs on the worker thread only. */
class FrameReader {
public:
    using OnFrame = std::function<void(const uint8_t* frame, StreamClock::time_point at)>;

    FrameReader(const FrameFormat& format, StreamTiming timing);

    /** Sends `sequence` (a start or resume), forgets a frame begun and restarts the silence
     *  clock. A failed line ends the stream at the next step. */
    void begin(LinkContext& context, const StreamBytes& sequence);
    /** Sends `sequence` (a pause or the stop); a failed line ends the stream at the next step. */
    void send(LinkContext& context, const StreamBytes& sequence);
    /** One slice: waits up to the timing's wait for input, decodes what came (`onFrame` for each
     *  frame) and sends `reRequest` after the silence. False, with a message for the user, once
     *  the line is lost. */
    bool step(LinkContext& context, const StreamBytes& reRequest, const OnFrame& onFrame,
              const char* what);
    StreamCounters counters() const;

private:
    /** Reads and decodes what the line holds; the number of frames decoded. */
    int readWaiting(SerialPort& port, const OnFrame& onFrame);
    /** Sleeps until a frame begun is whole and reads it, unless stopped meanwhile. */
    void finishBegunFrame(LinkContext& context, const OnFrame& onFrame);
    /** When to wake for the next frame whole, if the pace is known and it is due soon;
     *  otherwise the slice waits for its first byte. */
    std::optional<StreamClock::time_point> wholeFrameWake(int baud) const;

    FrameParser m_parser;
    FrameRhythm m_rhythm;
    StreamTiming m_timing;
    StreamClock::time_point m_lastFrame{};
    unsigned long long m_reRequests = 0;
    unsigned long long m_waits = 0;
    bool m_lineFailed = false;
};

/** The bytes a stream sends to the controller. */
struct StreamScript {
    StreamBytes start;      ///< when the stream starts
    StreamBytes pause;      ///< before a queued operation
    StreamBytes resume;     ///< after it
    StreamBytes finish;     ///< when the stream is stopped
    StreamBytes reRequest;  ///< after the silence
    const char* what;       ///< for the message of a lost line: "reading live data"
};

/** A stream of one kind of frame, decoded into `Frame` and handed to the mailbox. */
template <class Frame>
class FrameStream : public LinkStream {
public:
    /** Called on the worker thread for every frame decoded (the CLI logs each one). */
    using Listener = std::function<void(const Frame&, StreamClock::time_point)>;

    /** The newest frame; any thread. */
    std::optional<LatestFrame<Frame>> latest() const { return m_mailbox.latest(); }
    /** Every frame kept after `sequence`, oldest first; any thread. */
    std::vector<LatestFrame<Frame>> framesAfter(unsigned long long sequence) const {
        return m_mailbox.framesAfter(sequence);
    }
    /** Frames decoded and skipped, re-requests sent; any thread. */
    StreamCounters counters() const { return m_mailbox.counters(); }

    void start(LinkContext& context) override { m_reader.begin(context, m_script.start); }
    bool step(LinkContext& context) override {
        const bool keepGoing = m_reader.step(
            context, m_script.reRequest,
            [this](const uint8_t* bytes, StreamClock::time_point at) {
                const Frame frame = decode(bytes);
                m_mailbox.publish(frame, at);
                if (m_everyFrame) m_everyFrame(frame, at);
            },
            m_script.what);
        m_mailbox.setCounters(m_reader.counters());
        return keepGoing;
    }
    void pause(LinkContext& context) override { m_reader.send(context, m_script.pause); }
    void resume(LinkContext& context) override { m_reader.begin(context, m_script.resume); }
    void finish(LinkContext& context) override { m_reader.send(context, finishSequence()); }

protected:
    FrameStream(const FrameFormat& format, StreamScript script, StreamTiming timing,
                Listener everyFrame)
        : m_reader(format, timing),
          m_script(std::move(script)),
          m_everyFrame(std::move(everyFrame)) {}

    /** Decodes a whole frame of the stream's format. */
    virtual Frame decode(const uint8_t* frame) const = 0;
    virtual const StreamBytes& finishSequence() const { return m_script.finish; }

private:
    FrameReader m_reader;
    StreamScript m_script;
    FrameMailbox<Frame> m_mailbox;
    Listener m_everyFrame;
};

/**
 * The live stream ("Read/Stop"): start-live sequence at the start and on resume, stop-live
 * sequence on pause and finish, "S M, ! x 10" after two seconds without a frame.
 */
class LiveStream : public FrameStream<LiveValues> {
public:
    explicit LiveStream(StreamTiming timing = {}, Listener everyFrame = {});

protected:
    LiveValues decode(const uint8_t* frame) const override;
};

/** How the graph stream is ended: its Stop button, or leaving the Graph page. */
enum class GraphStreamEnd {
    Stop,   ///< graph stop sequence, (Q T X) x 5
    Leave,  ///< graph leave sequence, Q T Q T L T L T L T
};

/**
 * The graph stream (Graph page Start/Stop), publishing the data bytes of each frame: graph
 * start sequence at the start (with the c Y Q T Q prefix when the live stream was on),
 * G P G P (L X X) x 5 on resume, the graph stop sequence on pause, the stop or leave sequence
 * on finish, "G P, ! x 10" after two seconds without a frame.
 *
 * To switch from the live stream to this one with the exact bytes, end the live stream without
 * its finish (`LinkWorker::stopStream(false)`) and start this one with `liveWasOn`: the prefix
 * stops the live stream.
 */
/** How a graph stream begins. */
enum class GraphStreamStart {
    Fresh,      ///< the graph start sequence
    AfterLive,  ///< the graph start sequence with the prefix that stops the live stream
    /** Nothing: live reading that had taken the line from graph logging just ended with its
     *  own stop sequence; after 2 s without a frame the re-request brings the graph data. */
    Quiet,
};

class GraphStream : public FrameStream<GraphSample> {
public:
    explicit GraphStream(bool liveWasOn, StreamTiming timing = {}, Listener everyFrame = {});
    explicit GraphStream(GraphStreamStart start, StreamTiming timing = {},
                         Listener everyFrame = {});

    /** Chooses the bytes finish() sends; any thread, before LinkWorker::stopStream. */
    void endWith(GraphStreamEnd end) { m_end = end; }

protected:
    GraphSample decode(const uint8_t* frame) const override { return graphSampleOf(frame); }
    const StreamBytes& finishSequence() const override;

private:
    std::atomic<GraphStreamEnd> m_end{GraphStreamEnd::Stop};
};
