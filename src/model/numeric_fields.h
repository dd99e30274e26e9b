// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Checked readers and plain formatters of the numbers typed into text fields.

#include <optional>
#include <string>

class Notifier;
struct FieldRow;

/** The message shown when a field holds anything other than digits, '.' and ','. */
extern const char* const kNonNumericMessage;

/** Reads a whole number from `text`. Anything but digits, '.' and ',' shows the message
 *  (caption "ERROR") and gives 0. Extraction stops where the number ends ("3.7" gives 3). */
int parseCheckedInt(const std::string& text, Notifier& notifier);
/** As parseCheckedInt for a single-precision number (caption "Message"): "1,75" gives 1. */
float parseCheckedFloat(const std::string& text, Notifier& notifier);
/** The one strict check of a typed field whose value is about to be used (a transfer, a send,
 *  a save, the shift-map read-out): digits, with at most one decimal point in a Decimal field
 *  and none in a WholeNumber field. Returns the message naming the setting by label and page
 *  and saying what it accepts, or nothing when the text is one plain number. The range is the
 *  caller's check. */
std::optional<std::string> checkFieldText(const FieldRow& row, const std::string& text);
/** Decimal text of an integer: 12 -> "12", -5 -> "-5". */
std::string formatInt(int value);
/** Up to six significant digits, trailing zeros removed: 3.35 -> "3.35", 1.0 -> "1". */
std::string formatFloat(float value);
