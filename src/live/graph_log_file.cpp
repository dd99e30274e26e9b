// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/graph_log_file.h"

#include "live/live_csv.h"

namespace {

// Builds the text of a saved graph log: rows and gap notes pile up in one string as samples
// arrive, and fileText puts the summary and the column line in front. The totals behind the
// summary are kept beside the rows, so clear has to come before a new log. One channel mask serves
// the column line and the rows, which keeps their columns aligned.
std::string counted(unsigned long long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string graphLogHeader(const GraphChannelMask& channels) {
    std::string line = "x";
    for (int i = 0; i < kGraphChannelCount; ++i)
        if (channels[i]) line += std::string(",") + graphCsvHeading(i);
    return line + ",time_s\n";
}

std::string graphLogFileName(const std::string& stamp) {
    return "graph-log-" + stamp + ".csv";
}

std::string framesMissingText(unsigned long long lostOnLine, unsigned long long notTaken) {
    std::string text;
    if (lostOnLine > 0) text = counted(lostOnLine, "frame", "frames") + " lost on the line";
    if (notTaken > 0) {
        if (!text.empty()) text += ", ";
        text += counted(notTaken, "frame", "frames") +
                " received but not logged (the window fell behind)";
    }
    return text;
}

void GraphLogRecord::clear(const GraphChannelMask& channels) {
    *this = GraphLogRecord{};
    // Set after the assignment above, which puts the mask back to all channels.
    m_channels = channels;
}

std::string GraphLogRecord::addGap(unsigned long long lostOnLine, unsigned long long notTaken) {
    const std::string text = framesMissingText(lostOnLine, notTaken);
    // With nothing missing, neither the rows nor the totals change.
    if (text.empty()) return text;
    m_lostOnLine += lostOnLine;
    m_notTaken += notTaken;
    const std::string note = "# " + text + "\n";
    m_rows += note;
    return note;
}

void GraphLogRecord::addSample(double seconds, int x, const GraphSample& sample) {
    std::string row = graphLogLine(x, graphChannelValues(sample), m_channels);
    // graphLogLine ends in a comma and a line end; taking off the line end alone leaves
    // "0,45,12,2600,2.5," and so on, ready for the time.
    row.pop_back();  // the line end; the time follows the last comma
    m_rows += row + csvSeconds(seconds) + "\n";
    ++m_samples;
    m_lastSeconds = seconds;
}

std::string GraphLogRecord::summary() const {
    // Frames gone missing first: a status bar cuts a long text at its end.
    const std::string samples = counted(m_samples, "sample", "samples");
    const std::string missing = framesMissingText(m_lostOnLine, m_notTaken);
    return missing.empty() ? samples + ", no frame lost" : missing + ", " + samples;
}

// The summary is worked out anew at each call and the record stays unchanged, so logging can go on
// after a save.
std::string GraphLogRecord::fileText(const std::string& savedAt) const {
    return "# tcu-tuner Graph page log, saved " + savedAt + ": " + summary() + "\n" +
           graphLogHeader(m_channels) + m_rows;
}
