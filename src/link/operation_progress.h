// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a running controller operation has got to, from the progress it reports: the step it
// is in, the share done (from the bytes on the line when the operation says how many it
// expects, else from its gauges), the seconds left, and what a cancel leaves in the
// controller. The window's status bar and tcu-cli's progress line read the same texts.

#include <cstdint>
#include <string>

#include "link/link_worker.h"

class OperationProgress {
public:
    /** Takes one report. `gaugeRange` is the range of the gauge it moves (0 when none). */
    void take(const Progress& progress, int gaugeRange = 0);

    /** Share done, 0 to 100; never goes back. */
    int percent() const { return m_percent; }
    const std::string& step() const { return m_step; }

    /** "Send Map To Chip: economy map, 42%, about 12 s left" after `elapsedSeconds`; the time
     *  left once the pace means something. */
    std::string text(const std::string& what, double elapsedSeconds) const;

    /** What a cancel of `what` left: "Send Map To Chip: cancelled after the economy map; the
     *  controller holds a partly written calibration..." or that nothing was written. */
    std::string cancelReport(const std::string& what) const;

private:
    std::string m_step;
    StepKind m_kind = StepKind::Reads;
    std::string m_lastWritten;  ///< the last writing step that finished
    bool m_wrote = false;       ///< a writing step began
    int m_percent = 0;
};
