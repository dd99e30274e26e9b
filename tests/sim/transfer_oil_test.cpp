// SPDX-License-Identifier: GPL-3.0-or-later
// The oil compensation transfer with the default curves, as the simulated controller receives it.

#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

// Every default oil curve has the dots (20, 90), (40, 105), (80, 150), (120, 180), (180, 300).
const std::vector<int> kDots = {10, 45, 20, 52, 40, 75, 60, 90, 90, 150};
// Calibration cubic a3 -4.108 (N 1047: 4, 27, 1), a2 18.231 (N 4648: 18, 58, 0),
// a1 -48.171 (N 12283: 48, 43, 1), a0 90 (45, 0).
const std::vector<int> kCalibrationFit = {4, 27, 1, 18, 58, 0, 48, 43, 1, 45, 0};
// Compensation cubic a3 -0.000198 (N 197: 0, 197, 1), a2 -0.006 (N 6: 0, 6, 1),
// a1 -0.461 (N 460: 1, 205, 1), a0 -2.34 (2 x 2 = 4, sign 1).
const std::vector<int> kCompensationFit = {0, 197, 1, 0, 6, 1, 1, 205, 1, 4, 1};

TEST_F(TransferSim, OilCompensationWithTheDefaultCurves) {
    LinkContext c = context();
    EXPECT_TRUE(transferOilCompensation(c, defaultTuningModel()));

    Wire expected;
    expected.enter()
        .block(958, kDots)
        .block(968, kDots)
        .block(978, kCalibrationFit)
        .block(857, kCompensationFit)
        .block(800, kDots)
        .block(810, kDots)
        .block(820, kCompensationFit)
        .block(831, kCompensationFit)
        .leave();
    expectWire(expected);
    EXPECT_EQ(gaugeValues("ID_GAUGE6"),
              (std::vector<int>{0, 20, 40, 60, 80, 80, 0, 100, 100, 100, 100, 100, 80, 100, 100,
                                100, 100, 100, 0}));
}

}  // namespace
