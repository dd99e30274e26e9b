// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Decoded stream frames as comma-separated rows for spreadsheets and log viewers: a header
// naming each quantity with its unit, then one row per frame with its time in seconds.
// Values are in km/h and degrees C whatever the window's unit choice.

#include <string>

#include "live/graph_log.h"
#include "live/live_frame.h"

/** "time_s,speed_kmh,tps_pct,gear,..." with a line end. */
std::string liveCsvHeader();
/** The values of one live frame received `seconds` after the log began, with a line end. */
std::string liveCsvRow(double seconds, const LiveValues& values);

/** "time_s,speed_kmh,tps_pct,rpm,ratio,ch1_pct,...,ch8_pct" with a line end. */
std::string graphCsvHeader();
/** The twelve channels of one graph frame, the ratio as a decimal, with a line end. */
std::string graphCsvRow(double seconds, const GraphSample& sample);

/** Heading of graph channel `channel` (0 .. 11): "speed_kmh", "tps_pct", "rpm", "ratio",
 *  "ch1_pct" .. "ch8_pct". */
const char* graphCsvHeading(int channel);
/** Seconds as a time field: three decimals, "12.300". */
std::string csvSeconds(double seconds);

/** A CSV field: as it stands, or quoted (quotes doubled) when it holds a comma, quote or line
 *  end. */
std::string csvField(const std::string& text);
