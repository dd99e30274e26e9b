// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/curve_pick.h"

#include <cmath>
#include <cstdint>

// The subtraction is done on 64-bit integers and the squares on doubles; only the finished root is
// narrowed to float, so candidates are compared in single precision.
float pickDistance(Point dot, Point mouse) {
    // 64-bit so that loaded coordinates of any size cannot overflow the squares.
    const double dx = static_cast<double>(static_cast<std::int64_t>(dot.x) - mouse.x);
    const double dy = static_cast<double>(static_cast<std::int64_t>(dot.y) - mouse.y);
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

void NearestDot::offer(Point dot, Point mouse, int line, int point) {
    const float d = pickDistance(dot, mouse);
    // m_best starts at pickRadius, so this one strict comparison enforces both the radius and the
    // rule that the earlier of two equally near dots wins.
    if (d < m_best) {
        m_best = d;
        m_hit = PickHit{line, point};
    }
}

bool isPickCandidate(CurvePickRange range, int index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) return false;
    const int n = static_cast<int>(count);
    if (range.first == 0 && range.last == 0) return true;
    // With 15 points this admits 0 to 9; a curve of five points or fewer has no candidates.
    if (range.first == 0 && range.last == -1) return index < n - 5;
    // This pair is a marker, not bounds: the general test below would reject every index for it.
    if (range.first == -5 && range.last == -10) {
        return index <= 4 || (index >= 10 && index <= 14);
    }
    return index >= range.first && index < range.last;
}

std::optional<int> pickCurvePoint(Point mouse, const PointList& curve, CurvePickRange range) {
    NearestDot nearest;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        const int index = static_cast<int>(i);
        if (isPickCandidate(range, index, curve.size())) nearest.offer(curve[i], mouse, 0, index);
    }
    if (const auto hit = nearest.hit()) return hit->point;
    return std::nullopt;
}
