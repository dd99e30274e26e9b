#include "transfers/transfer_checks.h"

#include <array>
#include <cmath>
#include <locale>
#include <set>
#include <sstream>

#include "link/memory_items.h"
#include "model/encodings.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"

namespace {

using Id = MemoryItemId;

struct Label {
    const char* control;
    const char* label;
};

// clang-format off
constexpr std::array<Label, 13> kLabels{{
    {"ID_TEXTCTRL6", "Max RPM after gear down"},
    {"ID_TEXTCTRL7", "Min RPM after gear up"},
    {"ID_TEXTCTRL8", "Gear down when RPM <"},
    {"ID_TEXTCTRL9", "Gear up when RPM >"},
    {"ID_TEXTCTRL10", "Final Drive Ratio"},
    {"ID_TEXTCTRL31", "Transfer Case Ratio"},
    {"ID_CHOICE1", "Tire Size (mm)"},
    {"ID_CHOICE2", "Rim Size"},
    {"ID_CHOICE3", "Aspect Ratio %"},
    {"ID_CHOICE4", "Pulses Per Revolution"},
    {"ID_CHOICE5", "Number of pulses per rev X2"},
    {"ID_CHOICE6", "Torque Converter Teeth"},
    {"ID_CHOICE7", "maximum gear with overdrive"},
}};
// clang-format on

constexpr std::array<const char*, 8> kGearNames{"1st", "2nd", "3rd", "4th",
                                                "5th", "6th", "7th", "8th"};

// A650E fields in A650eField order: the shift rows by column, the "TPS < 10 %" rows, the slopes.
std::string a650eLabel(int index) {
    static const std::array<const char*, 4> rows{"1->2", "2->3", "2->1", "3->2"};
    static const std::array<const char*, 4> columns{"PWM@ 0% TPS", "PWM@ 100% TPS", "Accumulator",
                                                    "Ratio"};
    static const std::array<const char*, 7> rest{"TPS < 10 % 2->1 PWM@ 0% TPS",
                                                 "TPS < 10 % 2->1 Accumulator",
                                                 "TPS < 10 % 3->2 PWM@ 0% TPS",
                                                 "TPS < 10 % 3->2 Accumulator",
                                                 "Slope 2-1",
                                                 "Slope 1-2",
                                                 "Slope 3-2"};
    if (index < 16) return std::string("A650E ") + rows[index / 4] + " " + columns[index % 4];
    return std::string("A650E ") + rest[static_cast<std::size_t>(index - 16)];
}

FieldProblem notANumber(const std::string& control, const RecordingNotifier::Message& message) {
    return {control, message.text + "\nField: \"" + fieldLabel(control) + "\"", message.caption};
}

FieldProblem outOfRange(const std::string& control, const std::string& text,
                        const std::string& range) {
    return {
        control,
        "\"" + fieldLabel(control) + "\" holds " + text + "; the controller takes " + range + ".",
        "Message"};
}

// A whole-number field read as the transfer reads it; false (and the problem) when the text is
// not a number or the value lies above `max`.
bool checkInt(const std::string& control, const std::string& text, int max, const char* range,
              FieldProblems& out) {
    RecordingNotifier reader;
    const int v = parseCheckedInt(text, reader);
    if (!reader.messages.empty()) {
        out.push_back(notANumber(control, reader.messages.front()));
        return false;
    }
    if (v > max) {
        out.push_back(outOfRange(control, text, range));
        return false;
    }
    return true;
}

// A decimal field as whole hundredths; false (and the problem) when the text is not a number or
// its hundredths (minus `offset`) leave 0 .. max.
bool checkHundredths(const std::string& control, const std::string& text, int offset, int max,
                     const char* range, FieldProblems& out) {
    RecordingNotifier reader;
    const float f = parseCheckedFloat(text, reader);
    if (!reader.messages.empty()) {
        out.push_back(notANumber(control, reader.messages.front()));
        return false;
    }
    const long long stored = static_cast<long long>(hundredthsOf(f)) - offset;
    if (stored < 0 || stored > max) {
        out.push_back(outOfRange(control, text, range));
        return false;
    }
    return true;
}

void checkChoice(const ItemField& f, const ControlSettings& settings, FieldProblems& out) {
    const char* control = memoryItem(f.item).control;
    const int index = f.index(const_cast<ControlSettings&>(settings));
    if (index < 0 || index >= static_cast<int>(f.choiceItems().size())) {
        out.push_back({control,
                       "\"" + fieldLabel(control) + "\" has no entry selected (selection " +
                           std::to_string(index) + ").",
                       "Message"});
    }
}

// The rows of one transfer's typed fields and choices, each control once.
template <typename Check>
void forEachField(ItemWriter writer, Check check) {
    std::set<std::string> seen;
    for (const ItemField& f : itemFields()) {
        if (f.writer != writer) continue;
        const MemoryItem& it = memoryItem(f.item);
        if (*it.control == '\0' || !seen.insert(it.control).second) continue;
        check(f, it);
    }
}

float plainFloat(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float v = 0;
    in >> v;
    return v;
}

bool validIndex(int index, const std::vector<std::string>& items) {
    return index >= 0 && index < static_cast<int>(items.size());
}

}  // namespace

