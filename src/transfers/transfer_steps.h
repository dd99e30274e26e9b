// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfers without their field checks, each under the name its messages use, so that Send
// Map To Chip can chain them under its own name. The public transfers check the fields first.

#include <string>

#include "link/link_worker.h"
#include "model/control_settings.h"
#include "model/tuning_model.h"
#include "transfers/transfer_checks.h"

namespace transfer_steps {

/** Names of the transfers in messages. */
inline constexpr const char* kEconomyMap = "the economy map transfer";
inline constexpr const char* kSportMap = "the sport map transfer";
inline constexpr const char* kRpmMap = "the RPM shift map transfer";
inline constexpr const char* kMainSetup = "the Main Setup transfer";
inline constexpr const char* kSolenoids = "the Solenoids transfer";
inline constexpr const char* kA650e = "the A650E transfer";
/** "the channel 6 PWM transfer" */
std::string pwmChannelName(int channel);

bool economyMap(LinkContext& context, const std::string& what, const TuningModel& model);
bool sportMap(LinkContext& context, const std::string& what, const TuningModel& model);
bool rpmMap(LinkContext& context, const std::string& what, const TuningModel& model);
bool mainSetup(LinkContext& context, const std::string& what, const TuningModel& model,
               const ControlSettings& settings);
bool solenoids(LinkContext& context, const std::string& what, const TuningModel& model);
bool a650e(LinkContext& context, const std::string& what, const ControlSettings& settings);
bool pwmChannel(LinkContext& context, const std::string& what, const TuningModel& model,
                int channel);

/** With problems: shows them, marks the operation failed (naming `what`) and returns false. */
bool acceptFields(LinkContext& context, const FieldProblems& problems, const std::string& what);

}  // namespace transfer_steps
