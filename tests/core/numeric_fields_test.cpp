// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/numeric_fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/field_table.h"
#include "model/notifier.h"

namespace {

// Checks how the text of a number field becomes a value, and how a value becomes text again. The
// parameterised test runs each text through the int and the float parser, which share one rule for
// what is refused and report a refusal through the notifier they are given. The table test below
// it covers the strict check, which returns the problem as text, or nothing when the text is
// accepted. The last two tests cover the formatting, including values computed from hundredths in
// single precision.
struct ParseCase {
    std::string text;
    // The fraction is cut off, not rounded: "3.7" gives 3.
    int asInt;
    float asFloat;
    // The value alone cannot show a refusal, because "" also gives 0 but sends no message.
    bool rejected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsOrRejects) {
    const ParseCase& c = GetParam();
    // One notifier per parser, so that each can be held to exactly one message and its own
    // caption.
    RecordingNotifier ints, floats;
    EXPECT_EQ(parseCheckedInt(c.text, ints), c.asInt) << "text '" << c.text << "'";
    EXPECT_FLOAT_EQ(parseCheckedFloat(c.text, floats), c.asFloat) << "text '" << c.text << "'";

    // These stop the test on a wrong count, because the lines below index messages[0].
    ASSERT_EQ(ints.messages.size(), c.rejected ? 1u : 0u);
    ASSERT_EQ(floats.messages.size(), c.rejected ? 1u : 0u);
    if (c.rejected) {
        EXPECT_EQ(ints.messages[0].text, kNonNumericMessage);
        EXPECT_EQ(ints.messages[0].caption, "ERROR");
        EXPECT_EQ(floats.messages[0].caption, "Message");
    }
}

// Digits, points and commas pass, and reading ends at a comma or a second point, so "1,75" gives 1
// and "3.7.1" gives 3.7. One other character, be it a letter, space or sign, turns the whole text
// into 0 with a message.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(ParseCase{"4000", 4000, 4000.0f, false}, ParseCase{"2.18", 2, 2.18f, false},
                      ParseCase{"3.7", 3, 3.7f, false}, ParseCase{"3.7.1", 3, 3.7f, false},
                      ParseCase{"1,75", 1, 1.0f, false}, ParseCase{"", 0, 0.0f, false},
                      ParseCase{".", 0, 0.0f, false}, ParseCase{"40O0", 0, 0.0f, true},
                      ParseCase{" 12", 0, 0.0f, true}, ParseCase{"12 ", 0, 0.0f, true},
                      ParseCase{"-5", 0, 0.0f, true}, ParseCase{"+5", 0, 0.0f, true},
                      ParseCase{"1e5", 0, 0.0f, true}));

// The strict check where a value is used: one plain number in the field's format, or the message.
TEST(CheckFieldText, AcceptsOnePlainNumberOnly) {
    // One decimal field and one whole-number field, since the wording and the accepted format
    // depend on the row: "3." passes for a ratio, while "4000.0" fails for an RPM.
    const FieldRow& ratio = gearRatioField(1);
    const FieldRow& rpm = *fieldByKey("gearUpRpm");
    struct {
        const FieldRow& row;
        const char* text;
        const char* problem;  // nullptr when accepted
    } cases[] = {
        {ratio, "2.5", nullptr},
        {ratio, "3", nullptr},
        {ratio, "3.", nullptr},
        {ratio, ".75", nullptr},
        {ratio, "700", nullptr},  // the range is the caller's check
        {ratio, "2,5",
         "Gear ratio 1st on Main Setup: \"2,5\" is not a number; use a point for decimals, e.g. "
         "2.5"},
        {ratio, "", "Gear ratio 1st on Main Setup is empty; type a number from 0 to 652.79."},
        {ratio, ".",
         "Gear ratio 1st on Main Setup: \".\" is not a number; use digits with at most one point, "
         "from 0 to 652.79."},
        {ratio, "3.7.1",
         "Gear ratio 1st on Main Setup: \"3.7.1\" is not a number; use digits with at most one "
         "point, from 0 to 652.79."},
        {ratio, "1,7,5",
         "Gear ratio 1st on Main Setup: \"1,7,5\" is not a number; use digits with at most one "
         "point, from 0 to 652.79."},
        {ratio, "-2.5",
         "Gear ratio 1st on Main Setup: \"-2.5\" is below 0; use a number from 0 to 652.79."},
        {ratio, "+2",
         "Gear ratio 1st on Main Setup: \"+2\" is not a number; use digits with at "
         "most one point, from 0 to 652.79."},
        {rpm, "4000", nullptr},
        {rpm, "4000.0",
         "Gear up when RPM > on Main Setup: \"4000.0\" is not a whole number; use digits only, "
         "from 0 to 65279."},
        {rpm, "1e3",
         "Gear up when RPM > on Main Setup: \"1e3\" is not a whole number; use digits only, from "
         "0 to 65279."},
        {rpm, "",
         "Gear up when RPM > on Main Setup is empty; type a whole number from 0 to 65279."},
        {rpm, "-5",
         "Gear up when RPM > on Main Setup: \"-5\" is below 0; use a whole number from 0 to "
         "65279."},
    };
    for (const auto& c : cases) {
        const auto problem = checkFieldText(c.row, c.text);
        if (!c.problem) {
            EXPECT_FALSE(problem) << "'" << c.text << "': " << problem.value_or("");
        } else {
            EXPECT_EQ(problem.value_or("(accepted)"), c.problem) << "'" << c.text << "'";
        }
    }
}

// Six significant digits without trailing zeros, so 1234567 turns into 1.23457e+06.
TEST(Format, WritesAsAStreamDoes) {
    struct {
        float value;
        const char* text;
    } floats[] = {{3.35f, "3.35"}, {1.0f, "1"},     {0.75f, "0.75"},
                  {2.17f, "2.17"}, {3.26f, "3.26"}, {1234567.0f, "1.23457e+06"},
                  {0.0f, "0"}};
    for (const auto& f : floats) EXPECT_EQ(formatFloat(f.value), f.text) << f.value;

    EXPECT_EQ(formatInt(12), "12");
    EXPECT_EQ(formatInt(0), "0");
    EXPECT_EQ(formatInt(-5), "-5");
}

// For example, high 1 and low 71 make 326, which must show as 3.26 with no trace of the
// single-precision error.
TEST(Format, HundredthsReadBackShowTwoDecimals) {
    // Values decoded from the controller as (255 high + low) / 100 in single precision.
    EXPECT_EQ(formatFloat(326 / 100.0f), "3.26");
    // A whole result loses its decimals: "1", not "1.00".
    EXPECT_EQ(formatFloat(100 / 100.0f), "1");
    EXPECT_EQ(formatFloat(335 / 100.0f), "3.35");
}

}  // namespace
