// SPDX-License-Identifier: GPL-3.0-or-later
// Fields are checked before a transfer sends anything: text that is not one plain number and
// values their encoding cannot hold are refused with a message that names the field.

#include "transfers/transfer_checks.h"

#include <functional>

#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

using Edit = std::function<void(ControlSettings&)>;

Edit a650e(A650eField field, const char* text) {
    // The lambda is stored in the case table and runs long after this function has returned, so it
    // captures by copy; capturing by reference would leave it reading dead parameters. Only the
    // pointer to the text is copied, which is enough for the string literals passed here.
    return [=](ControlSettings& s) { s.a650eText(field) = text; };
}

// One edit to otherwise default settings, with the complete list of refusals it must cause.
struct Case {
    const char* name;
    Edit edit;
    // In this table an empty or unreadable whole-number field is captioned ERROR, while ratios,
    // range violations and the road-speed checks are captioned Message.
    std::vector<std::string> problems;  // "caption: text", none when the edit is fine
};

// Most limits are tested from both sides, with the last accepted value and the first refused one.
// 65279 is 255 x 255 + 254, the largest number whose quotient and remainder by 255, the split the
// RPM map transfer uses, both fit in a byte; 65280 would need a quotient of 256. The ratio limit
// 652.79 is the same number in hundredths. Gear ratio indexes start at 0, so gearRatios[7] is
// reported as 8th.
std::vector<Case> cases() {
    using F = A650eField;
    return {
        {"RPM 65279", [](ControlSettings& s) { s.gearUpRpm = "65279"; }, {}},
        {"RPM 65280",
         [](ControlSettings& s) { s.gearUpRpm = "65280"; },
         {"Message: \"Gear up when RPM >\" on Main Setup holds 65280; the controller takes whole "
          "numbers from 0 "
          "to 65279."}},
        {"letter O in an RPM field",
         [](ControlSettings& s) { s.maxRpmAfterGearDown = "40O0"; },
         {"ERROR: Max RPM after gear down on Main Setup: \"40O0\" is not a whole number; use "
          "digits only, from 0 to 65279."}},
        {"decimal point in an RPM field",
         [](ControlSettings& s) { s.maxRpmAfterGearDown = "4000.5"; },
         {"ERROR: Max RPM after gear down on Main Setup: \"4000.5\" is not a whole number; use "
          "digits only, from 0 to 65279."}},
        {"empty RPM field",
         [](ControlSettings& s) { s.gearUpRpm = ""; },
         {"ERROR: Gear up when RPM > on Main Setup is empty; type a whole number from 0 to "
          "65279."}},
        {"blank before a ratio",
         [](ControlSettings& s) { s.finalDriveRatio = " 3.26"; },
         {"Message: Final Drive Ratio on Main Setup: \" 3.26\" is not a number; use digits with "
          "at most one point, from 0 to 652.79."}},
        {"comma in a ratio",
         [](ControlSettings& s) { s.gearRatios[0] = "2,5"; },
         {"Message: Gear ratio 1st on Main Setup: \"2,5\" is not a number; use a point for "
          "decimals, e.g. 2.5"}},
        {"comma in a ratio, 1,75",
         [](ControlSettings& s) { s.gearRatios[1] = "1,75"; },
         {"Message: Gear ratio 2nd on Main Setup: \"1,75\" is not a number; use a point for "
          "decimals, e.g. 1.75"}},
        {"empty ratio",
         [](ControlSettings& s) { s.gearRatios[0] = ""; },
         {"Message: Gear ratio 1st on Main Setup is empty; type a number from 0 to 652.79."}},
        {"a point alone",
         [](ControlSettings& s) { s.gearRatios[0] = "."; },
         {"Message: Gear ratio 1st on Main Setup: \".\" is not a number; use digits with at most "
          "one point, from 0 to 652.79."}},
        {"two points",
         [](ControlSettings& s) { s.gearRatios[0] = "3.7.1"; },
         {"Message: Gear ratio 1st on Main Setup: \"3.7.1\" is not a number; use digits with at "
          "most one point, from 0 to 652.79."}},
        {"ratio with a trailing point", [](ControlSettings& s) { s.gearRatios[0] = "3."; }, {}},
        {"ratio with a leading point", [](ControlSettings& s) { s.gearRatios[0] = ".75"; }, {}},
        {"ratio 652.79", [](ControlSettings& s) { s.gearRatios[0] = "652.79"; }, {}},
        {"ratio 652.80",
         [](ControlSettings& s) { s.gearRatios[7] = "652.80"; },
         {"Message: \"Gear ratio 8th\" on Main Setup holds 652.80; the controller takes numbers "
          "from 0 to "
          "652.79."}},
        {"transfer case -1",
         [](ControlSettings& s) { s.transferCaseRatio = "-1"; },
         {"Message: Transfer Case Ratio on Main Setup: \"-1\" is below 0; use a number from 0 to "
          "652.79."}},
        {"road-speed constant 27.18",
         [](ControlSettings& s) {
             // Every field is acceptable by itself and only the combination is refused. The tyre
             // is 2 x 325 x 0.95 + 23 x 25.4 = 1201.7 mm across, so about 3.775 m around; 3.775 x
             // 3.6 / (0.5 x 1 pulse) gives the 27.18 in the message, far above the limit of 10.
             s.tyreWidthIndex = 24;  // 325/95 R23, 1 pulse, final drive 0.5
             s.rimSizeIndex = 13;
             s.aspectRatioIndex = 13;
             s.speedPulsesIndex = 0;
             s.finalDriveRatio = "0.5";
         },
         {"Message: The road-speed constant works out at 27.18; the controller takes it as one "
          "digit before the point and two after, so it must be below 10.\nCheck Tire Size (mm), "
          "Rim Size, Aspect Ratio %, Final Drive Ratio and Pulses Per Revolution."}},
        {"final drive 0",
         [](ControlSettings& s) { s.finalDriveRatio = "0"; },
         {"Message: The road-speed constant cannot be computed with a Final Drive Ratio of 0.\n"
          "Check Tire Size (mm), Rim Size, Aspect Ratio %, Final Drive Ratio and Pulses Per "
          "Revolution."}},
        {"A650E 255", a650e(F::Shift12Pwm0, "255"), {}},
        {"A650E 256",
         a650e(F::Shift32Accumulator, "256"),
         {"Message: \"3->2 Accumulator\" on A650E holds 256; the controller takes whole numbers "
          "from 0 to 255."}},
        {"A650E letter",
         a650e(F::LowTps21Pwm0, "3x"),
         {"ERROR: TPS < 10 % 2->1 PWM@ 0% TPS on A650E: \"3x\" is not a whole number; use digits "
          "only, from 0 to 255."}},
        {"A650E slope 1-2 empty",
         a650e(F::Slope12, ""),
         {"ERROR: Slope 1-2 on A650E is empty; type a whole number from 0 to 2559."}},
        {"ratio 2->1 2.55 and 1->2 2.55",
         [](ControlSettings& s) {
             // 2.55 is the lowest value the 2->1 ratio accepts, and the 1->2 ratio must take the
             // same text. The 2.54 row further down shows the refusal just below it.
             s.a650eText(F::Shift21Ratio) = "2.55";
             s.a650eText(F::Shift12Ratio) = "2.55";
         },
         {}},
        {"ratio 2->1 5.10", a650e(F::Shift21Ratio, "5.10"), {}},
        {"ratio 2->1 2.54",
         a650e(F::Shift21Ratio, "2.54"),
         {"Message: \"2->1 Ratio\" on A650E holds 2.54; the controller takes numbers from 2.55 to "
          "5.10."}},
        {"ratio 2->1 5.11",
         a650e(F::Shift21Ratio, "5.11"),
         {"Message: \"2->1 Ratio\" on A650E holds 5.11; the controller takes numbers from 2.55 to "
          "5.10."}},
        {"ratio 3->2 2.56 (sent twice, reported once)",
         a650e(F::Shift32Ratio, "2.56"),
         {"Message: \"3->2 Ratio\" on A650E holds 2.56; the controller takes numbers from 0 to "
          "2.55."}},
        {"slope 2-1 65280",
         a650e(F::Slope21, "65280"),
         {"Message: \"Slope 2-1\" on A650E holds 65280; the controller takes whole numbers from 0 "
          "to 65279."}},
        {"slope 1-2 2559", a650e(F::Slope12, "2559"), {}},
        {"slope 3-2 2560",
         a650e(F::Slope32, "2560"),
         {"Message: \"Slope 3-2\" on A650E holds 2560; the controller takes whole numbers from 0 "
          "to "
          "2559."}},
    };
}

