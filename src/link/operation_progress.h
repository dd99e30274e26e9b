// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a running controller operation has got to, from the progress it reports and from the
// bytes that have crossed the line: the step on the line, the share done (from the bytes on
// the line when the operation says how many it expects, else from its gauges), the seconds
// left, the gauges that show the share, and what a cancel leaves in the controller. The
// window's status bar and tcu-cli's progress line read the same texts.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "link/link_worker.h"

class OperationProgress {
public:
    /** Takes one report. `gaugeRange` is the range of the gauge it moves (0 when none). */
    void take(const Progress& progress, int gaugeRange = 0);
    /** Takes the bytes on the line since the operation began, between reports. */
    void lineAt(const LineBytes& line);

    /** Share done, 0 to 100; never goes back. */
    int percent() const { return m_percent; }
    /** The step whose bytes are on the line: a step shows once the bytes written before it
     *  have crossed the line. */
    const std::string& step() const { return m_shown; }

    /** "Send Map To Chip: economy map, 42%, about 12 s left" after `elapsedSeconds`; the time
     *  left once the pace means something. */
    std::string text(const std::string& what, double elapsedSeconds) const;
    /** The seconds left at the pace of the first `elapsedSeconds`; -1 while too little is
     *  done to tell, or all is. */
    long secondsLeft(double elapsedSeconds) const;

    /** Gauges that show percent() in place of their own values: those the operation named and
     *  every gauge it reported since. Empty when its gauges show their own values. */
    const std::vector<std::string>& shareGauges() const { return m_shareGauges; }

    /** What a cancel of `what` left: "Send Map To Chip: cancelled after the economy map; the
     *  controller holds a partly written calibration..." or that nothing was written. */
    std::string cancelReport(const std::string& what) const;

private:
    struct Step {
        std::string name;
        std::uint64_t from;  ///< written bytes before it
    };
    void update();
    void addShareGauge(const std::string& gauge);

    // The steps as the operation entered them, for what a cancel left.
    std::string m_step;
    StepKind m_kind = StepKind::Reads;
    std::string m_lastWritten;  ///< the last writing step that finished
    bool m_wrote = false;       ///< a writing step began

    std::deque<Step> m_waiting;  ///< entered, their bytes not on the line yet
    std::string m_shown;
    LineBytes m_line;
    std::uint64_t m_expected = 0;
    int m_gaugePercent = 0;  ///< the furthest fraction a gauge got
    int m_percent = 0;
    bool m_byBytes = false;  ///< the share comes from the bytes
    double m_fraction = 0;   ///< of the bytes, unrounded, for the time left
    std::vector<std::string> m_shareGauges;
};
