// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Display units. Stored and transferred values are always km/h and degrees C; the unit choice
// changes captions, axis labels and read-outs only.

#include <array>
#include <string>

/** km/h to mph, the single-precision value nearest 0.621371. */
constexpr float imperialSpeedFactor = 0.6213709712f;

/** Left, middle and right speed labels of a shift-map page scrolled by `speedOffset` km/h:
 *  offset, offset + 75 and offset + 150, each times `speedFactor`, truncated toward zero. */
std::array<int, 3> speedAxisLabels(int speedOffset, float speedFactor);

/** A temperature label: metric text as it stands, or its Fahrenheit value (C x 9 / 5 + 32). */
std::string temperatureLabel(int celsius, bool imperial);
