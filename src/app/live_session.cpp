// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/live_session.h"

#include <wx/notebook.h>

#include <algorithm>
#include <chrono>

#include "app/link_runner.h"
#include "app/replay_controller.h"
#include "live/live_streams.h"
#include "model/notifier.h"
#include "model/tuning_model.h"
#include "pages/graph_page.h"

LiveSession::LiveSession(LinkRunner& runner, const PageList& pages, GraphPage& graph,
                         wxNotebook* notebook, const TuningModel& model)
    : m_runner(runner), m_pages(pages), m_graph(graph), m_notebook(notebook), m_model(model) {
    for (const auto& page : m_pages) page->onReadStop([this] { onReadStop(); });
}

LiveSession::~LiveSession() = default;

void LiveSession::setReadStopLabels(const wxString& label) {
    for (const auto& page : m_pages) page->setReadStopLabel(label);
}

void LiveSession::onReadStop() {
    LinkWorker& worker = m_runner.worker();
    if (!m_liveReading) {
        // The fields show the vehicle again: a replay gives way.
        if (m_replay) m_replay->stopReplay();
        setReadStopLabels("Stop Reading");
        m_liveReading = true;
        // One stream at a time. The graph stream gives way without its stop sequence (the
        // start-live sequence switches the controller over); graph logging stays on and
        // resumes when live reading stops.
        if (worker.streaming()) worker.stopStream(false);
        if (m_graph.streaming()) m_graph.setStreamAside();
        m_live = std::make_shared<LiveStream>();
        m_liveSequence = 0;
        worker.startStream(m_live);
        keepTicking();
    } else {
        setReadStopLabels("Start Reading");
        m_liveReading = false;
        if (m_live) worker.stopStream();  // the stop-live sequence
        m_live.reset();
        clearLiveData();
        m_graph.resumeStream();
    }
}

bool LiveSession::endStreams() {
    const bool liveWasOn = m_liveReading;
    if (m_runner.worker().streaming()) m_runner.worker().stopStream(false);
    m_live.reset();
    m_liveReading = false;
    setReadStopLabels("Start Reading");
    if (m_graph.streaming() || m_graph.streamAside()) m_graph.streamEnded();
    if (liveWasOn) clearLiveData();
    return liveWasOn;
}

bool LiveSession::takeOverStream() {
    const bool wasOn = m_liveReading;
    if (wasOn) setReadStopLabels("Start Reading");
    m_liveReading = false;
    m_live.reset();
    if (m_runner.worker().streaming()) m_runner.worker().stopStream(false);
    if (wasOn) clearLiveData();
    return wasOn;
}

void LiveSession::startStream(std::shared_ptr<LinkStream> stream) {
    m_runner.worker().startStream(std::move(stream));
    keepTicking();
}

void LiveSession::keepTicking() {
    if (m_ticks || !m_ticking) return;
    m_ticks = true;
    m_ticking(true);
}

void LiveSession::stopStream() {
    m_runner.worker().stopStream();
}

void LiveSession::tick() {
    LinkWorker& worker = m_runner.worker();
    // The port belongs to the running operation. A message box below runs its own event loop,
    // in which further ticks must not start.
    if (worker.busy() || m_inLiveTick) return;
    m_inLiveTick = true;
    for (const auto& message : worker.takeStreamMessages()) {
        m_runner.notifier().showMessage(message.text, message.caption);
    }
    // A stream ends by itself only when its line failed (its message was just shown). Switching
    // streams leaves "not streaming" visible for a moment between the two jobs on the worker,
    // so a stream counts as gone when two ticks in a row find none.
    const bool gone = !worker.streaming() && (m_live || m_graph.streaming());
    if (gone && m_streamGoneLastTick) {
        if (m_liveReading) setReadStopLabels("Start Reading");
        m_liveReading = false;
        if (m_live) clearLiveData();
        m_live.reset();
        if (m_graph.streaming() || m_graph.streamAside()) m_graph.streamEnded();
    }
    m_streamGoneLastTick = gone;
    if (m_live) showLiveFrame();
    m_graph.onTimer();
    if (m_replay) m_replay->tick();
    m_inLiveTick = false;
    // Nothing left to show: the timer stops until a stream or a replay starts.
    const bool needed =
        m_live || m_graph.streaming() || worker.streaming() || (m_replay && m_replay->replaying());
    if (!needed && m_ticks && m_ticking) {
        m_ticks = false;
        m_ticking(false);
    }
}

void LiveSession::showLiveFrame() {
    const auto latest = m_live->latest();
    if (!latest || latest->sequence == m_liveSequence) return;
    // The display runs at its own pace; the indicator pairs blink on every frame decoded.
    for (const auto& passed : m_live->framesAfter(m_liveSequence)) {
        if (passed.sequence < latest->sequence) blinkPast(passed.frame, m_blink);
    }
    m_liveSequence = latest->sequence;
    showLiveValues(latest->frame);
    const double latencyMs =
        std::chrono::duration<double, std::milli>(StreamClock::now() - latest->receivedAt).count();
    ++m_liveDisplayStats.frames;
    m_liveDisplayStats.totalLatencyMs += latencyMs;
    m_liveDisplayStats.maxLatencyMs = std::max(m_liveDisplayStats.maxLatencyMs, latencyMs);
}

void LiveSession::showLiveValues(const LiveValues& values) {
    const LiveReadouts readouts =
        liveReadouts(values, LiveUnits{m_model.speedFactor, m_model.imperialUnits}, m_blink);
    // The page shown gets the read-outs now, the others when they come to the front.
    m_liveReadouts = readouts;
    pageShown(m_notebook->GetSelection());
    // The graphs mark the operating point; each repaints itself when its mark moved.
    for (const auto& page : m_pages) page->showLive(values, readouts);
}

void LiveSession::clearLiveData() {
    m_liveReadouts.reset();
    for (const auto& page : m_pages) {
        page->clearReadouts();
        page->clearLive();
    }
}

void LiveSession::replayChanged(bool replaying) {
    if (replaying) keepTicking();
    for (const auto& page : m_pages) page->showReplaying(replaying);
}

void LiveSession::pageShown(int index) {
    if (m_liveReadouts && index >= 0 && index < static_cast<int>(m_pages.size())) {
        m_pages[index]->showReadouts(*m_liveReadouts);
    }
}
