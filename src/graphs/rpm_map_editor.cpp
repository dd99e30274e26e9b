// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/rpm_map_editor.h"

#include <cctype>
#include <climits>

#include "graphs/curve_pick.h"

// Turns presses and drags on the RPM map into changes of m_model.rpmMap, and places the live dot
// from read-out text. press() stores a line and a dot index in m_state, and motion() checks both
// against the map again before it moves that dot.
int leadingRpm(const std::string& text) {
    long long value = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        value = value * 10 + (c - '0');
        // Tested after each digit, so value itself cannot overflow however long the text is.
        if (value > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(value);
}

Point rpmLiveDot(const std::string& liveRpmText, int liveTps) {
    // "2500" with a throttle of 40 gives (125, 180).
    return Point{leadingRpm(liveRpmText) / rpmPerPixel, graphHeight - 3 * liveTps};
}

bool RpmMapEditor::press(Point mouse) {
    if (!takePick()) return false;
    NearestDot nearest;
    const LineSet& map = m_model.rpmMap;
    for (std::size_t line = 0; line < map.size(); ++line) {
        for (std::size_t p = 0; p < map[line].size(); ++p) {
            nearest.offer(map[line][p], mouse, static_cast<int>(line), static_cast<int>(p));
        }
    }
    const auto hit = nearest.hit();
    if (!hit) return false;
    m_state.selectedLine = hit->line;
    m_state.selectedPoint = hit->point;
    return true;
}

RpmDragResult RpmMapEditor::motion(Point mouse, bool leftButtonHeld) {
    RpmDragResult result;
    if (!leftButtonHeld) return result;
    result.refresh = true;
    const int X = mouse.x;
    const int Y = mouse.y;
    // Outside the panel the dot stays put, but refresh is already set.
    if (X < 0 || X > rpmDragMaxX || Y < 0 || Y > graphHeight) return result;

    const int line = m_state.selectedLine;
    const int j = m_state.selectedPoint;
    if (line < 0 || line >= static_cast<int>(m_model.rpmMap.size())) return result;
    PointList& P = m_model.rpmMap[line];
    const int n = static_cast<int>(P.size());
    if (n < 2 || j < 0 || j >= n) return result;

    if (j > 0 && j < n - 1) {
        // Confined between the neighbours, which never move.
        int x = X;
        if (X > P[j + 1].x) {
            // With neighbours at x 100 and 200, a pointer at 250 gives 200. The left neighbour
            // wins only if the two are stored in reverse order.
            x = X < P[j - 1].x ? P[j - 1].x : P[j + 1].x;
        } else if (X < P[j - 1].x) {
            x = P[j - 1].x;
        }
        int y = Y;
        // y falls along a line, so the previous dot is the lower bound on screen and the next one
        // the upper.
        if (Y > P[j - 1].y) {
            y = P[j - 1].y;
        } else if (Y < P[j + 1].y) {
            y = P[j + 1].y;
        }
        P[j] = Point{x, y};
        result.moved = true;
    } else if (j == 0) {
        // The first dot slides along the bottom edge, and only while the pointer is below and left
        // of its neighbour.
        if (Y > P[1].y && X < P[1].x) {
            P[0] = Point{X, graphHeight};
            result.moved = true;
        }
    } else if (Y < P[n - 2].y && X > P[n - 2].x) {
        // The last dot slides along the top edge in the same way.
        P[n - 1] = Point{X, 0};
        result.moved = true;
    }

    if (result.moved) {
        result.readouts = true;
        result.rpm = X * rpmPerPixel;
        result.tps = (graphHeight - Y) / 3;
    }
    return result;
}
