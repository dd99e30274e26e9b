// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pick rule shared by every graph: the nearest dot strictly closer than 100 px, measured in
// single precision; of equally near dots the earlier candidate wins.

#include <cstddef>
#include <optional>

#include "model/point.h"

/** Pick radius in pixels; a dot exactly this far away is not picked. */
constexpr float pickRadius = 100.0f;

/** Distance from `dot` to `mouse`, rounded to single precision. */
float pickDistance(Point dot, Point mouse);

/** A picked dot: its line (0 for a single curve) and its index in that line. */
struct PickHit {
    int line = 0;
    int point = 0;
};

/** Keeps the nearest candidate seen so far. Feed candidates in their priority order. */
class NearestDot {
public:
    /** Offers the dot at `dot`; it wins only when strictly nearer than the best so far. */
    void offer(Point dot, Point mouse, int line, int point);
    /** The winner, if any candidate lay within the pick radius. */
    std::optional<PickHit> hit() const { return m_hit; }

private:
    float m_best = pickRadius;
    std::optional<PickHit> m_hit;
};

/** Candidate index range of pickCurvePoint, given as the (first, last) pair of its callers:
 *  (0, 0) all points; (0, -1) all but the last five; (-5, -10) points 0-4, then 10-14; any other
 *  pair points first .. last - 1. Indices outside the curve are never candidates. */
struct CurvePickRange {
    int first = 0;
    int last = 0;
};

/** Whether point `index` of a curve of `count` points is a candidate of `range`. */
bool isPickCandidate(CurvePickRange range, int index, std::size_t count);

/** The pick rule over the candidates of `range` in `curve`: the winning index, if any. */
std::optional<int> pickCurvePoint(Point mouse, const PointList& curve, CurvePickRange range);