// Flattens each problem to the form used in the case table and keeps the order, so comparing two
// lists checks captions, wording, count and order together.
std::vector<std::string> texts(const FieldProblems& problems) {
    std::vector<std::string> out;
    for (const FieldProblem& p : problems) out.push_back(p.caption + ": " + p.text);
    return out;
}

TEST(TransferChecks, FieldsThatCannotBeSent) {
    // Each case changes the defaults, so a default that could not be sent would add its own
    // message to every row below.
    EXPECT_TRUE(validateSendAll(ControlSettings{}).empty()) << "the defaults are sendable";
    for (const Case& tc : cases()) {
        // Fresh settings for each row keep one edit from leaking into the next.
        ControlSettings s;
        tc.edit(s);
        // The whole list is compared, so an unexpected extra message fails as well; this is how
        // the 3->2 ratio row proves that a value sent twice is reported once.
        EXPECT_EQ(texts(validateSendAll(s)), tc.problems) << tc.name;
    }
}

// A refused field: nothing at all reaches the controller, and the operation is failed.
TEST_F(TransferSim, RefusedFieldsSendNothing) {
    // One bad field on each page, so that both single-page transfers have a reason of their own to
    // refuse: "3,35x" is not a number and 6 is above the 5.10 limit of the 2->1 ratio.
    ControlSettings s;
    s.gearRatios[0] = "3,35x";
    s.a650eText(A650eField::Shift21Ratio) = "6";
    const std::vector<std::string> problems = texts(validateSendAll(s));
    ASSERT_EQ(problems.size(), 2u);
    const TuningModel model = defaultTuningModel();
    // The wrappers give three different signatures one type. They hold references to model and s,
    // which outlive the loop. Each name is also the opening of the message expected below.
    const std::pair<const char*, std::function<bool(LinkContext&)>> transfers[] = {
        {"Send Map To Chip", [&](LinkContext& c) { return sendAllToController(c, model, s); }},
        {"The Main Setup transfer", [&](LinkContext& c) { return transferMainSetup(c, model, s); }},
        {"The A650E transfer", [&](LinkContext& c) { return transferA650e(c, s); }},
    };
    for (const auto& [name, transfer] : transfers) {
        // The recorders are shared by all three runs; without clearing, a message from the
        // previous transfer could stand in for a missing one.
        messages.messages.clear();
        gauges.clear();
        LinkContext c = context();
        EXPECT_FALSE(transfer(c)) << name;
        // A false result alone is not enough, because a transfer stopped by the user returns false
        // too.
        EXPECT_TRUE(c.failed()) << name;
        // This must end the test on failure, since back() on an empty list is undefined.
        ASSERT_FALSE(messages.messages.empty()) << name;
        EXPECT_EQ(messages.messages.back().text,
                  std::string(name) + " sent nothing. Correct the fields listed and send again.");
        EXPECT_TRUE(gauges.empty()) << name;
    }
    // Bytes reach the simulator asynchronously, so the check waits for a first byte and expects
    // the wait to run out. Placed after the loop, it covers all three transfers at once.
    EXPECT_FALSE(sim().waitForReceived(1, 300)) << "nothing is sent";
}

}  // namespace
