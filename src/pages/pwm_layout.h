// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Puts a PWM channel page into the layout and caption the solenoid table gives it.

#include "model/pwm_channel_layout.h"
#include "model/solenoid_table_rules.h"

class wxWindow;

/** Moves, shows and hides the controls of PWM channel 6..9 as `layout` lists them. `root` is
 *  the channel's page or any window holding it (the "PWM Solenoids" page). */
void applyPwmChannelLayout(wxWindow* root, int channel, PwmLayout layout);

/** The channel page's function caption and layout, as `page` has them. */
void applyPwmPageState(wxWindow* root, int channel, const PwmPageState& page);
