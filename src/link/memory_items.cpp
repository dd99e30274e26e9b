// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/memory_items.h"

#include <algorithm>
#include <stdexcept>

#include "model/notifier.h"
#include "model/numeric_fields.h"

namespace {

using Id = MemoryItemId;
using R = FieldRule;
using W = ItemWriter;

// Makes a row from its three fixed parts only. `field` stays null and `firstPoint` 0 until
// buildTable fills them in from the field table.
ItemField row(Id id, R rule, W writer) {
    return ItemField{id, rule, writer};
}
// A row whose byte comes from the table itself: appendWrites puts `value` at the item's address
// without looking at the model or the settings.
ItemField constant(Id id, W writer, int value) {
    ItemField f = row(id, R::Constant, writer);
    f.constant = value;
    return f;
}

// clang-format off
const ItemField kRows[] = {
    row(Id::EconomyMap,           R::ShiftMap,       W::EconomyMap),
    row(Id::SportMap,             R::ShiftMap,       W::SportMap),
    row(Id::GearCount,            R::GearCount,      W::MainSetup),
    row(Id::MaxRpmAfterGearDown,  R::RpmText,        W::MainSetup),
    row(Id::MinRpmAfterGearUp,    R::RpmText,        W::MainSetup),
    row(Id::GearDownRpm,          R::RpmText,        W::MainSetup),
    row(Id::GearUpRpm,            R::RpmText,        W::MainSetup),
    row(Id::EnginePulsesChoice,   R::Choice,         W::MainSetup),
    row(Id::TorqueLockup,         R::TickNonZero,    W::MainSetup),
    row(Id::TyreWidthChoice,      R::Choice,         W::MainSetup),
    row(Id::RimSizeChoice,        R::Choice,         W::MainSetup),
    row(Id::AspectRatioChoice,    R::Choice,         W::MainSetup),
    row(Id::FinalDriveRatio,      R::DecimalText,    W::MainSetup),
    row(Id::RoadPulsesChoice,     R::Choice,         W::MainSetup),
    row(Id::GearRatio1,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio2,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio3,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio4,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio5,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio6,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio7,           R::DecimalText,    W::MainSetup),
    row(Id::GearRatio8,           R::DecimalText,    W::MainSetup),
    row(Id::SolenoidMasks,        R::ModelBytes,     W::Solenoids),
    row(Id::SpareCurve,           R::CurvePoints,    W::SpareCurve),
    row(Id::Ch6TpsLow,            R::CurvePoints,    W::PwmChannels),
    row(Id::Ch6Duty,              R::CurvePoints,    W::PwmChannels),
    row(Id::Ch7TpsLow,            R::CurvePoints,    W::PwmChannels),
    row(Id::Ch7Duty,              R::CurvePoints,    W::PwmChannels),
    row(Id::Ch8TpsLow,            R::CurvePoints,    W::PwmChannels),
    row(Id::Ch8Duty,              R::CurvePoints,    W::PwmChannels),
    row(Id::Ch9TpsLow,            R::CurvePoints,    W::PwmChannels),
    row(Id::Ch9Duty,              R::CurvePoints,    W::PwmChannels),
    row(Id::RpmMap,               R::RpmMap,         W::RpmMap),
    row(Id::MakeDigitalBits,      R::ModelBytes,     W::PwmChannels),
    row(Id::TransferCaseRatio,    R::DecimalText,    W::MainSetup),
    row(Id::Channel9Masks,        R::ModelBytes,     W::Solenoids),
    row(Id::A650eEnabled,         R::TickExactlyOne, W::MainSetup),
    row(Id::Ch6TpsHigh,           R::CurvePoints,    W::PwmChannels),
    row(Id::Ch7TpsHigh,           R::CurvePoints,    W::PwmChannels),
    row(Id::Ch8TpsHigh,           R::CurvePoints,    W::PwmChannels),
    row(Id::Ch9TpsHigh,           R::CurvePoints,    W::PwmChannels),
    row(Id::ConverterTeethChoice, R::Choice,         W::MainSetup),
    row(Id::OilCompensationLine,        R::OilPoints, W::OilCompensation),
    row(Id::OilCompensationAccumulator, R::OilPoints, W::OilCompensation),
    row(Id::EnginePulsesPerRev,   R::Choice,         W::MainSetup),
    row(Id::A650eLowTps21Pwm0,        R::A650eText,  W::A650e),
    row(Id::A650eLowTps21Accumulator, R::A650eText,  W::A650e),
    row(Id::A650eLowTps32Pwm0,        R::A650eText,  W::A650e),
    row(Id::A650eLowTps32Accumulator, R::A650eText,  W::A650e),
    row(Id::A650eSlope21,         R::A650eText,      W::A650e),
    row(Id::A650e12Pwm0,          R::A650eText,      W::A650e),
    row(Id::A650e12Pwm100,        R::A650eText,      W::A650e),
    row(Id::OilCalibration,           R::OilPoints,  W::OilCompensation),
    row(Id::OilCompensationConverter, R::OilPoints,  W::OilCompensation),
    row(Id::A650eSlope12,         R::A650eText,      W::A650e),
    row(Id::A650eSlope32,         R::A650eText,      W::A650e),
    row(Id::ErrorFlags,           R::ErrorFlags,     W::None),
    row(Id::A650e12Accumulator,   R::A650eText,      W::A650e),
    row(Id::A650e23Pwm0,          R::A650eText,      W::A650e),
    row(Id::A650e23Pwm100,        R::A650eText,      W::A650e),
    row(Id::A650e23Accumulator,   R::A650eText,      W::A650e),
    row(Id::A650e21Pwm0,          R::A650eText,      W::A650e),
    row(Id::A650e21Pwm100,        R::A650eText,      W::A650e),
    row(Id::A650e21Accumulator,   R::A650eText,      W::A650e),
    row(Id::A650e32Pwm0,          R::A650eText,      W::A650e),
    row(Id::A650e32Pwm100,        R::A650eText,      W::A650e),
    row(Id::A650e32Accumulator,   R::A650eText,      W::A650e),
    row(Id::OverdriveMaxGear,     R::Choice,         W::InputSetup),
    row(Id::MomentarySignal,      R::TickExactlyOne, W::InputSetup),
    row(Id::A650eRatio12,         R::A650eText,      W::A650e),
    constant(Id::MainSetupMarker, W::MainSetup, kMainSetupMarkerValue),
    row(Id::A650eRatio21,         R::A650eText,      W::A650e),
    row(Id::A650eRatio32,         R::A650eText,      W::A650e),
    row(Id::A650eRatio32Again,    R::A650eText,      W::A650e),
    row(Id::A650eRatio23,         R::A650eText,      W::A650e),
    row(Id::FirmwareVersion,      R::FirmwareVersion, W::None),
};
// clang-format on

// Each row takes the setting its item holds from the field table. A point list split over
// several items is listed there in point order, so an item's first point follows from the
// items before it.
std::vector<ItemField> buildTable() {
    // Works on a copy, since kRows is const and holds neither the settings nor the first points.
    std::vector<ItemField> rows(std::begin(kRows), std::end(kRows));
    for (ItemField& f : rows) {
        // A row without a setting keeps a null `field`; the rules that go through `f.field` must
        // therefore never be given to such an item.
        f.field = fieldHoldingItem(f.item);
        if (!f.field) continue;
        // Adds up the points of the items listed before this one, at two bytes a point. If a
        // setting lists Ch6TpsLow (4 bytes) and then Ch6TpsHigh, the second starts at point 2. The
        // sum is made for other rules as well, but only CurvePoints and OilPoints use it.
        for (MemoryItemId id : f.field->memory) {
            if (id == f.item) break;
            f.firstPoint += static_cast<int>(memoryItem(id).length / 2);
        }
    }
    return rows;
}

// Index from item id to row, so that itemField needs no search. It keeps pointers into the vector
// of itemFields(), which stays valid because that vector is static and handed out as const.
const std::array<const ItemField*, kMemoryItemCount>& rowsById() {
    static const std::array<const ItemField*, kMemoryItemCount> byId = [] {
        // The empty braces set each entry to nullptr, which is what an item without a row keeps.
        std::array<const ItemField*, kMemoryItemCount> a{};
        for (const ItemField& f : itemFields()) a[static_cast<std::size_t>(f.item)] = &f;
        return a;
    }();
    return byId;
}

// A typed field's value once the strict check passed; a refused text tells `notifier` why and
// reads as 0. The transfers refuse such fields before anything is written.
template <typename Number>
Number checkedValue(const FieldRow& row, const std::string& text, Notifier& notifier,
                    Number (*parse)(const std::string&, Notifier&)) {
    // The check comes before the parser, so `parse` sees only text that checkFieldText has
    // accepted. The row's format also picks the title of the message: "ERROR" for whole numbers,
    // "Message" for the rest.
    if (const auto problem = checkFieldText(row, text)) {
        notifier.showMessage(*problem,
                             row.format == FieldFormat::WholeNumber ? "ERROR" : "Message");
        return 0;
    }
    return parse(text, notifier);
}
int checkedInt(const FieldRow& row, const std::string& text, Notifier& notifier) {
    return checkedValue<int>(row, text, notifier, parseCheckedInt);
}
float checkedFloat(const FieldRow& row, const std::string& text, Notifier& notifier) {
    return checkedValue<float>(row, text, notifier, parseCheckedFloat);
}

// Shape of the stored point lists: points per line of a shift map or the RPM map.
int storedLinePoints(R rule, int line) {
    // Anything but ShiftMap is taken as the RPM map, so call this for those two rules only. A
    // shift-map line outside the map throws from shiftMapLinePoints.
    return rule == R::ShiftMap ? shiftMapLinePoints(line) : kRpmMapLinePoints;
}
int storedLineCount(R rule) {
    return rule == R::ShiftMap ? kShiftMapLineCount : kRpmMapLineCount;
}
unsigned storedPointAddress(R rule, Id id, int line, int point) {
    if (rule == R::RpmMap) return rpmPointAddress(line, point);
    const int map = id == Id::EconomyMap ? kEconomyMapIndex : kSportMapIndex;
    return shiftMapPointAddress(map, shiftMapPointNumber(line, point));
}

// Appends the writes of one item to the caller's list. It keeps references to both the item and
// the list, so it must not outlive either. Values go in as whole ints; they are cut to a byte only
// later, by applyWrites for an image.
class Writer {
public:
    Writer(const MemoryItem& item, std::vector<MemoryWrite>& out) : m_item(item), m_out(out) {}
    void put(unsigned address, int value) { m_out.push_back({address, value}); }
    void put(int value) { put(m_item.address, value); }
    // The high part goes to the lower address. decodeItem hands the two bytes to the pair decoders
    // in this same order, so both sides have to change together.
    void pair(const BytePair& p) {
        put(m_item.address, p.high);
        put(m_item.address + 1, p.low);
    }

private:
    const MemoryItem& m_item;
    std::vector<MemoryWrite>& m_out;
};

// Here the rule alone does not settle the bytes: the item's encoding in the memory layout chooses
// between the whole-number and the decimal parser, and then the conversion. A refused text goes
// through the same conversion as the number 0, so the item still gets its writes.
void writeA650e(const MemoryItem& it, const FieldRow& row, const std::string& text,
                Notifier& notifier, Writer& w) {
    switch (it.encoding) {
        case Encoding::Plain:
            w.put(checkedInt(row, text, notifier));
            break;
        // The one encoding here that fills two bytes; A650eSlope21 uses it, at 884 and 885.
        case Encoding::Base255Pair:
            w.pair(encodeBase255Pair(checkedInt(row, text, notifier)));
            break;
        case Encoding::IntegerDiv10:
            w.put(encodeIntegerDiv10(checkedInt(row, text, notifier)));
            break;
        case Encoding::Ratio100:
            w.put(encodeA650eRatio(checkedFloat(row, text, notifier)));
            break;
        case Encoding::Ratio100Minus255:
            w.put(encodeA650eRatioMinus255(checkedFloat(row, text, notifier)));
            break;
        default:
            // Reached when an A650eText row names an item whose layout encoding has no case above.
            // That is a mismatch between the two tables and not a user error, hence logic_error.
            throw std::logic_error(std::string(it.name) + ": no A650E encoding");
    }
}

// Turns one setting into the writes of its item, added to the end of `out` in address order.
// Nothing already in `out` is touched, so callers can collect several items in one list. Except
// for Constant, ErrorFlags and FirmwareVersion, the rules need a non-null `f.field`.
void appendWrites(const ItemField& f, const TuningModel& model, const ControlSettings& settings,
                  Notifier& notifier, std::vector<MemoryWrite>& out) {
    const MemoryItem& it = memoryItem(f.item);
    Writer w(it, out);
    switch (f.rule) {
        case R::ShiftMap:
        case R::RpmMap: {
            const LineSet& map = model.*f.field->lines;
            // The smaller of the stored and the present count is used, here for lines and below
            // for points. A short list leaves its missing points unwritten, and surplus entries
            // never reach the address functions, which would throw for them.
            const int lineCount = std::min<int>(storedLineCount(f.rule), map.size());
            for (int line = 0; line < lineCount; ++line) {
                const PointList& pts = map[line];
                const int n = std::min<int>(storedLinePoints(f.rule, line), pts.size());
                for (int p = 0; p < n; ++p) {
                    const unsigned a = storedPointAddress(f.rule, f.item, line, p);
                    // The two maps differ in point size: a shift-map point takes two bytes, an
                    // RPM-map point three.
                    if (f.rule == R::ShiftMap) {
                        w.put(a, encodeSpeed(pts[p].x));
                        w.put(a + 1, encodeThrottle(pts[p].y));
                    } else {
                        const auto b = encodeRpmPoint(pts[p]);
                        for (unsigned k = 0; k < 3; ++k) w.put(a + k, b[k]);
                    }
                }
            }
            break;
        }
        case R::CurvePoints:
        case R::OilPoints: {
            const PointList& pts = model.*f.field->points;
            // Two bytes a point, so a 10-byte item holds 5 points and a 4-byte item 2.
            const int count = static_cast<int>(it.length / 2);
            // `k` counts within the item and `firstPoint + k` within the setting. For an item that
            // starts at point 2, k = 1 takes point 3 of the list but writes to offset 2 of the
            // item. The loop ends early when the list runs out.
            for (int k = 0; k < count && f.firstPoint + k < static_cast<int>(pts.size()); ++k) {
                const Point& p = pts[f.firstPoint + k];
                const auto b = f.rule == R::CurvePoints ? encodePwmPoint(p) : encodeOilPoint(p);
                w.put(it.address + 2 * k, b[0]);
                w.put(it.address + 2 * k + 1, b[1]);
            }
            break;
        }
        case R::GearCount:
        case R::ModelBytes:
            // One model int per byte. GearCount shares the loop because its item is one byte long,
            // so only k = 0 occurs.
            for (unsigned k = 0; k < it.length; ++k)
                w.put(it.address + k, f.field->modelIntIn(model, static_cast<int>(k)));
            break;
        case R::RpmText:
            // Text the check refuses comes back as 0, and the pair for 0 is still put in the list.
            w.pair(
                encodeBase255PairSingle(checkedInt(*f.field, f.field->textIn(settings), notifier)));
            break;
        case R::DecimalText:
            w.pair(
                encodeHundredthsPair(checkedFloat(*f.field, f.field->textIn(settings), notifier)));
            break;
        case R::Choice:
            // The bias moves the selection to the number that is stored: OverdriveMaxGear has bias
            // 2, so selection 0 is written as 2. Items without a bias store the selection itself.
            w.put(f.field->indexIn(settings) + it.bias);
            break;
        // Both tick rules write the same bytes; they differ only in how decodeItem reads a byte
        // other than 0 and 1.
        case R::TickNonZero:
        case R::TickExactlyOne:
            w.put(f.field->tickIn(settings) ? 1 : 0);
            break;
        case R::A650eText:
            writeA650e(it, *f.field, f.field->textIn(settings), notifier, w);
            break;
        case R::Constant:
            w.put(f.constant);
            break;
        // Read-only items. Their rows carry the writer None, which the callers filter out before
        // they get here.
        case R::ErrorFlags:
        case R::FirmwareVersion:
            break;
    }
}

// Grows a point list so that points first .. first + count - 1 exist; never shrinks it.
void ensurePoints(PointList& pts, int first, int count) {
    // Points that the resize adds hold a value-initialized Point until a decoded item overwrites
    // them. That includes points before `first`, if their own item has not been decoded yet.
    if (static_cast<int>(pts.size()) < first + count) pts.resize(first + count);
}

// The reverse of appendWrites: reads the bytes of one item from `image` and stores the setting in
// `out`. A byte that does not fit is added to `out.problems` and decoding goes on. Call it only
// for items marked readBack, since some encodings that can be written have no decoder here.
void decodeItem(const ItemField& f, const MemoryImage& image, DecodedMemory& out) {
    const MemoryItem& it = memoryItem(f.item);
    // `k` counts from the item's first address and has to stay below its length. The array access
    // has no bounds check; the last item, at 1024 with two bytes, ends exactly at the image's
    // 1026.
    const auto byte = [&](unsigned k) { return image[it.address + k]; };
    const auto report = [&](unsigned k, std::string message) {
        out.problems.push_back({f.item, f.field, it.address + k, byte(k), std::move(message)});
    };
    switch (f.rule) {
        case R::ShiftMap:
        case R::RpmMap: {
            LineSet& map = out.model.*f.field->lines;
            const int lineCount = storedLineCount(f.rule);
            // Only grows the set. Lines beyond the stored ones, which the controller has no room
            // for, stay as the caller passed them.
            if (static_cast<int>(map.size()) < lineCount) map.resize(lineCount);
            for (int line = 0; line < lineCount; ++line) {
                const int n = storedLinePoints(f.rule, line);
                ensurePoints(map[line], 0, n);
                for (int p = 0; p < n; ++p) {
                    const unsigned a = storedPointAddress(f.rule, f.item, line, p);
                    // Uses the same address function and byte order as appendWrites: speed then
                    // throttle for a shift map, three bytes in sequence for the RPM map.
                    map[line][p] = f.rule == R::ShiftMap
                                       ? Point{decodeSpeed(image[a]), decodeThrottle(image[a + 1])}
                                       : decodeRpmPoint(image[a], image[a + 1], image[a + 2]);
                }
            }
            break;
        }
        case R::CurvePoints:
        case R::OilPoints: {
            PointList& pts = out.model.*f.field->points;
            const int count = static_cast<int>(it.length / 2);
            // Counted from the item's own first point: an item with firstPoint 2 and 2 points
            // needs a list of at least 4. Points owned by other items of the same setting are left
            // alone.
            ensurePoints(pts, f.firstPoint, count);
            for (int k = 0; k < count; ++k) {
                const uint8_t b0 = byte(2 * k), b1 = byte(2 * k + 1);
                pts[f.firstPoint + k] =
                    f.rule == R::CurvePoints ? decodePwmPoint(b0, b1) : decodeOilPoint(b0, b1);
            }
            break;
        }
        case R::GearCount:
            // Stored before it is checked, so the model shows what the controller really holds
            // even when the byte is then reported as a problem.
            f.field->modelInt(out.model, 0) = byte(0);
            if (!fieldAccepts(*f.field, byte(0))) {
                // A fresh controller holds 0: said plainly rather than as a count of gears.
                report(0, fieldQuotedName(*f.field) +
                              (byte(0) == 0
                                   ? " is not set on the controller"
                                   : " is " + std::to_string(byte(0)) + " on the controller") +
                              " (byte " + std::to_string(byte(0)) + " at address " +
                              std::to_string(it.address) +
                              "); no gear-count button from 3 to 8 matches.");
            }
            break;
        case R::ModelBytes:
            // No check here: each byte value from 0 to 255 goes into the model as it is.
            for (unsigned k = 0; k < it.length; ++k) f.field->modelInt(out.model, k) = byte(k);
            break;
        case R::RpmText:
            // The text is made anew from the number, so spacing or leading zeros the user once
            // typed do not survive a write and a read.
            f.field->text(out.settings) = formatInt(decodeBase255Pair(byte(0), byte(1)));
            break;
        case R::DecimalText:
            f.field->text(out.settings) = formatFloat(decodeHundredthsPair(byte(0), byte(1)));
            break;
        case R::Choice: {
            // Undoes the bias in int arithmetic, so the result can be negative. For
            // ConverterTeethChoice, with bias 10, byte 13 gives index 3 and byte 0 gives -10.
            const int index = byte(0) - it.bias;
            const int size = static_cast<int>(f.field->choiceItems().size());
            // Only an index the choice really has is stored; otherwise the selection stays as
            // passed in and the byte is reported.
            if (index >= 0 && index < size) {
                f.field->index(out.settings) = index;
            } else if (byte(0) == 0 && index < 0) {
                // Erased memory of a fresh controller, below the first entry.
                report(0, fieldQuotedName(*f.field) +
                              " is not set on the controller (byte 0 at address " +
                              std::to_string(it.address) + "); kept as shown.");
            } else {
                report(0, fieldQuotedName(*f.field) + " has no entry " + std::to_string(index) +
                              " (byte " + std::to_string(byte(0)) + " at address " +
                              std::to_string(it.address) + "); it keeps its selection.");
            }
            break;
        }
        case R::TickNonZero:
        case R::TickExactlyOne: {
            // A byte of 2 ticks a TickNonZero box such as TorqueLockup, but leaves a
            // TickExactlyOne box such as A650eEnabled clear.
            const bool ticked = f.rule == R::TickNonZero ? byte(0) != 0 : byte(0) == 1;
            f.field->tick(out.settings) = ticked;
            // Some check boxes also have a flag in the model. Both are set from the same byte, so
            // that page and model agree after a read.
            if (f.field->mirror) out.model.*f.field->mirror = ticked;
            break;
        }
        case R::A650eText: {
            std::string& text = f.field->text(out.settings);
            switch (it.encoding) {
                case Encoding::Plain:
                    // Plain bytes go through formatFloat although they are written from
                    // whole-number text.
                    text = formatFloat(byte(0));
                    break;
                case Encoding::Ratio100:
                    text = formatFloat(decodeA650eRatio(byte(0)));
                    break;
                case Encoding::Ratio100Minus255:
                    text = formatFloat(decodeA650eRatioMinus255(byte(0)));
                    break;
                // Base255Pair and IntegerDiv10 end here. The slopes that use them are not marked
                // readBack, so decodeMemoryImage does not send them. Marking one as read back
                // needs a decoder case first.
                default:
                    throw std::logic_error(std::string(it.name) + " is not read back");
            }
            break;
        }
        // Nothing to restore, as the value lives in the table and not in a setting.
        case R::Constant:
            break;
        case R::ErrorFlags:
            // Entry k belongs to code k + 1: the byte at 996 sets entry 2, code #03. The item's
            // length of 5 must not exceed the size of `errorCodes`, as the index is unchecked.
            for (unsigned k = 0; k < it.length; ++k) out.errorCodes[k] = byte(k) == kErrorFlagSet;
            break;
        case R::FirmwareVersion:
            out.firmwareMajor = byte(0);
            out.firmwareMinor = byte(1);
            break;
    }
}

}  // namespace

