// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the calibration into the controller. Each transfer sends its items through the
// programming primitives in the order, with the repetitions and in the programming-mode stretches
// the controller expects, and reports its page gauge through LinkContext::progress. Addresses
// and encodings come from the memory layout and the item table.
//
// Every transfer returns true when it ran to its end. It returns false, and sends nothing more,
// when:
//  - a field cannot be sent (see transfer_checks.h): nothing at all was sent, the problems are in
//    the context's messages and the operation is marked failed;
//  - the line failed: the operation is marked failed with a message that names the transfer,
//    says the controller may hold a partly written calibration and that sending again once the
//    connection is back completes it;
//  - a stop was requested: programming mode is left, the same message is left for the user and
//    the worker reports the operation as stopped.
// While the link is not connected the guarded primitives send nothing and only the gauges move
// (the sport map's frames and the throttle commands still go out on an open port).
//
// Connecting first when not connected is the caller's step, as is rebuilding the solenoid masks
// from the Solenoids page before transferSolenoids or sendAllToController.

#include <string>
#include <vector>

#include "link/link_worker.h"
#include "model/control_settings.h"
#include "model/tuning_model.h"

/** Progress gauges of the pages (range 100 unless noted). */
namespace gauges {
inline constexpr const char* kThrottle = "ID_GAUGE1";    ///< Main Setup, "Calibrate TPS"
inline constexpr const char* kMainSetup = "ID_GAUGE2";   ///< Main Setup transfer and load
inline constexpr const char* kEconomy = "ID_GAUGE3";     ///< Economy Map
inline constexpr const char* kSport = "ID_GAUGE4";       ///< Sport Map
inline constexpr const char* kRpmShift = "ID_GAUGE5";    ///< RPM Shift
inline constexpr const char* kOil = "ID_GAUGE6";         ///< Oil Compensation
inline constexpr const char* kSolenoids = "ID_GAUGE7";   ///< Solenoids
inline constexpr const char* kPwm = "ID_GAUGE8";         ///< PWM Solenoids, all four channels
inline constexpr const char* kSelector1 = "ID_GAUGE9";   ///< Input Setup, range 255
inline constexpr const char* kSelector2 = "ID_GAUGE10";  ///< range 255
inline constexpr const char* kSelector3 = "ID_GAUGE11";  ///< range 255
inline constexpr const char* kSelector4 = "ID_GAUGE12";  ///< range 255
inline constexpr const char* kA650e = "ID_GAUGE13";      ///< A650E
}  // namespace gauges

/** Economy map: all speed bytes (gauge 0, 100, 200, 300 after the lines), then all throttle
 *  bytes the same way, gauge 0. */
bool transferEconomyMap(LinkContext& context, const TuningModel& model);
/** Sport map: as the economy map, each byte as six write frames that go out whenever the port
 *  is open, also while not connected. */
bool transferSportMap(LinkContext& context, const TuningModel& model);
/** RPM shift table: written twice (gauge 20, then 40), gauge 0. Lines without points take no
 *  addresses. */
bool transferRpmMap(LinkContext& context, const TuningModel& model);

/** Main Setup page: settings, ratios, the road-speed constant's digits, A650E box, converter
 *  teeth; leaves programming mode twice. Gauge 10, 50, 100, 0. */
bool transferMainSetup(LinkContext& context, const TuningModel& model,
                       const ControlSettings& settings);
/** Solenoid masks as they stand in `model` (rebuild them from the page first). Only while
 *  connected: gauge 20, 60, 100, 0; nothing at all otherwise. */
bool transferSolenoids(LinkContext& context, const TuningModel& model);
/** A650E page fields. Gauge 50, 45, 80, 0. */
bool transferA650e(LinkContext& context, const ControlSettings& settings);

/** PWM channel 6..9: TPS and duty points, the two lines of the TPS curve, the cubic through the
 *  duty curve, makeDigitalBits. Channel 6 sends three passes. */
bool transferPwmChannel(LinkContext& context, const TuningModel& model, int channel);

/** Oil Compensation "Transfer": calibration and compensation points and their fitted blocks. */
bool transferOilCompensation(LinkContext& context, const TuningModel& model);

/** "Clear Codes": 0 into the five error flags. */
bool clearErrorCodes(LinkContext& context);

/** The page gauges of the transfers Send Map To Chip runs: each shows the share of the whole
 *  send, as the status bar does, so whichever page is visible shows how far it got. */
std::vector<std::string> sendAllGauges();

/** "Send Map To Chip": A650E, Main Setup, Solenoids, economy, sport, PWM 6 to 9, RPM map, then
 *  the oil curves (as the Oil Compensation transfer, but leaving 800-803 to the PWM channels'
 *  sign flags) and the spare curve, each in its own programming-mode stretch, each a named
 *  step. The page gauges of these transfers show the share of the whole operation
 *  (LinkContext::shareGauges); the live read-out gauges are left alone. The fields are checked
 *  before anything is sent; a failure ends the sequence. */
bool sendAllToController(LinkContext& context, const TuningModel& model,
                         const ControlSettings& settings);
