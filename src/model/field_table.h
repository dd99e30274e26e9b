// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One row per calibration setting: its key, the label and page the user knows it by, the
// control that holds it (none for settings the model holds), the one accessor into TuningModel
// or ControlSettings, its text format and accepted range, its place in the PC map file and the
// controller memory items that hold it. Saving and opening map files, writing and decoding
// controller memory, the checks before a send or a save, tcu-cli show and diff, and every
// message that names a setting walk this table.

#include <string>
#include <vector>

#include "model/control_settings.h"
#include "model/encodings.h"
#include "model/memory_item_id.h"
#include "model/tuning_model.h"

/** The pages that show settings, in notebook order. */
enum class FieldPage {
    MainSetup,
    Solenoids,
    EconomyMap,
    SportMap,
    PwmSolenoids,
    RpmShift,
    A650e,
    InputSetup,
    OilCompensation,
    None,  ///< kept with the map but shown on no page (the spare curve)
};

/** The page's tab text: "Main Setup", "A650E", ...; "" for FieldPage::None. */
const char* pageName(FieldPage page);

/** How a setting is typed, shown and held. */
enum class FieldFormat {
    WholeNumber,  ///< text field holding a whole number
    Decimal,      ///< text field holding a decimal number, kept as whole hundredths
    Choice,       ///< choice; the setting is the selected index into its items
    TickBox,      ///< check box
    GearButtons,  ///< the gear-count radio buttons: a number of the model
    Bits,         ///< ints of the model kept one byte each (solenoid masks, "Make Digital")
    Lines,        ///< lines of graph points (shift maps, RPM map)
    Points,       ///< one list of graph points (PWM, spare and oil curves)
};

/** The values a setting accepts, in whole numbers (WholeNumber, GearButtons) or in hundredths
 *  (Decimal). */
struct FieldRange {
    long long low = 0;
    long long high = 0;
};

/** Where the PC map file keeps a setting; length 0 when the file does not keep it. */
struct FilePlace {
    unsigned offset = 0;
    unsigned length = 0;
    Encoding encoding = Encoding::Plain;
};

/** One calibration setting. Only the accessors of the row's format are set. */
struct FieldRow {
    const char* key;    ///< stable name, e.g. "gearRatio1", "economyMap"
    const char* label;  ///< as its page shows it, e.g. "Gear ratio 1st"
    FieldPage page;
    const char* control;  ///< e.g. "ID_TEXTCTRL11"; nullptr for settings the model holds
    FieldFormat format;
    const char* unit;  ///< e.g. "rpm"; "" when the value has none
    FieldRange range;  ///< WholeNumber, Decimal, GearButtons

    std::string& (*text)(ControlSettings&) = nullptr;            ///< WholeNumber, Decimal
    int& (*index)(ControlSettings&) = nullptr;                   ///< Choice
    const std::vector<std::string>& (*choiceItems)() = nullptr;  ///< Choice
    bool& (*tick)(ControlSettings&) = nullptr;                   ///< TickBox
    bool TuningModel::*mirror = nullptr;  ///< model flag that follows the box after a load
    int& (*modelInt)(TuningModel&, int n) = nullptr;  ///< GearButtons, Bits: the n-th int
    LineSet TuningModel::*lines = nullptr;            ///< Lines
    PointList TuningModel::*points = nullptr;         ///< Points

    FilePlace file;
    /** The memory items that hold the setting, in point order where a list is split. */
    std::vector<MemoryItemId> memory;

    bool inFile() const { return file.length > 0; }
    /** Whether a page control holds the setting (and ControlSettings carries it). */
    bool inControl() const { return control != nullptr; }

    // Reading through the shared accessors; they only hand out references.
    const std::string& textIn(const ControlSettings& s) const;
    int indexIn(const ControlSettings& s) const;
    bool tickIn(const ControlSettings& s) const;
    int modelIntIn(const TuningModel& m, int n) const;
};

/** Every setting, page by page in the order the pages show them. */
const std::vector<FieldRow>& fieldTable();

/** The row of a key, or nullptr. */
const FieldRow* fieldByKey(const std::string& key);
/** The row of the setting a control holds, or nullptr (controls that hold no setting). */
const FieldRow* fieldByControl(const std::string& control);
/** The rows of one page in the order it shows them. */
std::vector<const FieldRow*> fieldsOnPage(FieldPage page);
/** The row whose setting a memory item holds, or nullptr (computed and read-only items). */
const FieldRow* fieldHoldingItem(MemoryItemId id);
/** The rows the PC map file keeps, in file order. */
std::vector<const FieldRow*> fieldsInFileOrder();
/** The ratio of gear 1..8. */
const FieldRow& gearRatioField(int gear);

/** "Gear ratio 1st on Main Setup"; the label alone for a setting on no page. */
std::string fieldDisplayName(const FieldRow& row);
/** The same with the label quoted, for messages: "\"Gear up when RPM >\" on Main Setup". */
std::string fieldQuotedName(const FieldRow& row);
/** The accepted range as a message shows it: "0 to 65279", "0 to 652.79", "2.55 to 5.10". */
std::string fieldRangeText(const FieldRow& row);
/** Whether a value (whole number, or hundredths for Decimal) lies in the row's range. */
bool fieldAccepts(const FieldRow& row, long long value);

/** Whether two settings structs hold the same value for a setting held in a control (true for
 *  settings the model holds). */
bool sameSetting(const FieldRow& row, const ControlSettings& a, const ControlSettings& b);
/** Copies a setting held in a control from one settings struct into another. */
void copySetting(const FieldRow& row, const ControlSettings& from, ControlSettings& to);

/** A setting held in a control as its control shows it: the text of a text field, the selected
 *  item of a choice ("" when none is selected), "1" or "0" for a check box. "" for settings the
 *  model holds. */
std::string fieldText(const FieldRow& row, const ControlSettings& settings);
/** Puts a control's text into the settings: a text field takes any text, a choice the index of
 *  the item with that text, a check box "1" or "0". False, with nothing changed, for any other
 *  text or for settings the model holds. */
bool setFieldText(const FieldRow& row, ControlSettings& settings, const std::string& text);