// Built at the first call and kept for the whole run. rowsById points into this vector, so it must
// not be changed or rebuilt afterwards.
const std::vector<ItemField>& itemFields() {
    static const std::vector<ItemField> table = buildTable();
    return table;
}

// Two kinds of absence: an id outside the enum throws, while a valid id without a row gives
// nullptr, which callers have to test for.
const ItemField* itemField(MemoryItemId id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= kMemoryItemCount) throw std::out_of_range("no memory item with this id");
    return rowsById()[index];
}

std::vector<MemoryWrite> itemWrites(MemoryItemId id, const TuningModel& model,
                                    const ControlSettings& settings, Notifier& notifier) {
    std::vector<MemoryWrite> out;
    const ItemField* f = itemField(id);
    // An item without a row and a read-only one both end as an empty list, so a caller cannot tell
    // them apart by the result.
    if (f && f->writer != W::None) appendWrites(*f, model, settings, notifier, out);
    return out;
}

// Each refused text raises its own message on the way, so one call can notify several times. The
// list is still returned, with 0 in those places.
std::vector<MemoryWrite> memoryWritesFor(const TuningModel& model, const ControlSettings& settings,
                                         Notifier& notifier) {
    std::vector<MemoryWrite> out;
    for (const ItemField& f : itemFields()) {
        if (f.writer != W::None) appendWrites(f, model, settings, notifier, out);
    }
    return out;
}

