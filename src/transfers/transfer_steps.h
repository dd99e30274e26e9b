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
inline constexpr const char* kOilCompensation = "the oil compensation transfer";
inline constexpr const char* kSpareCurve = "the spare curve transfer";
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

/** Whether the oil step writes compensation points 5 and 6 where the PWM channels keep their
 *  sign flags (800-803). The page's own Transfer writes them; Send Map To Chip leaves there
 *  what its PWM steps wrote. */
enum class SharedOilAddresses { Write, Leave };
bool oilCompensation(LinkContext& context, const std::string& what, const TuningModel& model,
                     SharedOilAddresses shared);
/** The spare curve's five points, in one programming-mode stretch. */
bool spareCurve(LinkContext& context, const std::string& what, const TuningModel& model);

/** With problems: shows them, marks the operation failed (naming `what`) and returns false. */
bool acceptFields(LinkContext& context, const FieldProblems& problems, const std::string& what);

}  // namespace transfer_steps
