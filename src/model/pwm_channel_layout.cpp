// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/pwm_channel_layout.h"

#include <stdexcept>

namespace {

// Control names are assembled from a table of numbers, one row per channel, and pwmPageLayout
// turns them into a list of show, hide and move entries for one layout. Both layouts list the same
// controls in the same order, and a control that one layout moves gets a position in the other as
// well. Applying either list therefore fully undoes the other, with no memory of the previous
// layout.
std::string text(int number) {
    return "ID_STATICTEXT" + std::to_string(number);
}

std::string panel(int number) {
    return "ID_PANEL" + std::to_string(number);
}

// Ten scale labels named from `first` counting by `step` (channel 9's names count down).
std::vector<std::string> scale(int first, int step) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back(text(first + step * i));
    return names;
}

// The numeric tails of one channel's control names. The rows of kChannels fill these members by
// position, so a member added or moved here shifts every value after it.
struct ChannelNumbers {
    int caption, tpsGraph, dutyGraph, dutyScale, tpsLabels, leftScale, step;
    int dutyCaption, ms1, ms2, max, zero, tpsCaption;
    int lineTps, linePwm;  // 0: the page has none
    int pwmX, pwmY;
};

// Row 0 is channel 6 and row 3 channel 9. A scale is stored as its first number and a step:
// channel 6's duty scale runs from ID_STATICTEXT261 up to 270, channel 9's from 230 down to 221.
const ChannelNumbers kChannels[4] = {
    {5, 29, 30, 261, 60, 251, 1, 118, 117, 119, 138, 137, 116, 386, 387, 288, 424},
    {6, 31, 32, 291, 59, 281, 1, 122, 121, 123, 139, 124, 120, 383, 385, 296, 432},
    {7, 33, 34, 321, 58, 311, 1, 126, 125, 129, 128, 127, 130, 388, 389, 504, 472},
    {8, 27, 28, 230, 57, 205, -1, 220, 218, 219, 232, 231, 217, 0, 0, 0, 0},
};

PwmChannelControls controlsOf(const ChannelNumbers& n) {
    PwmChannelControls c;
    c.caption = text(n.caption);
    c.tpsGraph = panel(n.tpsGraph);
    c.dutyGraph = panel(n.dutyGraph);
    c.dutyScale = scale(n.dutyScale, n.step);
    c.tpsLabels = panel(n.tpsLabels);
    c.leftScale = scale(n.leftScale, n.step);
    c.dutyCaption = text(n.dutyCaption);
    c.msCaptions = {text(n.ms1), text(n.ms2)};
    c.max = text(n.max);
    c.zero = text(n.zero);
    c.tpsCaption = text(n.tpsCaption);
    // With 0 in the table both captions stay empty strings, which is what pwmPageLayout tests
    // before it lists them.
    if (n.lineTps != 0) {
        c.lineTpsCaption = text(n.lineTps);
        c.linePwmCaption = text(n.linePwm);
        c.linePwmHomeX = n.pwmX;
        c.linePwmHomeY = n.pwmY;
    }
    return c;
}

// Page positions of the two layouts.
constexpr int kDutyGraphY = 80;
constexpr int kNormalDutyGraphX = 380;
constexpr int kLineDutyGraphX = 250;
constexpr int kNormalDutyScaleX = 355;
constexpr int kLineDutyScaleX = 230;
// "100" is the one scale label wide enough (25 px) to reach the moved graph from x 230.
constexpr int kLineDutyScale100X = 225;
// The tenth label, "100", ends at 350 - 9 * 30 = 80, level with the top of the duty graph.
constexpr int kDutyScaleBottomY = 350;  // "10"; every next label 30 px higher
constexpr int kTpsLabelsY = 384;
constexpr int kNormalTpsLabelsX = 45;
constexpr int kLineTpsLabelsX = 230;
constexpr int kLinePwmX = 195;
constexpr int kLinePwmY = 176;

}  // namespace

const PwmChannelControls& pwmChannelControls(int channel) {
    // Built once, on the first call, so the returned references stay valid for the rest of the
    // run.
    static const PwmChannelControls all[4] = {controlsOf(kChannels[0]), controlsOf(kChannels[1]),
                                              controlsOf(kChannels[2]), controlsOf(kChannels[3])};
    if (channel < 6 || channel > 9) throw std::out_of_range("PWM channel must be 6 to 9");
    return all[channel - 6];
}

std::vector<PwmControlPlacement> pwmPageLayout(int channel, PwmLayout layout) {
    const PwmChannelControls& c = pwmChannelControls(channel);
    const bool line = layout == PwmLayout::LinePressure;
    std::vector<PwmControlPlacement> out;
    // Entries made by show leave moves false, so their x and y of 0 are not a position.
    auto show = [&](const std::string& name, bool shown) { out.push_back({name, shown}); };
    auto place = [&](const std::string& name, bool shown, int x, int y) {
        out.push_back({name, shown, true, x, y});
    };

    show(c.tpsGraph, !line);
    place(c.dutyGraph, true, line ? kLineDutyGraphX : kNormalDutyGraphX, kDutyGraphY);
    for (size_t i = 0; i < c.dutyScale.size(); ++i) {
        const bool last = i + 1 == c.dutyScale.size();
        // The scale is ordered "10" to "100", so the last index is the wide label that needs its
        // own x in the line-pressure layout.
        const int x = !line ? kNormalDutyScaleX : last ? kLineDutyScale100X : kLineDutyScaleX;
        place(c.dutyScale[i], true, x, kDutyScaleBottomY - 30 * static_cast<int>(i));
    }
    place(c.tpsLabels, true, line ? kLineTpsLabelsX : kNormalTpsLabelsX, kTpsLabelsY);
    if (!c.lineTpsCaption.empty()) {
        show(c.lineTpsCaption, line);
        // Placed even when hidden, so that the normal layout also returns the caption to its home
        // position.
        place(c.linePwmCaption, line, line ? kLinePwmX : c.linePwmHomeX,
              line ? kLinePwmY : c.linePwmHomeY);
    }
    for (const std::string& name : c.leftScale) show(name, !line);
    show(c.dutyCaption, !line);
    for (const std::string& name : c.msCaptions) show(name, !line);
    show(c.max, !line);
    show(c.zero, !line);
    show(c.tpsCaption, !line);
    return out;
}