std::vector<MemoryWrite> memoryWritesFor(const TuningModel& model, const ControlSettings& settings,
                                         Notifier& notifier, ItemWriter writer) {
    std::vector<MemoryWrite> out;
    // Without this exit, None would match the rows of the read-only items.
    if (writer == W::None) return out;
    for (const ItemField& f : itemFields()) {
        if (f.writer == writer) appendWrites(f, model, settings, notifier, out);
    }
    return out;
}

std::optional<MemoryImage> memoryImageFrom(const std::vector<uint8_t>& payload) {
    // A longer payload is accepted and its tail ignored; only a short one is turned down.
    if (payload.size() < kDumpLength) return std::nullopt;
    MemoryImage image{};
    std::copy(payload.begin(), payload.begin() + kDumpLength, image.begin());
    return image;
}

// Applies the writes in list order, so the last one wins where an address occurs twice.
void applyWrites(MemoryImage& image, const std::vector<MemoryWrite>& writes) {
    for (const MemoryWrite& w : writes) {
        // Checked write by write: when this throws, the writes before it are already in the image.
        if (w.address >= image.size()) throw std::out_of_range("write beyond the memory");
        // A value above 255 wraps around: 300 is stored as 44.
        image[w.address] = lowByte(w.value);
    }
}

// The parts are joined as plain integers, so 1 and 10 give "Version 1.10". Before any decoding
// both are 0.
std::string DecodedMemory::firmwareVersionText() const {
    return "Version " + std::to_string(firmwareMajor) + "." + std::to_string(firmwareMinor);
}

