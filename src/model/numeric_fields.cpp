// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/numeric_fields.h"

#include <sstream>

#include "model/field_table.h"
#include "model/notifier.h"

// Two separate routes lead from typed text to a number. The lenient readers turn away foreign
// characters with a message and 0, then take whatever number leads the text. checkFieldText is
// stricter: it converts nothing and returns the sentence to show, built from the row's name and
// range, so a caller runs it before relying on a reader's result. The formatters go the other way,
// from number to field text.
const char* const kNonNumericMessage =
    "ERROR non-numeric value found in box for numeric input only!";

namespace {

bool onlyNumericCharacters(const std::string& text) {
    for (char c : text) {
        // A comma passes here although extraction stops at it, so "1,75" raises no message and
        // reads as 1.
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',')) return false;
    }
    return true;
}

template <typename T>
T extractLeading(const std::string& text) {
    std::istringstream in(text);
    // The classic locale keeps '.' as the decimal point and gives ',' no grouping role, whatever
    // locale the program runs in.
    in.imbue(std::locale::classic());
    // Stream semantics: no digits give 0, an out-of-range number gives the type's limit.
    T value{};
    in >> value;
    return value;
}

// Digits with at most `points` decimal points and at least one digit.
bool plainNumber(const std::string& text, int points) {
    // Without this flag "" and "." would count as numbers.
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && points > 0) {
            --points;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

std::optional<std::string> checkFieldText(const FieldRow& row, const std::string& text) {
    const bool whole = row.format == FieldFormat::WholeNumber;
    const int points = whole ? 0 : 1;
    if (plainNumber(text, points)) return std::nullopt;

    const std::string name = fieldDisplayName(row);
    const std::string range = fieldRangeText(row);
    if (text.empty()) {
        return name + " is empty; type " + (whole ? "a whole number" : "a number") + " from " +
               range + ".";
    }
    // A sign is never needed: every such setting starts at 0 or above.
    if (text[0] == '-' && plainNumber(text.substr(1), points)) {
        // The text before the first space of the range is its low end: "0 to 65279" gives "0", so
        // "-5" is reported as below 0.
        return name + ": \"" + text + "\" is below " + range.substr(0, range.find(' ')) + "; use " +
               (whole ? "a whole number" : "a number") + " from " + range + ".";
    }
    if (whole) {
        return name + ": \"" + text + "\" is not a whole number; use digits only, from " + range +
               ".";
    }
    std::string pointed = text;
    // Only the first comma is replaced: "1,75" earns the hint "1.75", while "1,2,3" becomes
    // "1.2,3", fails the check and gets the general message.
    if (const auto comma = pointed.find(','); comma != std::string::npos) pointed[comma] = '.';
    if (pointed != text && plainNumber(pointed, 1)) {
        return name + ": \"" + text + "\" is not a number; use a point for decimals, e.g. " +
               pointed;
    }
    return name + ": \"" + text + "\" is not a number; use digits with at most one point, from " +
           range + ".";
}

int parseCheckedInt(const std::string& text, Notifier& notifier) {
    if (!onlyNumericCharacters(text)) {
        notifier.showMessage(kNonNumericMessage, "ERROR");
        return 0;
    }
    return extractLeading<int>(text);
}

float parseCheckedFloat(const std::string& text, Notifier& notifier) {
    if (!onlyNumericCharacters(text)) {
        notifier.showMessage(kNonNumericMessage, "Message");
        return 0.0f;
    }
    return extractLeading<float>(text);
}

std::string formatInt(int value) {
    return std::to_string(value);
}

std::string formatFloat(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // The stream's default precision of six digits hides the float's rounding error, so 3.35f
    // prints as 3.35.
    out << static_cast<double>(value);
    return out.str();
}
