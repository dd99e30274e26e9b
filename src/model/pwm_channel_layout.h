// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two layouts of a PWM channel page as data: which controls each one shows, hides or moves,
// and where. The wx page walks the list and applies it; nothing here knows about windows.

#include <string>
#include <vector>

/** Normal: TPS graph and duty graph side by side. LinePressure: the duty graph alone, read as
 *  PWM duty over throttle position. */
enum class PwmLayout { Normal, LinePressure };

/** One control of a PWM channel page in a layout. */
struct PwmControlPlacement {
    std::string name;    ///< the control's window name, e.g. "ID_PANEL30"
    bool shown = true;   ///< Show() or Hide()
    bool moves = false;  ///< whether the control is moved to (x, y) of its page
    int x = 0;
    int y = 0;
    bool operator==(const PwmControlPlacement& o) const {
        return name == o.name && shown == o.shown && moves == o.moves && x == o.x && y == o.y;
    }
};

/** The controls of one PWM channel page that its layouts touch. */
struct PwmChannelControls {
    std::string caption;                  ///< function caption at (280, 12)
    std::string tpsGraph;                 ///< left graph
    std::string dutyGraph;                ///< right graph
    std::vector<std::string> dutyScale;   ///< "10" .. "100"
    std::string tpsLabels;                ///< panel of the TPS labels under the graphs
    std::vector<std::string> leftScale;   ///< "200" .. "2000"
    std::string dutyCaption;              ///< "Duty\ncycle"
    std::vector<std::string> msCaptions;  ///< the two "mS"
    std::string max;                      ///< "Max"
    std::string zero;                     ///< "0" of the duty graph
    std::string tpsCaption;               ///< "TPS" under the TPS graph
    std::string lineTpsCaption;  ///< "TPS" shown by the line-pressure layout; empty on channel 9
    std::string linePwmCaption;  ///< "PWM" shown by the line-pressure layout; empty on channel 9
    int linePwmHomeX = 0;        ///< where "PWM" stands while hidden
    int linePwmHomeY = 0;
};

/** Controls of PWM channel 6..9; throws std::out_of_range for another channel. */
const PwmChannelControls& pwmChannelControls(int channel);

/** Every control a layout touches on the page of PWM channel 6..9, in a fixed order. The normal
 *  layout puts the page back exactly as it is built. In the line-pressure layout "100" stands at
 *  x 225, not 230: 25 px wide, it would otherwise reach 5 px into the duty graph at x 250. */
std::vector<PwmControlPlacement> pwmPageLayout(int channel, PwmLayout layout);
