// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/operation_progress.h"

#include <algorithm>
#include <cmath>

// Turns progress reports and byte counts into a step name, a percentage and the texts for status
// and cancel. Each new step is queued with the number of bytes written before it; lineAt() then
// lets update() show the queued steps the line has reached and work out the share. The status text
// uses the step shown, while the cancel text uses the step last entered, which can be further on.
void OperationProgress::take(const Progress& progress, int gaugeRange) {
    if (progress.step != m_step) {
        // Must run before the assignments below, while m_step and m_kind still describe the step
        // being left.
        if (m_kind == StepKind::Writes && !m_step.empty()) m_lastWritten = m_step;
        m_step = progress.step;
        m_kind = progress.stepKind;
        if (m_kind == StepKind::Writes) m_wrote = true;
        m_waiting.push_back({progress.step, progress.stepFrom});
    }
    for (const std::string& gauge : progress.shareGauges) addShareGauge(gauge);
    if (!progress.gauge.empty()) {
        // While gauges show the share, every gauge the operation moves shows it.
        if (!m_shareGauges.empty()) addShareGauge(progress.gauge);
        // A range of 0 would divide by zero. A gauge at 30 of 120 gives 25.
        if (gaugeRange > 0 && progress.value > 0) {
            // The furthest any gauge got; a gauge back at 0 has finished its part.
            m_gaugePercent =
                std::max(m_gaugePercent, std::min(progress.value, gaugeRange) * 100 / gaugeRange);
        }
    }
    m_expected = progress.expectedBytes;
    lineAt(progress.line);
}

void OperationProgress::addShareGauge(const std::string& gauge) {
    if (std::find(m_shareGauges.begin(), m_shareGauges.end(), gauge) == m_shareGauges.end())
        m_shareGauges.push_back(gauge);
}

void OperationProgress::lineAt(const LineBytes& line) {
    m_line.sent = std::max(m_line.sent, line.sent);
    m_line.read = std::max(m_line.read, line.read);
    update();
}

void OperationProgress::update() {
    // One call can pass several steps; the last one reached stays shown.
    while (!m_waiting.empty() && m_waiting.front().from <= m_line.sent) {
        m_shown = m_waiting.front().name;
        m_waiting.pop_front();
    }
    if (m_expected == 0) {
        m_percent = std::max(m_percent, m_gaugePercent);
        return;
    }
    // Once the bytes are counted they alone tell; a gauge moved before says nothing of them.
    if (!m_byBytes) m_percent = 0;
    m_byBytes = true;
    // Noise or a second attempt can move more than expected: the end shows as 99 %.
    m_fraction = std::min(0.99, static_cast<double>(m_line.total()) / m_expected);
    // Integer division rounds down: 300 of 1026 bytes give 29.
    m_percent =
        std::max(m_percent,
                 static_cast<int>(std::min<std::uint64_t>(99, m_line.total() * 100 / m_expected)));
}

std::string OperationProgress::text(const std::string& what, double elapsedSeconds) const {
    std::string text = what;
    if (!m_shown.empty()) text += ": " + m_shown;
    if (m_percent == 0) return text + "...";
    text += (m_shown.empty() ? ": " : ", ") + std::to_string(m_percent) + "%";
    const long left = secondsLeft(elapsedSeconds);
    if (left >= 0) text += ", about " + std::to_string(left) + " s left";
    return text;
}

long OperationProgress::secondsLeft(double elapsedSeconds) const {
    if (m_percent < 5 || m_percent >= 100) return -1;
    // When gauges give the share, m_fraction is still 0 and the percentage counts. At least 5 % is
    // done here, so the division is safe from zero: 25 % after 10 s leaves 30 s.
    const double done = std::max(m_fraction, m_percent / 100.0);
    return std::lround(elapsedSeconds * (1 - done) / done);
}

std::string OperationProgress::cancelReport(const std::string& what) const {
    const std::string cancelled = what + ": cancelled";
    if (!m_wrote) return cancelled + "; nothing was written to the controller";
    if (m_kind == StepKind::ReadsBack) {
        return cancelled + " while reading back; everything was written but is not verified";
    }
    const std::string partly =
        "; the controller holds a partly written calibration: send the map again before "
        "driving";
    // Empty here means the first writing step is still the current one.
    if (m_lastWritten.empty()) return cancelled + " during the " + m_step + partly;
    return cancelled + " after the " + m_lastWritten + partly;
}
