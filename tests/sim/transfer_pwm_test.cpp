// SPDX-License-Identifier: GPL-3.0-or-later
// PWM channel transfers with the default curves, as the simulated controller receives them.

#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

struct ChannelCase {
    int channel;
    unsigned tpsBlock, tpsAgain, duty;
    unsigned signC, lineA, signM, lineB;
    unsigned n, p, r, u;
    int passes;
    std::vector<int> passGauge;
    std::vector<int> tps;          // x, y bytes of the four TPS points
    std::vector<int> lineAValues;  // trunc(|M|), |C| / 255, |C| mod 255
    int lineASignM;
    std::vector<int> lineBValues;  // trunc(|M2|), C2 / 255, C2 mod 255, sign of M2
};

// Channel 6: TPS (0, 0), (200, 0), (0, 3), (198, 3): M 0, C 1000; line B M2 0, C2 99.
// Channels 7 to 9: TPS (0, 0), (200, 300), (0, 300), (200, 0): M -100, C 1000; M2 100, C2 0.
const std::vector<int> kTps6 = {0, 100, 100, 100, 0, 99, 99, 99};
const std::vector<int> kTps79 = {0, 100, 100, 0, 0, 0, 100, 100};
const ChannelCase kChannels[] = {
    {6,
     429,
     630,
     433,
     800,
     715,
     920,
     921,
     718,
     721,
     724,
     727,
     3,
     {20, 40, 80, 100, 0},
     kTps6,
     {0, 3, 235},
     0,
     {0, 0, 99, 0}},
    {7,
     443,
     634,
     447,
     801,
     700,
     925,
     928,
     703,
     706,
     709,
     712,
     1,
     {20, 60, 65, 75, 100, 0},
     kTps79,
     {100, 3, 235},
     1,
     {100, 0, 0, 0}},
    {8,
     457,
     638,
     461,
     802,
     745,
     926,
     932,
     748,
     751,
     754,
     757,
     1,
     {20, 40, 60, 100, 0},
     kTps79,
     {100, 3, 235},
     1,
     {100, 0, 0, 0}},
    {9,
     471,
     642,
     475,
     803,
     730,
     927,
     936,
     733,
     736,
     739,
     742,
     1,
     {20, 40, 60, 100, 0},
     kTps79,
     {100, 3, 235},
     1,
     {100, 0, 0, 0}},
};

// The default duty curve (0, 300), (3, 225), (5, 150), (6, 90), (10, 30) and its cubic:
// a3 -1.94985 (N -1949849: 7646 = 222 mod 256, 119, sign 1), a2 13.33 (P 13329: 52, 69),
// a1 0.083 (R 82), a0 0.18 (U 18).
const std::vector<int> kDuty = {0, 0, 1, 25, 2, 50, 3, 70, 5, 90};

TEST_F(TransferSim, PwmChannelsWithTheDefaultCurves) {
    for (const ChannelCase& tc : kChannels) {
        SCOPED_TRACE("channel " + std::to_string(tc.channel));
        start(tcusim::SimOptions{});
        gauges.clear();
        TuningModel model = defaultTuningModel();
        model.makeDigitalBits = 4;  // "Make Digital" on channel 8 only
        LinkContext c = context();
        EXPECT_TRUE(transferPwmChannel(c, model, tc.channel));

        Wire pass;
        pass.block(tc.tpsBlock, tc.tps)
            .block(tc.tpsAgain, std::vector<int>(tc.tps.begin() + 4, tc.tps.end()))
            .block(tc.duty, kDuty)
            .write(tc.signC, 0)
            .block(tc.lineA, tc.lineAValues)
            .write(tc.signM, tc.lineASignM)
            .block(tc.lineB, tc.lineBValues)
            .block(tc.n, {222, 119, 1})
            .block(tc.p, {52, 69, 0})
            .block(tc.r, {0, 82, 0})
            .block(tc.u, {0, 18, 0})
            .write(521, 4);
        Wire expected;
        expected.enter();
        std::vector<int> gaugeSequence;
        for (int i = 0; i < tc.passes; ++i) {
            expected.add(pass);
            gaugeSequence.insert(gaugeSequence.end(), tc.passGauge.begin(), tc.passGauge.end());
        }
        expected.leave();
        expectWire(expected);
        EXPECT_EQ(gaugeValues("ID_GAUGE8"), gaugeSequence);

        // The duty points overwrote TPS points 2 and 3 in block T.
        const Bytes m = sim().memory();
        EXPECT_EQ((std::vector<int>(m.begin() + tc.tpsBlock, m.begin() + tc.tpsBlock + 4)),
                  (std::vector<int>(tc.tps.begin(), tc.tps.begin() + 4)));
        EXPECT_EQ((std::vector<int>(m.begin() + tc.duty, m.begin() + tc.duty + 10)), kDuty);
    }
}

}  // namespace
