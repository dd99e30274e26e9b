// SPDX-License-Identifier: GPL-3.0-or-later
// Main Setup, A650E and Solenoids transfers as the simulated controller receives them.

#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

// Rim 15, tyre 205, aspect 65, 2 pulses, final drive 3.26: constant 1.12.
ControlSettings roadSpeedSettings(int tyre, int rim, int aspect) {
    ControlSettings s;
    s.tyreWidthIndex = tyre;
    s.rimSizeIndex = rim;
    s.aspectRatioIndex = aspect;
    s.speedPulsesIndex = 1;  // "2"
    s.finalDriveRatio = "3.26";
    return s;
}

TEST_F(TransferSim, MainSetupSendsEveryFieldInOrder) {
    TuningModel model = defaultTuningModel();
    model.gearCount = 5;
    // The three indices reach the wire unchanged, in this order, at addresses 379 to 381 (9, 5,
    // 7).
    ControlSettings s = roadSpeedSettings(9, 5, 7);  // 205, 15, 65
    s.lockupTicked = true;
    s.a650eTicked = true;
    LinkContext c = context();
    EXPECT_TRUE(transferMainSetup(c, model, s));

    // Values too big for one byte travel as two base-255 digits, high first: 4000 = 15 * 255 + 175
    // and 3.26 as 326 = 1 * 255 + 71. Smaller ratios keep a zero high digit, so 2.18 is 0, 218.
    Wire expected;
    expected.enter()
        .writes({{1019, 200}, {368, 5}})
        .block(369, {15, 175, 4, 180})  // 4000, 1200
        .block(373, {0, 0, 25, 125})    // 0, 6500
        .block(377, {0, 1, 9, 5, 7})
        .block(382, {1, 71, 1})  // 3.26, "2" pulses
        .block(385, {1, 80, 0, 218, 0, 142, 0, 100, 0, 75, 0, 100, 0, 100, 0, 100})
        .block(852, {1, 1, 2, 2, 1})  // 1.12, pulses 2, engine pulses index + 1
        .writes({{629, 1}, {646, 16}})
        .block(618, {0, 100})
        .leave()
        .leave();
    // The whole byte log is compared, so a swapped, missing or extra write fails, even when the
    // final memory would be the same.
    expectWire(expected);
    EXPECT_EQ(gaugeValues("ID_GAUGE2"), (std::vector<int>{10, 50, 100, 0}));
    EXPECT_TRUE(messages.messages.empty());
}

// The constant's units, tenths and hundredths digits.
TEST_F(TransferSim, RoadSpeedConstantDigits) {
    struct Case {
        int tyre, rim, aspect;
        std::vector<int> digits;
    };
    // The last two constants lose their trailing zeros as text (1.1 and 1), yet all three digits
    // must still be written.
    const Case cases[] = {
        {9, 5, 7, {1, 1, 2}},  // 205/65 R15: 1.1232 -> 1.12
        {0, 7, 9, {1, 1, 0}},  // 135/75 R17: 1.1003 -> 1.1
        {1, 5, 8, {1, 0, 0}},  // 140/70 R15: 1.0009 -> 1
    };
    for (const Case& tc : cases) {
        // A fresh simulator per case, so neither the digits nor the byte count can come from the
        // case before.
        start(tcusim::SimOptions{});
        LinkContext c = context();
        EXPECT_TRUE(transferMainSetup(c, defaultTuningModel(),
                                      roadSpeedSettings(tc.tyre, tc.rim, tc.aspect)));
        // 30 bytes enter programming mode, 43 writes take 20 bytes each (four 5-byte frames), and
        // leaving twice takes 60. Memory read before they have all arrived could lack the digits.
        received(30 + 43 * 20 + 60);
        const Bytes m = sim().memory();
        EXPECT_EQ((std::vector<int>{m[852], m[853], m[854]}), tc.digits)
            << tc.tyre << " " << tc.rim << " " << tc.aspect;
    }
}

TEST_F(TransferSim, A650eSendsFieldsRatiosAndSlopes) {
    ControlSettings s;
    // Ratios go out in hundredths, one byte each: 2.29 is 229, while 3.35 is 335 - 255 = 80, with
    // no high digit sent.
    s.a650eText(A650eField::Shift12Ratio) = "2.29";
    s.a650eText(A650eField::Shift21Ratio) = "3.35";
    // Slopes are sent in tens, truncated: 250 gives 25 and 99 gives 9.
    s.a650eText(A650eField::Slope12) = "250";
    s.a650eText(A650eField::Slope32) = "99";
    LinkContext c = context();
    EXPECT_TRUE(transferA650e(c, s));

    Wire expected;
    expected.enter()
        .block(951, {38})
        .block(954, {50})
        .block(1000, {50, 38, 50, 50, 38, 50, 50, 38, 50, 50})
        .block(880, {38, 50, 38, 50})
        .block(884, {5, 225})  // 1500
        .writes({{1018, 229}, {1023, 217}, {1022, 217}, {1021, 217}, {1020, 80}})
        .writes({{992, 25}, {993, 9}})
        .leave();
    expectWire(expected);
    EXPECT_EQ(gaugeValues("ID_GAUGE13"), (std::vector<int>{50, 45, 80, 0}));
}

// Only while connected; otherwise not even the gauge moves.
TEST_F(TransferSim, SolenoidsSendTheMasksWhileConnected) {
    TuningModel model = defaultTuningModel();
    // A different value per row makes swapped rows show.
    for (int row = 0; row < solenoidRowCount; ++row)
        model.solenoids.rowMask(static_cast<SolenoidRow>(row)) = row + 1;
    // Address 410 must carry 0x81 in place of the loop's 10, so this assignment stays after the
    // loop.
    model.solenoids.driveMask7 = 0x181;  // low 8 bits go out
    model.solenoids.channel9MaskA = 7;
    model.solenoids.channel9MaskB = 8;
    model.solenoids.channel9MaskC = 9;

    LinkContext c = context();
    EXPECT_TRUE(transferSolenoids(c, model));
    Wire expected;
    expected.enter()
        .block(401, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x81, 11, 12, 13, 14, 15, 16, 17, 18})
        .block(626, {7, 8, 9})
        .leave();
    expectWire(expected);
    EXPECT_EQ(gaugeValues("ID_GAUGE7"), (std::vector<int>{20, 60, 100, 0}));

    start(tcusim::SimOptions{});
    // Must follow start(), which sets connected to true again.
    link.connected = false;
    // The fixture still holds the gauge values of the first transfer.
    gauges.clear();
    LinkContext offline = context();
    // Being offline is not reported as a failure: the call returns true though nothing is sent.
    EXPECT_TRUE(transferSolenoids(offline, model));
    // Waits up to 300 ms for a single byte; false means that none came.
    EXPECT_FALSE(sim().waitForReceived(1, 300));
    EXPECT_TRUE(gauges.empty());
}

}  // namespace
