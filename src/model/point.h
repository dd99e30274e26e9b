// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Graph data lives in the pixels of the panel that edits it: x to the right, y downwards.

#include <vector>

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
};

using PointList = std::vector<Point>;
using LineSet = std::vector<PointList>;
