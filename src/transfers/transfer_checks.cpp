// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/transfer_checks.h"

#include <cmath>
#include <locale>
#include <set>
#include <sstream>

#include "link/memory_items.h"
#include "model/encodings.h"
#include "model/field_table.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"

namespace {

// A typed field read as the transfer reads it: a whole number, or a decimal as whole hundredths.
// False (and the problem) when the text is not one plain number or the value lies outside the
// range.
bool checkText(const FieldRow& row, const ControlSettings& settings, FieldProblems& out) {
    // The text is checked as one plain number first, so the parsers below only see input they can
    // read; out-of-range values are caught afterwards.
    const std::string& text = row.textIn(settings);
    const bool whole = row.format == FieldFormat::WholeNumber;
    if (const auto problem = checkFieldText(row, text)) {
        out.push_back({row.control, *problem, whole ? "ERROR" : "Message", &row});
        return false;
    }
    // Takes whatever the parsers report; nothing reads it back, so the problems in `out` are the
    // only result the caller sees.
    RecordingNotifier reader;
    // Both formats end up as integers, so the range test compares exactly: a whole number 255
    // stays 255, a decimal 3.55 becomes 355.
    const long long value =
        whole ? parseCheckedInt(text, reader) : hundredthsOf(parseCheckedFloat(text, reader));
    if (!fieldAccepts(row, value)) {
        out.push_back({row.control,
                       fieldQuotedName(row) + " holds " + text + "; the controller takes " +
                           (whole ? "whole numbers" : "numbers") + " from " + fieldRangeText(row) +
                           ".",
                       "Message", &row});
        return false;
    }
    return true;
}

void checkChoice(const FieldRow& row, const ControlSettings& settings, FieldProblems& out) {
    const int index = row.indexIn(settings);
    // The sign is tested before the size. An index of -1 is a problem, and so is 5 in a list of
    // five entries, whose last index is 4.
    if (index < 0 || index >= static_cast<int>(row.choiceItems().size())) {
        out.push_back({row.control,
                       fieldQuotedName(row) + " has no entry selected (selection " +
                           std::to_string(index) + ").",
                       "Message", &row});
    }
}

// The typed fields and choices one transfer sends, each once, in memory-layout order.
template <typename Check>
void forEachField(ItemWriter writer, Check check) {
    // Several items can point to one field, and the set keeps a bad field from being reported once
    // per item. `check` therefore sees only the first matching item of each field, so its `f.item`
    // is that item's id.
    std::set<const FieldRow*> seen;
    for (const ItemField& f : itemFields()) {
        if (f.writer != writer || !f.field || !f.field->inControl()) continue;
        if (seen.insert(f.field).second) check(f, *f.field);
    }
}

// The result speaks for typed text only. A bad choice adds its problem to `out` and still returns
// true, so callers need to look at `out` as well.
bool checkField(const FieldRow& row, const ControlSettings& settings, FieldProblems& out) {
    switch (row.format) {
        case FieldFormat::WholeNumber:
        case FieldFormat::Decimal:
            return checkText(row, settings, out);
        case FieldFormat::Choice:
            checkChoice(row, settings, out);
            return true;
        default:
            return true;
    }
}

// "Tire Size (mm), Rim Size, Aspect Ratio %, Final Drive Ratio and Pulses Per Revolution": the
// settings the road-speed constant is computed from.
std::string roadSpeedSettings() {
    // Each key must exist in the field table, as the lookup below is dereferenced without a test.
    static const char* const kKeys[] = {"tyreWidth", "rimSize", "aspectRatio", "finalDriveRatio",
                                        "speedPulses"};
    const std::size_t count = sizeof kKeys / sizeof kKeys[0];
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += i + 1 < count ? ", " : " and ";
        text += fieldByKey(kKeys[i])->label;
    }
    return text;
}

// Reads with the classic locale, so "3.73" means the same whatever decimal sign the user's locale
// has. Text that does not start with a number gives 0, and anything after the number is ignored.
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
    const FieldRow* row = fieldByControl(control);
    return row ? row->label : control;
}

// Shifts the wanted digit to the ones place by division and keeps it with % 10. For 957 the three
// indexes give 9, 5 and 7; `index` must be 0 to 2.
int RoadSpeedConstant::digit(int index) const {
    static constexpr long kPlace[] = {100, 10, 1};
    return static_cast<int>(hundredths / kPlace[index] % 10);
}

RoadSpeedConstant computeRoadSpeedConstant(const ControlSettings& s) {
    RoadSpeedConstant r;
    // Guards the subscripts below. A bad index returns the default constant, which is not
    // sendable.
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

    // Rim inches and tyre millimetres both become metres, with the sidewall counted twice. Width
    // 225, aspect 45 and rim 17 give 0.4318 + 0.2025 = 0.6343 m. With 4 pulses and a final drive
    // of 3.5, c is about 0.5124, sent as the digits 0, 5, 1.
    const double diameter = rimSize * 0.0254 + (tyreWidth / 1000.0) * (aspectRatio / 100.0) * 2;
    const float c = static_cast<float>(diameter * 3.14159265 * 3600 /
                                       (r.pulsesPerRevolution * 1000.0 * finalDrive));
    // A final drive of 0 makes the division infinite. The raw value is kept so that
    // validateMainSetup can tell "cannot be computed" from "too large".
    if (!std::isfinite(c) || c < 0) {
        r.value = c;
        return r;
    }
    // Halves away from zero; 9.995 and above need a second units digit.
    const double hundredths = std::round(static_cast<double>(c) * 100.0);
    // Set even when the constant is too large to send, because the message quotes it: 12.344 is
    // shown as 12.34.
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
    forEachField(ItemWriter::MainSetup, [&](const ItemField& f, const FieldRow& row) {
        const bool ok = checkField(row, settings, out);
        if (f.item == MemoryItemId::FinalDriveRatio) finalDriveOk = ok;
    });
    // The constant is worked out only from fields that all passed. Otherwise an unselected choice
    // or unreadable ratio would add a second, misleading message about the constant.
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
            text << "cannot be computed with a " << fieldByKey("finalDriveRatio")->label << " of "
                 << settings.finalDriveRatio << ".";
        }
        text << "\nCheck " << roadSpeedSettings() << ".";
        out.push_back({"", text.str(), "Message"});
    }
    return out;
}

FieldProblems validateA650e(const ControlSettings& settings) {
    FieldProblems out;
    // The results of checkField can be dropped here, since each problem is already in `out`.
    forEachField(ItemWriter::A650e,
                 [&](const ItemField&, const FieldRow& row) { checkField(row, settings, out); });
    return out;
}

FieldProblems validateSendAll(const ControlSettings& settings) {
    FieldProblems out = validateA650e(settings);
    // validateMainSetup fills a list of its own, so a bad A650E field does not suppress the
    // road-speed check.
    FieldProblems main = validateMainSetup(settings);
    out.insert(out.end(), main.begin(), main.end());
    return out;
}

void showProblems(Notifier& notifier, const FieldProblems& problems) {
    for (const FieldProblem& p : problems) notifier.showMessage(p.text, p.caption);
}
