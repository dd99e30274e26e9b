#include "model/numeric_fields.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/notifier.h"

namespace {

struct ParseCase {
    std::string text;
    int asInt;
    float asFloat;
    bool rejected;
};

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, ReadsOrRejects) {
    const ParseCase& c = GetParam();
    RecordingNotifier ints, floats;
    EXPECT_EQ(parseCheckedInt(c.text, ints), c.asInt) << "text '" << c.text << "'";
    EXPECT_FLOAT_EQ(parseCheckedFloat(c.text, floats), c.asFloat) << "text '" << c.text << "'";

    ASSERT_EQ(ints.messages.size(), c.rejected ? 1u : 0u);
    ASSERT_EQ(floats.messages.size(), c.rejected ? 1u : 0u);
    if (c.rejected) {
        EXPECT_EQ(ints.messages[0].text, kNonNumericMessage);
        EXPECT_EQ(ints.messages[0].caption, "ERROR");
        EXPECT_EQ(floats.messages[0].caption, "Message");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTest,
    ::testing::Values(ParseCase{"4000", 4000, 4000.0f, false}, ParseCase{"2.18", 2, 2.18f, false},
                      ParseCase{"3.7", 3, 3.7f, false}, ParseCase{"3.7.1", 3, 3.7f, false},
                      ParseCase{"1,75", 1, 1.0f, false}, ParseCase{"", 0, 0.0f, false},
                      ParseCase{".", 0, 0.0f, false}, ParseCase{"40O0", 0, 0.0f, true},
                      ParseCase{" 12", 0, 0.0f, true}, ParseCase{"12 ", 0, 0.0f, true},
                      ParseCase{"-5", 0, 0.0f, true}, ParseCase{"+5", 0, 0.0f, true},
                      ParseCase{"1e5", 0, 0.0f, true}));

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

TEST(Format, HundredthsReadBackShowTwoDecimals) {
    // Values decoded from the controller as (255 high + low) / 100 in single precision.
    EXPECT_EQ(formatFloat(326 / 100.0f), "3.26");
    EXPECT_EQ(formatFloat(100 / 100.0f), "1");
    EXPECT_EQ(formatFloat(335 / 100.0f), "3.35");
}

}  // namespace
