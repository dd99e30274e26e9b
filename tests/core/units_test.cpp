// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/units.h"

#include <gtest/gtest.h>

namespace {

// Checks the unit conversions behind displayed labels: the three speed marks are offset, offset +
// 75 and offset + 150, each scaled and then cut toward zero, so -20 at about 0.62 gives -12, not
// -13.
TEST(Units, SpeedAxisLabelsTruncateTowardZero) {
    struct {
        int offset;
        float factor;
        std::array<int, 3> labels;
    } cases[] = {
        {0, 1.0f, {0, 75, 150}},
        {0, imperialSpeedFactor, {0, 46, 93}},
        {100, imperialSpeedFactor, {62, 108, 155}},
        {-20, 1.0f, {-20, 55, 130}},
        {-20, imperialSpeedFactor, {-12, 34, 80}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(speedAxisLabels(c.offset, c.factor), c.labels)
            << "offset " << c.offset << " factor " << c.factor;
    }
}

TEST(Units, TemperatureLabels) {
    // Multiples of 20 convert to whole degrees, for example -20 * 9 / 5 + 32 = -4, so rounding
    // plays no part.
    const int celsius[] = {100, 80, 60, 40, 20, 0, -20, -40};
    const char* fahrenheit[] = {"212", "176", "140", "104", "68", "32", "-4", "-40"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(temperatureLabel(celsius[i], true), fahrenheit[i]);
        EXPECT_EQ(temperatureLabel(celsius[i], false), std::to_string(celsius[i]));
    }
}

}  // namespace
