// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rule by which each memory item's bytes are formed and read back, and the transfer that
// writes it; which setting it holds, and that setting's accessor, come from the field table.
// Writing the controller (memoryWritesFor) and decoding a memory dump (decodeMemoryImage) both
// walk this one table.
//
// Covered: every item that holds a field of the model or of the page settings, the constant
// 200 at 1019, and the read-only error flags and firmware version. Not covered, because their
// bytes are computed by their transfers: the fitted PWM, oil and compensation values, the
// selector calibrations, the road-speed constant digits (852-854) and pulsesPerRevolution
// (855).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/memory_layout.h"
#include "model/control_settings.h"
#include "model/field_table.h"
#include "model/tuning_model.h"

class Notifier;

/** How an item's bytes relate to its field. */
enum class FieldRule {
    ShiftMap,         ///< every point of a shift map, speed byte then throttle byte
    RpmMap,           ///< both RPM lines, three bytes a point
    CurvePoints,      ///< consecutive points of a PWM or spare curve
    OilPoints,        ///< consecutive points of an oil curve
    GearCount,        ///< gearCount as it is; a byte outside 3..8 is read back and reported
    ModelBytes,       ///< ints of the model, one byte each (masks, makeDigitalBits)
    RpmText,          ///< whole number in a text field; base-255 pair formed in single precision
    DecimalText,      ///< decimal number in a text field; hundredths pair
    Choice,           ///< selection index + the item's bias; read back only inside the items
    TickNonZero,      ///< check box: 1 ticked, 0 not; any non-zero byte ticks
    TickExactlyOne,   ///< check box: 1 ticked, 0 not; only a 1 ticks
    A650eText,        ///< an A650E field, converted by its item's encoding
    Constant,         ///< a fixed value
    ErrorFlags,       ///< read only: a byte of 100 means the code is set
    FirmwareVersion,  ///< read only: major, minor
};

/** The transfer that writes an item (None: the tool never writes it). */
enum class ItemWriter {
    None,
    EconomyMap,
    SportMap,
    RpmMap,
    MainSetup,
    Solenoids,
    PwmChannels,
    A650e,
    OilCompensation,
    InputSetup,
    SpareCurve,  ///< Send Map To Chip's last step; no page has a transfer of its own
};

/** One row: a memory item, the rule of its bytes and the setting it holds. The setting and
 *  its accessor come from the field table. */
struct ItemField {
    MemoryItemId item;
    FieldRule rule;
    ItemWriter writer;
    /** The setting the item holds; nullptr for Constant, ErrorFlags and FirmwareVersion. */
    const FieldRow* field = nullptr;
    int firstPoint = 0;  ///< CurvePoints, OilPoints: the first point of the setting it holds
    int constant = 0;    ///< Constant
};

/** Every row, in memory-layout order. */
const std::vector<ItemField>& itemFields();
/** The row of an item, or nullptr for the items left to their transfers. */
const ItemField* itemField(MemoryItemId id);

/** One byte for writeByteAt: `value` is the int handed over, its low 8 bits go on the wire. */
struct MemoryWrite {
    unsigned address;
    int value;
    bool operator==(const MemoryWrite& o) const { return address == o.address && value == o.value; }
};

/** The bytes of one item in address order; empty for items without a row or without a writer.
 *  Text fields are read through checkFieldText: a text that is not one plain number tells
 *  `notifier` why and gives 0. Points missing from a shorter list are skipped; extra points have no
 *  address and are not written. */
std::vector<MemoryWrite> itemWrites(MemoryItemId id, const TuningModel& model,
                                    const ControlSettings& settings, Notifier& notifier);
/** The writes of every item the tool writes, item by item in memory-layout order. Order and
 *  repetition on the wire are the transfers' business. */
std::vector<MemoryWrite> memoryWritesFor(const TuningModel& model, const ControlSettings& settings,
                                         Notifier& notifier);
/** The same for the items of one transfer. */
std::vector<MemoryWrite> memoryWritesFor(const TuningModel& model, const ControlSettings& settings,
                                         Notifier& notifier, ItemWriter writer);

/** Controller memory, addresses 0 to 1025. */
using MemoryImage = std::array<uint8_t, kControllerMemorySize>;
/** The first 1026 bytes of a dump's payload; nullopt when the payload is shorter. */
std::optional<MemoryImage> memoryImageFrom(const std::vector<uint8_t>& payload);
/** Stores the low 8 bits of each write, as the controller does. */
void applyWrites(MemoryImage& image, const std::vector<MemoryWrite>& writes);

/** A byte that could not be read back as it stands. */
struct DecodeProblem {
    MemoryItemId item;
    const FieldRow* field;  ///< the setting the byte belongs to
    unsigned address;
    int byte;
    std::string message;
};

/** What a memory image holds. */
struct DecodedMemory {
    TuningModel model;
    ControlSettings settings;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    std::array<bool, 5> errorCodes{};  ///< codes #01 to #05
    std::vector<DecodeProblem> problems;

    /** "Version 1.6" */
    std::string firmwareVersionText() const;
};

/** Decodes every read-back item into a copy of `model` and `settings`; what the image does not
 *  hold (spare items, the reference oil curve, items not read back) keeps its value there.
 *  Point lists keep their shape and grow where they are too short to take the stored points.
 *  A choice index outside its choice's items is reported and leaves the setting unchanged;
 *  gearCount takes any byte, and one outside 3..8 is reported as well. tyreSettingsChanged is
 *  set. */
DecodedMemory decodeMemoryImage(const MemoryImage& image, const TuningModel& model,
                                const ControlSettings& settings);
/** The same, starting from the default calibration and settings. */
DecodedMemory decodeMemoryImage(const MemoryImage& image);

/** What the user knows the memory at `address` as: the settings of the items there by label
 *  and page ("Final Drive Ratio on Main Setup"), else the items' names; "unused" for none. */
std::string describeAddress(unsigned address);
