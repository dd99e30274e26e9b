// SPDX-License-Identifier: GPL-3.0-or-later
// Stream frames as CSV rows: the header names every column with its unit, and the rows carry
// the decoded values in km/h and degrees C.

#include "live/live_csv.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveCsv, LiveHeaderAndRow) {
    EXPECT_EQ(liveCsvHeader(),
              "time_s,speed_kmh,tps_pct,gear,gear_lever,driving_mode,overdrive,low_range,rpm,tc,"
              "selector1_raw,selector2_raw,selector3_raw,selector4_raw,oil_temp_c,oil_sensor_raw,"
              "oil_sensor_v,line_comp_pct,converter_comp_pct,accumulator_comp_pct\n");
    // Starts from zeros, so the bytes not listed, such as 16, 21 and 23, count as 0.
    LiveFrameBytes frame{};
    const std::pair<size_t, uint8_t> bytes[] = {
        {0, 0x0A}, {1, 'S'},  {2, 255},   {3, 12},   {4, 'D'}, {5, 0x50}, {7, ','},
        {8, '"'},  {9, 0x0C}, {10, 0x1E}, {11, 150}, {12, 40}, {13, 210}, {14, 90},
        {17, 60},  {18, 1},   {19, 44},   {20, 1},   {22, 50}, {24, 20},  {25, 1},
        {29, 128}, {30, '4'}, {31, 'E'},  {32, 0x0A}};
    for (const auto& [offset, value] : bytes) frame[offset] = value;
    // High bytes weigh 255, not 256: rpm is 12 x 255 + 30 = 3090 and line compensation (1 x 255 +
    // 44) / 100 = 2.99, negative by its sign byte 1. The comma and the quote are quoted as CSV
    // needs, the quote also being doubled.
    EXPECT_EQ(
        liveCsvRow(1.25, decodeLiveFrame(frame)),
        "1.250,250,12,P,D,\",\",\"\"\"\",4,3090,60,150,40,210,90,-20,128,2.5098,-2.99,0.5,0\n");
}

TEST(LiveCsv, GraphHeaderAndRow) {
    EXPECT_EQ(graphCsvHeader(),
              "time_s,speed_kmh,tps_pct,rpm,ratio,ch1_pct,ch2_pct,ch3_pct,ch4_pct,ch5_pct,ch6_pct,"
              "ch7_pct,ch8_pct\n");
    GraphSample d{};
    d[0] = 45;
    d[1] = 12;
    d[2] = 10;
    d[4] = 50;
    d[15] = 250;
    d[7] = 100;
    d[11] = 75;
    // The time is rounded to three decimals, rpm is 10 x 255 + 50 = 2600, and bytes 7 and 11 land
    // in ch1 and ch8.
    EXPECT_EQ(graphCsvRow(0.0504, d), "0.050,45,12,2600,2.5,100,0,0,0,0,0,0,75\n");
}

}  // namespace
