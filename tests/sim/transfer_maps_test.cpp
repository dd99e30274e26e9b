// SPDX-License-Identifier: GPL-3.0-or-later
// Economy, sport and RPM shift map transfers as the simulated controller receives them.

#include <functional>

#include "link/connection.h"
#include "model/tuning_model.h"
#include "transfer_test_support.h"
#include "transfers/transfers.h"

using namespace transfertest;

namespace {

// The Part's walk: every point of every line, at running addresses two apart from `first`.
template <typename Value>
Wire shiftMapWalk(const LineSet& map, unsigned first, Value value,
                  const std::function<void(Wire&, unsigned, int)>& send) {
    Wire w;
    unsigned a = first;
    for (const PointList& line : map) {
        for (const Point& p : line) {
            send(w, a, value(p));
            a += 2;
        }
    }
    return w;
}

const std::vector<int> kShiftMapGauge = {0,   0,   0,   0,   0,   100, 100, 100,
                                         100, 100, 200, 200, 200, 200, 200, 300};

std::vector<int> twiceThenZero(const std::vector<int>& pass) {
    std::vector<int> all = pass;
    all.insert(all.end(), pass.begin(), pass.end());
    all.push_back(0);
    return all;
}

TuningModel editedShiftMaps() {
    TuningModel model = defaultTuningModel();
    for (LineSet* map : {&model.economyMap, &model.sportMap}) {
        (*map)[0][0] = {0, 300};   // 0 km/h, 0 %: point 0
        (*map)[3][2] = {1260, 0};  // 252 km/h, 100 %: point 20
        (*map)[15][3] = {7, 149};  // 1 km/h, 50 %: point 91
    }
    return model;
}

const auto kSpeed = [](const Point& p) { return p.x / 5; };
const auto kThrottle = [](const Point& p) { return static_cast<int>((300 - p.y) / 3.0); };

TEST_F(TransferSim, EconomyMapWritesAllSpeedsThenAllThrottles) {
    const TuningModel model = editedShiftMaps();
    LinkContext c = context();
    EXPECT_TRUE(transferEconomyMap(c, model));

    const auto write = [](Wire& w, unsigned a, int v) { w.write(a, v); };
    Wire expected;
    expected.enter()
        .add(shiftMapWalk(model.economyMap, 0, kSpeed, write))
        .add(shiftMapWalk(model.economyMap, 1, kThrottle, write))
        .leave();
    expectWire(expected);
    const Bytes memory = sim().memory();
    EXPECT_EQ(
        (std::vector<int>{memory[0], memory[1], memory[40], memory[41], memory[182], memory[183]}),
        (std::vector<int>{0, 0, 252, 100, 1, 50}));
    EXPECT_EQ(gaugeValues("ID_GAUGE3"), twiceThenZero(kShiftMapGauge));
    EXPECT_TRUE(messages.messages.empty());
}

// Six frames per byte; while not connected the frames still go out on the open port, without
// the mode commands.
TEST_F(TransferSim, SportMapSendsSixFramesPerByte) {
    const TuningModel model = editedShiftMaps();
    for (bool connected : {true, false}) {
        SCOPED_TRACE(connected ? "connected" : "port open, not connected");
        start(tcusim::SimOptions{});
        link.connected = connected;
        gauges.clear();
        LinkContext c = context();
        EXPECT_TRUE(transferSportMap(c, model));

        const auto six = [](Wire& w, unsigned a, int v) { w.frames(a, v, 6); };
        Wire frames;
        frames.add(shiftMapWalk(model.sportMap, 184, kSpeed, six))
            .add(shiftMapWalk(model.sportMap, 185, kThrottle, six));
        Wire expected;
        if (connected) {
            expected.enter().add(frames).leave();
        } else {
            expected.add(frames);
        }
        expectWire(expected);
        EXPECT_EQ(gaugeValues("ID_GAUGE4"), twiceThenZero(kShiftMapGauge));
        if (connected) {
            const Bytes memory = sim().memory();
            EXPECT_EQ((std::vector<int>{memory[184], memory[224], memory[225], memory[367]}),
                      (std::vector<int>{0, 252, 100, 50}));
        } else {
            EXPECT_EQ(sim().writeCounters().accepted, 0) << "outside programming mode";
        }
    }
}

// Two passes over the table; a line without points takes no addresses.
TEST_F(TransferSim, RpmMapIsWrittenTwice) {
    struct Case {
        const char* name;
        std::function<void(TuningModel&)> edit;
        std::vector<std::pair<unsigned, int>> firstPoint;  // bytes of the first point sent
    };
    const Case cases[] = {
        {"point 250/150",
         [](TuningModel& m) {
             m.rpmMap[0][0] = {250, 150};
         },
         {{485, 19}, {486, 155}, {487, 50}}},
        {"empty first line",
         [](TuningModel& m) {
             m.rpmMap[0].clear();
             m.rpmMap[1][0] = {250, 150};
         },
         {{485, 19}, {486, 155}, {487, 50}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        start(tcusim::SimOptions{});
        gauges.clear();
        TuningModel model = defaultTuningModel();
        tc.edit(model);
        LinkContext c = context();
        EXPECT_TRUE(transferRpmMap(c, model));

        Wire pass;
        unsigned a = 485;
        for (const PointList& line : model.rpmMap) {
            for (const Point& p : line) {
                pass.write(a, 20 * p.x / 255)
                    .write(a + 1, 20 * p.x % 255)
                    .write(a + 2, (300 - p.y) / 3);
                a += 3;
            }
        }
        Wire expected;
        expected.enter().add(pass).add(pass).leave();
        expectWire(expected);
        Wire first;
        first.writes(tc.firstPoint);
        const Bytes& head = first.bytes();
        EXPECT_TRUE(std::equal(head.begin(), head.end(), expected.bytes().begin() + 30));
        EXPECT_EQ(gaugeValues("ID_GAUGE5"), (std::vector<int>{20, 40, 0}));
    }
}

// A stop request ends the transfer; it still leaves programming mode and tells the user the
// controller may hold part of the map. The stop arrives during the 200 ms pause after the enter
// command (written bytes may wait in the line's buffer, so a later point is not certain to find
// the transfer still running).
TEST(TransferStop, StoppedTransferLeavesProgramMode) {
    simtest::ScratchDir dir;
    tcusim::PtySimulator sim;
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    LinkWorker worker;
    auto future = worker.submit([&](LinkContext& c) {
        return connectToController(c.link, sim.devicePath(), dir.path("COMPORT.txt"), c.messages) &&
               transferEconomyMap(c, defaultTuningModel());
    });
    ASSERT_TRUE(sim.waitForReceived(30, 5000));
    worker.stopCurrent();
    const auto result = future.get();
    EXPECT_EQ(result.status, LinkStatus::Stopped);
    EXPECT_EQ(result.value, std::optional<bool>(false));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].text,
              "The economy map transfer was stopped before it finished.\nThe controller may now "
              "hold a partly written calibration. Sending it again once the connection is back "
              "completes it.");
    ASSERT_TRUE(sim.waitForReceived(60, 5000));
    sim.waitForReceived(61, 100);
    Wire expected;
    expected.enter().leave();
    EXPECT_EQ(describe(sim.received()), describe(expected.bytes()));
    EXPECT_FALSE(sim.inProgramMode());
    sim.stop();
}

}  // namespace