std::string fieldLabel(const std::string& control) {
    for (const Label& l : kLabels) {
        if (control == l.control) return l.label;
    }
    for (int gear = 1; gear <= 8; ++gear) {
        if (control == gearRatioControl(gear))
            return std::string("Gear ratio ") + kGearNames[gear - 1];
    }
    const int a650e = a650eFieldIndex(control);
    if (a650e >= 0) return a650eLabel(a650e);
    return control;
}

int RoadSpeedConstant::digit(int index) const {
    static constexpr long kPlace[] = {100, 10, 1};
    return static_cast<int>(hundredths / kPlace[index] % 10);
}

RoadSpeedConstant computeRoadSpeedConstant(const ControlSettings& s) {
    RoadSpeedConstant r;
    if (!validIndex(s.tyreWidthIndex, tyreWidthItems()) ||
        !validIndex(s.rimSizeIndex, rimSizeItems()) ||
        !validIndex(s.aspectRatioIndex, aspectRatioItems()) ||
        !validIndex(s.speedPulsesIndex, speedPulsesItems())) {
        return r;
    }
    const float tyreWidth = plainFloat(tyreWidthItems()[s.tyreWidthIndex]);
    const float rimSize = plainFloat(rimSizeItems()[s.rimSizeIndex]);
    const float aspectRatio = plainFloat(aspectRatioItems()[s.aspectRatioIndex]);
    r.pulsesPerRevolution = std::stoi(speedPulsesItems()[s.speedPulsesIndex]);
    const float finalDrive = plainFloat(s.finalDriveRatio);

    const double diameter = rimSize * 0.0254 + (tyreWidth / 1000.0) * (aspectRatio / 100.0) * 2;
    const float c = static_cast<float>(diameter * 3.14159265 * 3600 /
                                       (r.pulsesPerRevolution * 1000.0 * finalDrive));
    if (!std::isfinite(c) || c < 0) {
        r.value = c;
        return r;
    }
    // Halves away from zero; 9.995 and above need a second units digit.
    const double hundredths = std::round(static_cast<double>(c) * 100.0);
    r.value = static_cast<float>(hundredths / 100.0);
    if (hundredths < 1000) {
        r.hundredths = static_cast<long>(hundredths);
        r.sendable = true;
    }
    return r;
}

FieldProblems validateMainSetup(const ControlSettings& settings) {
    FieldProblems out;
    bool finalDriveOk = true;
    forEachField(ItemWriter::MainSetup, [&](const ItemField& f, const MemoryItem& it) {
        switch (f.rule) {
            case FieldRule::RpmText:
                checkInt(it.control, f.text(const_cast<ControlSettings&>(settings)), kMaxPairValue,
                         "whole numbers from 0 to 65279", out);
                break;
            case FieldRule::DecimalText: {
                const bool ok =
                    checkHundredths(it.control, f.text(const_cast<ControlSettings&>(settings)), 0,
                                    kMaxPairValue, "numbers from 0 to 652.79", out);
                if (f.item == Id::FinalDriveRatio) finalDriveOk = ok;
                break;
            }
            case FieldRule::Choice:
                checkChoice(f, settings, out);
                break;
            default:
                break;
        }
    });
    if (!finalDriveOk || !out.empty()) return out;

    const RoadSpeedConstant road = computeRoadSpeedConstant(settings);
    if (!road.sendable) {
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text << "The road-speed constant ";
        if (std::isfinite(road.value)) {
            text << "works out at " << road.value << "; the controller takes it as one digit "
                 << "before the point and two after, so it must be below 10.";
        } else {
            text << "cannot be computed with a Final Drive Ratio of " << settings.finalDriveRatio
                 << ".";
        }
        text << "\nCheck Tire Size (mm), Rim Size, Aspect Ratio %, Final Drive Ratio and Pulses "
                "Per Revolution.";
        out.push_back({"", text.str(), "Message"});
    }
    return out;
}

FieldProblems validateA650e(const ControlSettings& settings) {
    FieldProblems out;
    forEachField(ItemWriter::A650e, [&](const ItemField& f, const MemoryItem& it) {
        const std::string& text = settings.a650eText(f.a650eField);
        switch (it.encoding) {
            case Encoding::Plain:
                checkInt(it.control, text, 255, "whole numbers from 0 to 255", out);
                break;
            case Encoding::Base255Pair:
                checkInt(it.control, text, kMaxPairValue, "whole numbers from 0 to 65279", out);
                break;
            case Encoding::IntegerDiv10:
                // Sent divided by 10 in one byte.
                checkInt(it.control, text, 10 * 255 + 9, "whole numbers from 0 to 2559", out);
                break;
            case Encoding::Ratio100:
                checkHundredths(it.control, text, 0, 255, "ratios from 0 to 2.55", out);
                break;
            case Encoding::Ratio100Minus255:
                checkHundredths(it.control, text, 255, 255, "ratios from 2.55 to 5.10", out);
                break;
            default:
                break;
        }
    });
    return out;
}

FieldProblems validateSendAll(const ControlSettings& settings) {
    FieldProblems out = validateA650e(settings);
    FieldProblems main = validateMainSetup(settings);
    out.insert(out.end(), main.begin(), main.end());
    return out;
}

void showProblems(Notifier& notifier, const FieldProblems& problems) {
    for (const FieldProblem& p : problems) notifier.showMessage(p.text, p.caption);
}
