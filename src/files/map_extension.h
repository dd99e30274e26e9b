// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The extension block of a PC map file. The classic 621 bytes have no room for some settings the
// controller holds (the CH9 column of the solenoid table, the converter teeth, the A650E slopes,
// the overdrive gear, the momentary signal). They follow the classic bytes in a tagged block that
// readers of the classic layout never look at:
//
//   "TCUX"  version (1 byte)  length of the entries (2 bytes, little-endian)
//   entries: key length (1 byte), key (ASCII, the field table's key), value length (1 byte), value
//   CRC-32 of everything before it (4 bytes, little-endian)
//
// A value is the setting as its control shows it (text of a text field, item of a choice, "1" or
// "0" for a tick box), or for settings the model holds, each int as 4 bytes little-endian. A
// reader skips the keys it does not know, so later versions can add settings.
//
// A PWM, spare or oil curve whose dots lie between the steps the classic bytes keep (a drag,
// the default duty curves) is kept as drawn as well, under "<key>.pixels": the fits sent to the
// controller are worked out from the dots as drawn, so a map saved and opened again sends the
// same bytes. Opening takes those dots only where they give the classic bytes the file holds.

#include <cstdint>
#include <string>
#include <vector>

#include "model/control_settings.h"
#include "model/field_table.h"
#include "model/tuning_model.h"

constexpr uint8_t kMapExtensionVersion = 1;

/** The settings the block keeps: every setting Send Map To Chip writes that the classic layout
 *  does not hold, in field-table order. */
std::vector<const FieldRow*> extensionFields();

/** The block for `model` and `settings`. */
std::vector<uint8_t> encodeMapExtension(const TuningModel& model, const ControlSettings& settings);

/** What the bytes after the classic 621 hold. */
struct MapExtension {
    enum class State { Absent, Valid, Invalid };
    State state = State::Absent;
    std::string problem;  ///< Invalid: what is wrong ("its checksum does not match")
    /** Valid: the settings restored, and those the block did not name. */
    std::vector<const FieldRow*> restored;
    std::vector<const FieldRow*> missing;
};

/** Reads the block in `tail` (the bytes after the classic 621) into `model` and `settings`.
 *  Nothing changes unless the whole block is valid; unknown keys are skipped. */
MapExtension decodeMapExtension(const std::vector<uint8_t>& tail, TuningModel& model,
                                ControlSettings& settings);

/** CRC-32 (IEEE 802.3, as zip and PNG use it). */
uint32_t crc32Of(const uint8_t* bytes, std::size_t count);
