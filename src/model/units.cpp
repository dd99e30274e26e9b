// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/units.h"

std::array<int, 3> speedAxisLabels(int speedOffset, float speedFactor) {
    std::array<int, 3> labels{};
    for (int i = 0; i < 3; ++i) {
        // Offset 0 in mph gives 0, 46 and 93.
        labels[i] = static_cast<int>(static_cast<float>(speedOffset + 75 * i) * speedFactor);
    }
    return labels;
}

std::string temperatureLabel(int celsius, bool imperial) {
    // Integer arithmetic drops the fraction: 1 C gives 33, -1 C gives 31.
    return std::to_string(imperial ? celsius * 9 / 5 + 32 : celsius);
}
