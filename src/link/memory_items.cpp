#include "link/memory_items.h"

#include <algorithm>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "model/notifier.h"
#include "model/numeric_fields.h"

namespace {

using Id = MemoryItemId;
using R = FieldRule;
using W = ItemWriter;

// Accessors. Templates give one plain function per field, so a row holds a function pointer.
template <std::string ControlSettings::*M>
std::string& textOf(ControlSettings& s) {
    return s.*M;
}
template <int Gear>
std::string& gearRatioText(ControlSettings& s) {
    return s.gearRatios[Gear - 1];
}
template <int ControlSettings::*M>
int& indexOf(ControlSettings& s) {
    return s.*M;
}
template <bool ControlSettings::*M>
bool& tickOf(ControlSettings& s) {
    return s.*M;
}
template <int TuningModel::*M>
int& modelIntOf(TuningModel& m, int) {
    return m.*M;
}
int& solenoidRowMask(TuningModel& m, int row) {
    return m.solenoids.rowMask(static_cast<SolenoidRow>(row));
}
int& channel9Mask(TuningModel& m, int index) {
    static int SolenoidTable::*const masks[] = {&SolenoidTable::channel9MaskA,
                                                &SolenoidTable::channel9MaskB,
                                                &SolenoidTable::channel9MaskC};
    return m.solenoids.*masks[index];
}

// Row builders, one per kind of field.
ItemField row(Id id, R rule, W writer) {
    ItemField f{id, rule, writer};
    return f;
}
ItemField lines(Id id, R rule, W writer, LineSet TuningModel::*member) {
    ItemField f = row(id, rule, writer);
    f.lines = member;
    return f;
}
ItemField points(Id id, R rule, W writer, PointList TuningModel::*member, int first) {
    ItemField f = row(id, rule, writer);
    f.points = member;
    f.firstPoint = first;
    return f;
}
ItemField modelInts(Id id, R rule, W writer, int& (*get)(TuningModel&, int)) {
    ItemField f = row(id, rule, writer);
    f.modelInt = get;
    return f;
}
ItemField text(Id id, R rule, std::string& (*get)(ControlSettings&)) {
    ItemField f = row(id, rule, W::MainSetup);
    f.text = get;
    return f;
}
ItemField choice(Id id, W writer, int& (*get)(ControlSettings&),
                 const std::vector<std::string>& (*items)()) {
    ItemField f = row(id, R::Choice, writer);
    f.index = get;
    f.choiceItems = items;
    return f;
}
ItemField tick(Id id, R rule, W writer, bool& (*get)(ControlSettings&),
               bool TuningModel::*mirror = nullptr) {
    ItemField f = row(id, rule, writer);
    f.tick = get;
    f.mirror = mirror;
    return f;
}
ItemField a650e(Id id) {
    ItemField f = row(id, R::A650eText, W::A650e);
    const int index = a650eFieldIndex(memoryItem(id).control);
    if (index < 0) throw std::logic_error(std::string(memoryItem(id).name) + " has no A650E field");
    f.a650eField = static_cast<A650eField>(index);
    return f;
}
ItemField constant(Id id, W writer, int value) {
    ItemField f = row(id, R::Constant, writer);
    f.constant = value;
    return f;
}

using T = TuningModel;
using S = ControlSettings;

// clang-format off
std::vector<ItemField> buildTable() {
    return {
        lines(Id::EconomyMap, R::ShiftMap, W::EconomyMap, &T::economyMap),
        lines(Id::SportMap,   R::ShiftMap, W::SportMap,   &T::sportMap),
        modelInts(Id::GearCount, R::GearCount, W::MainSetup, modelIntOf<&T::gearCount>),
        text(Id::MaxRpmAfterGearDown, R::RpmText, textOf<&S::maxRpmAfterGearDown>),
        text(Id::MinRpmAfterGearUp,   R::RpmText, textOf<&S::minRpmAfterGearUp>),
        text(Id::GearDownRpm,         R::RpmText, textOf<&S::gearDownRpm>),
        text(Id::GearUpRpm,           R::RpmText, textOf<&S::gearUpRpm>),
        choice(Id::EnginePulsesChoice, W::MainSetup, indexOf<&S::enginePulsesIndex>, enginePulsesItems),
        tick(Id::TorqueLockup, R::TickNonZero, W::MainSetup, tickOf<&S::lockupTicked>, &T::lockupEnabled),
        choice(Id::TyreWidthChoice,   W::MainSetup, indexOf<&S::tyreWidthIndex>,   tyreWidthItems),
        choice(Id::RimSizeChoice,     W::MainSetup, indexOf<&S::rimSizeIndex>,     rimSizeItems),
        choice(Id::AspectRatioChoice, W::MainSetup, indexOf<&S::aspectRatioIndex>, aspectRatioItems),
        text(Id::FinalDriveRatio, R::DecimalText, textOf<&S::finalDriveRatio>),
        choice(Id::RoadPulsesChoice,  W::MainSetup, indexOf<&S::speedPulsesIndex>, speedPulsesItems),
        text(Id::GearRatio1, R::DecimalText, gearRatioText<1>),
        text(Id::GearRatio2, R::DecimalText, gearRatioText<2>),
        text(Id::GearRatio3, R::DecimalText, gearRatioText<3>),
        text(Id::GearRatio4, R::DecimalText, gearRatioText<4>),
        text(Id::GearRatio5, R::DecimalText, gearRatioText<5>),
        text(Id::GearRatio6, R::DecimalText, gearRatioText<6>),
        text(Id::GearRatio7, R::DecimalText, gearRatioText<7>),
        text(Id::GearRatio8, R::DecimalText, gearRatioText<8>),
        modelInts(Id::SolenoidMasks, R::ModelBytes, W::Solenoids, solenoidRowMask),
        points(Id::SpareCurve, R::CurvePoints, W::None,        &T::spareCurve,   0),
        points(Id::Ch6TpsLow,  R::CurvePoints, W::PwmChannels, &T::ch6TpsCurve,  0),
        points(Id::Ch6Duty,    R::CurvePoints, W::PwmChannels, &T::ch6DutyCurve, 0),
        points(Id::Ch7TpsLow,  R::CurvePoints, W::PwmChannels, &T::ch7TpsCurve,  0),
        points(Id::Ch7Duty,    R::CurvePoints, W::PwmChannels, &T::ch7DutyCurve, 0),
        points(Id::Ch8TpsLow,  R::CurvePoints, W::PwmChannels, &T::ch8TpsCurve,  0),
        points(Id::Ch8Duty,    R::CurvePoints, W::PwmChannels, &T::ch8DutyCurve, 0),
        points(Id::Ch9TpsLow,  R::CurvePoints, W::PwmChannels, &T::ch9TpsCurve,  0),
        points(Id::Ch9Duty,    R::CurvePoints, W::PwmChannels, &T::ch9DutyCurve, 0),
        lines(Id::RpmMap, R::RpmMap, W::RpmMap, &T::rpmMap),
        modelInts(Id::MakeDigitalBits, R::ModelBytes, W::PwmChannels, modelIntOf<&T::makeDigitalBits>),
        text(Id::TransferCaseRatio, R::DecimalText, textOf<&S::transferCaseRatio>),
        modelInts(Id::Channel9Masks, R::ModelBytes, W::Solenoids, channel9Mask),
        tick(Id::A650eEnabled, R::TickExactlyOne, W::MainSetup, tickOf<&S::a650eTicked>),
        points(Id::Ch6TpsHigh, R::CurvePoints, W::PwmChannels, &T::ch6TpsCurve, 2),
        points(Id::Ch7TpsHigh, R::CurvePoints, W::PwmChannels, &T::ch7TpsCurve, 2),
        points(Id::Ch8TpsHigh, R::CurvePoints, W::PwmChannels, &T::ch8TpsCurve, 2),
        points(Id::Ch9TpsHigh, R::CurvePoints, W::PwmChannels, &T::ch9TpsCurve, 2),
        choice(Id::ConverterTeethChoice, W::MainSetup, indexOf<&S::converterTeethIndex>, converterTeethItems),
        points(Id::OilCompensationLine,        R::OilPoints, W::OilCompensation, &T::oilCompensationCurves, 5),
        points(Id::OilCompensationAccumulator, R::OilPoints, W::OilCompensation, &T::oilCompensationCurves, 10),
        choice(Id::EnginePulsesPerRev, W::MainSetup, indexOf<&S::enginePulsesIndex>, enginePulsesItems),
        a650e(Id::A650eLowTps21Pwm0),
        a650e(Id::A650eLowTps21Accumulator),
        a650e(Id::A650eLowTps32Pwm0),
        a650e(Id::A650eLowTps32Accumulator),
        a650e(Id::A650eSlope21),
        a650e(Id::A650e12Pwm0),
        a650e(Id::A650e12Pwm100),
        points(Id::OilCalibration,           R::OilPoints, W::OilCompensation, &T::oilCalibrationCurves,  0),
        points(Id::OilCompensationConverter, R::OilPoints, W::OilCompensation, &T::oilCompensationCurves, 0),
        a650e(Id::A650eSlope12),
        a650e(Id::A650eSlope32),
        row(Id::ErrorFlags, R::ErrorFlags, W::None),
        a650e(Id::A650e12Accumulator),
        a650e(Id::A650e23Pwm0),
        a650e(Id::A650e23Pwm100),
        a650e(Id::A650e23Accumulator),
        a650e(Id::A650e21Pwm0),
        a650e(Id::A650e21Pwm100),
        a650e(Id::A650e21Accumulator),
        a650e(Id::A650e32Pwm0),
        a650e(Id::A650e32Pwm100),
        a650e(Id::A650e32Accumulator),
        choice(Id::OverdriveMaxGear, W::InputSetup, indexOf<&S::overdriveGearIndex>, overdriveGearItems),
        tick(Id::MomentarySignal, R::TickExactlyOne, W::InputSetup, tickOf<&S::momentarySignal>),
        a650e(Id::A650eRatio12),
        constant(Id::MainSetupMarker, W::MainSetup, kMainSetupMarkerValue),
        a650e(Id::A650eRatio21),
        a650e(Id::A650eRatio32),
        a650e(Id::A650eRatio32Again),
        a650e(Id::A650eRatio23),
        row(Id::FirmwareVersion, R::FirmwareVersion, W::None),
    };
}
// clang-format on

const std::array<const ItemField*, kMemoryItemCount>& rowsById() {
    static const std::array<const ItemField*, kMemoryItemCount> byId = [] {
        std::array<const ItemField*, kMemoryItemCount> a{};
        for (const ItemField& f : itemFields()) a[static_cast<std::size_t>(f.item)] = &f;
        return a;
    }();
    return byId;
}

// Reading a field of a const object through the shared accessors: they only hand out a
// reference, nothing is changed through it.
template <typename Object, typename Get>
const auto& readField(const Object& o, Get get) {
    return get(const_cast<Object&>(o));
}
int modelByte(const ItemField& f, const TuningModel& m, unsigned k) {
    return f.modelInt(const_cast<TuningModel&>(m), static_cast<int>(k));
}
const std::string& textField(const ItemField& f, const ControlSettings& s) {
    return f.rule == R::A650eText ? s.a650eText(f.a650eField) : readField(s, f.text);
}
std::string& textField(const ItemField& f, ControlSettings& s) {
    return f.rule == R::A650eText ? s.a650eText(f.a650eField) : f.text(s);
}

// A whole number read with a plain stream extraction: no check, 0 when nothing is readable.
int plainInt(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int v = 0;
    in >> v;
    return v;
}

// Shape of the stored point lists: points per line of a shift map or the RPM map.
int storedLinePoints(R rule, int line) {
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

class Writer {
public:
    Writer(const MemoryItem& item, std::vector<MemoryWrite>& out) : m_item(item), m_out(out) {}
    void put(unsigned address, int value) { m_out.push_back({address, value}); }
    void put(int value) { put(m_item.address, value); }
    void pair(const BytePair& p) {
        put(m_item.address, p.high);
        put(m_item.address + 1, p.low);
    }

private:
    const MemoryItem& m_item;
    std::vector<MemoryWrite>& m_out;
};

void writeA650e(const MemoryItem& it, const std::string& text, Notifier& notifier, Writer& w) {
    switch (it.encoding) {
        case Encoding::Plain:
            w.put(parseCheckedInt(text, notifier));
            break;
        case Encoding::Base255Pair:
            w.pair(encodeBase255Pair(parseCheckedInt(text, notifier)));
            break;
        case Encoding::IntegerDiv10:
            w.put(encodeIntegerDiv10(plainInt(text)));
            break;
        case Encoding::Ratio100:
            w.put(encodeA650eRatio(parseCheckedFloat(text, notifier)));
            break;
        case Encoding::Ratio100Minus255:
            w.put(encodeA650eRatioMinus255(parseCheckedFloat(text, notifier)));
            break;
        default:
            throw std::logic_error(std::string(it.name) + ": no A650E encoding");
    }
}

void appendWrites(const ItemField& f, const TuningModel& model, const ControlSettings& settings,
                  Notifier& notifier, std::vector<MemoryWrite>& out) {
    const MemoryItem& it = memoryItem(f.item);
    Writer w(it, out);
    switch (f.rule) {
        case R::ShiftMap:
        case R::RpmMap: {
            const LineSet& map = model.*f.lines;
            const int lineCount = std::min<int>(storedLineCount(f.rule), map.size());
            for (int line = 0; line < lineCount; ++line) {
                const PointList& pts = map[line];
                const int n = std::min<int>(storedLinePoints(f.rule, line), pts.size());
                for (int p = 0; p < n; ++p) {
                    const unsigned a = storedPointAddress(f.rule, f.item, line, p);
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
            const PointList& pts = model.*f.points;
            const int count = static_cast<int>(it.length / 2);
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
            for (unsigned k = 0; k < it.length; ++k) w.put(it.address + k, modelByte(f, model, k));
            break;
        case R::RpmText:
            w.pair(encodeBase255PairSingle(parseCheckedInt(textField(f, settings), notifier)));
            break;
        case R::DecimalText:
            w.pair(encodeHundredthsPair(parseCheckedFloat(textField(f, settings), notifier)));
            break;
        case R::Choice:
            w.put(readField(settings, f.index) + it.bias);
            break;
        case R::TickNonZero:
        case R::TickExactlyOne:
            w.put(readField(settings, f.tick) ? 1 : 0);
            break;
        case R::A650eText:
            writeA650e(it, textField(f, settings), notifier, w);
            break;
        case R::Constant:
            w.put(f.constant);
            break;
        case R::ErrorFlags:
        case R::FirmwareVersion:
            break;
    }
}

// Grows a point list so that points first .. first + count - 1 exist; never shrinks it.
void ensurePoints(PointList& pts, int first, int count) {
    if (static_cast<int>(pts.size()) < first + count) pts.resize(first + count);
}

void decodeItem(const ItemField& f, const MemoryImage& image, DecodedMemory& out) {
    const MemoryItem& it = memoryItem(f.item);
    const auto byte = [&](unsigned k) { return image[it.address + k]; };
    const auto report = [&](unsigned k, std::string message) {
        out.problems.push_back({f.item, it.address + k, byte(k), std::move(message)});
    };
    switch (f.rule) {
        case R::ShiftMap:
        case R::RpmMap: {
            LineSet& map = out.model.*f.lines;
            const int lineCount = storedLineCount(f.rule);
            if (static_cast<int>(map.size()) < lineCount) map.resize(lineCount);
            for (int line = 0; line < lineCount; ++line) {
                const int n = storedLinePoints(f.rule, line);
                ensurePoints(map[line], 0, n);
                for (int p = 0; p < n; ++p) {
                    const unsigned a = storedPointAddress(f.rule, f.item, line, p);
                    map[line][p] = f.rule == R::ShiftMap
                                       ? Point{decodeSpeed(image[a]), decodeThrottle(image[a + 1])}
                                       : decodeRpmPoint(image[a], image[a + 1], image[a + 2]);
                }
            }
            break;
        }
        case R::CurvePoints:
        case R::OilPoints: {
            PointList& pts = out.model.*f.points;
            const int count = static_cast<int>(it.length / 2);
            ensurePoints(pts, f.firstPoint, count);
            for (int k = 0; k < count; ++k) {
                const uint8_t b0 = byte(2 * k), b1 = byte(2 * k + 1);
                pts[f.firstPoint + k] =
                    f.rule == R::CurvePoints ? decodePwmPoint(b0, b1) : decodeOilPoint(b0, b1);
            }
            break;
        }
        case R::GearCount:
            f.modelInt(out.model, 0) = byte(0);
            if (byte(0) < 3 || byte(0) > 8) {
                report(0, "The controller holds " + std::to_string(byte(0)) +
                              " gears; no gear-count button from 3 to 8 matches.");
            }
            break;
        case R::ModelBytes:
            for (unsigned k = 0; k < it.length; ++k) f.modelInt(out.model, k) = byte(k);
            break;
        case R::RpmText:
            textField(f, out.settings) = formatInt(decodeBase255Pair(byte(0), byte(1)));
            break;
        case R::DecimalText:
            textField(f, out.settings) = formatFloat(decodeHundredthsPair(byte(0), byte(1)));
            break;
        case R::Choice: {
            const int index = byte(0) - it.bias;
            const int size = static_cast<int>(f.choiceItems().size());
            if (index >= 0 && index < size) {
                f.index(out.settings) = index;
            } else {
                report(0, std::string(it.control) + " has no entry " + std::to_string(index) +
                              " (byte " + std::to_string(byte(0)) + " at address " +
                              std::to_string(it.address) + "); it keeps its selection.");
            }
            break;
        }
        case R::TickNonZero:
        case R::TickExactlyOne: {
            const bool ticked = f.rule == R::TickNonZero ? byte(0) != 0 : byte(0) == 1;
            f.tick(out.settings) = ticked;
            if (f.mirror) out.model.*f.mirror = ticked;
            break;
        }
        case R::A650eText: {
            std::string& text = textField(f, out.settings);
            switch (it.encoding) {
                case Encoding::Plain:
                    text = formatFloat(byte(0));
                    break;
                case Encoding::Ratio100:
                    text = formatFloat(decodeA650eRatio(byte(0)));
                    break;
                case Encoding::Ratio100Minus255:
                    text = formatFloat(decodeA650eRatioMinus255(byte(0)));
                    break;
                default:
                    throw std::logic_error(std::string(it.name) + " is not read back");
            }
            break;
        }
        case R::Constant:
            break;
        case R::ErrorFlags:
            for (unsigned k = 0; k < it.length; ++k) out.errorCodes[k] = byte(k) == kErrorFlagSet;
            break;
        case R::FirmwareVersion:
            out.firmwareMajor = byte(0);
            out.firmwareMinor = byte(1);
            break;
    }
}

}  // namespace

const std::vector<ItemField>& itemFields() {
    static const std::vector<ItemField> table = buildTable();
    return table;
}

const ItemField* itemField(MemoryItemId id) {
    const auto index = static_cast<std::size_t>(id);
    if (index >= kMemoryItemCount) throw std::out_of_range("no memory item with this id");
    return rowsById()[index];
}

std::vector<MemoryWrite> itemWrites(MemoryItemId id, const TuningModel& model,
                                    const ControlSettings& settings, Notifier& notifier) {
    std::vector<MemoryWrite> out;
    const ItemField* f = itemField(id);
    if (f && f->writer != W::None) appendWrites(*f, model, settings, notifier, out);
    return out;
}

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
    if (writer == W::None) return out;
    for (const ItemField& f : itemFields()) {
        if (f.writer == writer) appendWrites(f, model, settings, notifier, out);
    }
    return out;
}

std::optional<MemoryImage> memoryImageFrom(const std::vector<uint8_t>& payload) {
    if (payload.size() < kDumpLength) return std::nullopt;
    MemoryImage image{};
    std::copy(payload.begin(), payload.begin() + kDumpLength, image.begin());
    return image;
}

void applyWrites(MemoryImage& image, const std::vector<MemoryWrite>& writes) {
    for (const MemoryWrite& w : writes) {
        if (w.address >= image.size()) throw std::out_of_range("write beyond the memory");
        image[w.address] = lowByte(w.value);
    }
}

std::string DecodedMemory::firmwareVersionText() const {
    return "Version " + std::to_string(firmwareMajor) + "." + std::to_string(firmwareMinor);
}

DecodedMemory decodeMemoryImage(const MemoryImage& image, const TuningModel& model,
                                const ControlSettings& settings) {
    DecodedMemory out;
    out.model = model;
    out.settings = settings;
    for (const ItemField& f : itemFields()) {
        if (memoryItem(f.item).readBack) decodeItem(f, image, out);
    }
    // The tyre choices may have changed; the shift-map pages recompute from them.
    out.model.tyreSettingsChanged = true;
    return out;
}

DecodedMemory decodeMemoryImage(const MemoryImage& image) {
    return decodeMemoryImage(image, defaultTuningModel(), ControlSettings{});
}
