// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/operation_progress.h"

#include <algorithm>
#include <cmath>

void OperationProgress::take(const Progress& progress, int gaugeRange) {
    if (progress.step != m_step) {
        if (m_kind == StepKind::Writes && !m_step.empty()) m_lastWritten = m_step;
        m_step = progress.step;
        m_kind = progress.stepKind;
        if (m_kind == StepKind::Writes) m_wrote = true;
    }
    int percent = 0;
    if (progress.expectedBytes > 0) {
        // Noise or a second attempt can move more than expected: the end shows as 99 %.
        percent = static_cast<int>(
            std::min<std::uint64_t>(99, progress.lineBytes * 100 / progress.expectedBytes));
    } else if (!progress.gauge.empty() && gaugeRange > 0 && progress.value > 0) {
        // The furthest any gauge got; a gauge back at 0 has finished its part.
        percent = std::min(progress.value, gaugeRange) * 100 / gaugeRange;
    }
    m_percent = std::max(m_percent, percent);
}

std::string OperationProgress::text(const std::string& what, double elapsedSeconds) const {
    std::string text = what;
    if (!m_step.empty()) text += ": " + m_step;
    if (m_percent == 0) return text + "...";
    text += (m_step.empty() ? ": " : ", ") + std::to_string(m_percent) + "%";
    if (m_percent >= 5 && m_percent < 100) {
        const long left = std::lround(elapsedSeconds * (100 - m_percent) / m_percent);
        text += ", about " + std::to_string(left) + " s left";
    }
    return text;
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
    if (m_lastWritten.empty()) return cancelled + " during the " + m_step + partly;
    return cancelled + " after the " + m_lastWritten + partly;
}