// The caller's model and settings are only copied from, so the result can be inspected, problems
// included, before it replaces them.
DecodedMemory decodeMemoryImage(const MemoryImage& image, const TuningModel& model,
                                const ControlSettings& settings) {
    DecodedMemory out;
    out.model = model;
    out.settings = settings;
    for (const ItemField& f : itemFields()) {
        // Items that are only written, or that hold computed values, are skipped here, and their
        // settings keep the values passed in.
        if (memoryItem(f.item).readBack) decodeItem(f, image, out);
    }
    // The tyre choices may have changed; the shift-map pages recompute from them.
    out.model.tyreSettingsChanged = true;
    return out;
}

DecodedMemory decodeMemoryImage(const MemoryImage& image) {
    return decodeMemoryImage(image, defaultTuningModel(), ControlSettings{});
}

// More than one item can cover an address. At 800 both PwmLineASigns and OilCompensationLine are
// found, and their names are joined by " / " in layout order. Address 522 belongs to no item and
// gives "unused".
std::string describeAddress(unsigned address) {
    std::string out;
    for (MemoryItemId id : itemsAt(address)) {
        if (!out.empty()) out += " / ";
        const FieldRow* field = fieldHoldingItem(id);
        out += field ? fieldDisplayName(*field) : memoryItem(id).name;
    }
    return out.empty() ? "unused" : out;
}
