// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tuning_model.h"

#include <gtest/gtest.h>

#include "model/control_settings.h"

namespace {

// Pins the values a fresh tuning model, solenoid table and control settings start with. The tests
// build each object locally, share no state and can run in any order. Shift maps and curves come
// from defaultTuningModel(), while the scalar test reads a plainly constructed TuningModel. The
// solenoid test writes single bits and then looks at the raw masks, so it fixes the storage layout
// as well as the set and isSet behaviour.
TEST(TuningModel, DefaultShiftMapsHoldSixteenIdenticalLines) {
    const TuningModel model = defaultTuningModel();
    // Fatal on purpose: the fixed indexes 14 and 15 below would run past a shorter map.
    ASSERT_EQ(model.economyMap.size(), 16u);
    EXPECT_EQ(model.economyMap, model.sportMap);
    EXPECT_EQ(model.economyMap[14], model.economyMap[15]);
    for (size_t line = 0; line < model.economyMap.size(); ++line) {
        const PointList& points = model.economyMap[line];
        ASSERT_EQ(points.size(), line < 14 ? 6u : 4u) << "line " << line;
        EXPECT_EQ(points.front().y, 300) << "line " << line;
        if (line < 14) {
            EXPECT_EQ(points.back().y, 0) << "line " << line;
        }
    }
    EXPECT_EQ(model.economyMap[0][1], (Point{45, 240}));
    EXPECT_EQ(model.economyMap[11][0], (Point{550, 300}));
    EXPECT_EQ(model.economyMap[14][3], (Point{435, 90}));
}

TEST(TuningModel, DefaultRpmMapAndCurves) {
    const TuningModel model = defaultTuningModel();
    ASSERT_EQ(model.rpmMap.size(), 2u);
    const int ys[] = {300, 240, 180, 120, 60, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(model.rpmMap[0][i], (Point{250, ys[i]}));
        EXPECT_EQ(model.rpmMap[1][i], (Point{50, ys[i]}));
    }
    EXPECT_EQ(model.speedMarker, (PointList{{700, 300}, {700, -600}}));
    EXPECT_EQ(model.ch6TpsCurve, (PointList{{0, 0}, {200, 0}, {0, 3}, {198, 3}}));
    for (int channel = 6; channel <= 9; ++channel) {
        EXPECT_EQ(model.tpsCurve(channel).size(), 4u);
        EXPECT_EQ(model.dutyCurve(channel).size(), 5u);
    }
    EXPECT_EQ(model.ch9TpsCurve[1], (Point{200, 300}));
    EXPECT_EQ(model.oilCalibrationCurves.size(), 10u);
    EXPECT_EQ(model.oilCompensationCurves.size(), 20u);
    EXPECT_EQ(model.oilCompensationCurves[15], (Point{40, 150}));
    EXPECT_EQ(model.spareCurve.size(), 5u);
    EXPECT_EQ(model.curveScratch.size(), 400u);
    EXPECT_EQ(model.curveScratch[399], (Point{0, 300}));
}

TEST(TuningModel, StartScalars) {
    // No factory call here, so these values must come from the type's own construction.
    const TuningModel model;
    EXPECT_EQ(model.gearCount, 3);
    EXPECT_FALSE(model.lockupEnabled);
    EXPECT_EQ(model.pulsesPerRevolution, 2);
    EXPECT_TRUE(model.tyreSettingsChanged);
    EXPECT_EQ(model.makeDigitalBits, 0);
    EXPECT_EQ(model.solenoids, SolenoidTable{});
}

// Reverse on channel 3 sets bit 2 of its row mask, 0x04. Channel 9 doesn't fit an eight-bit row,
// so its bits lie in three masks shared by the rows: Park and Drive6 both give 0x01 but in
// different masks, and Eb4 gives 0x02 in the third.
TEST(SolenoidTable, ChannelNineIsStoredColumnWise) {
    SolenoidTable table;
    table.set(SolenoidRow::Park, 9, true);
    table.set(SolenoidRow::Drive6, 9, true);
    table.set(SolenoidRow::Eb4, 9, true);
    table.set(SolenoidRow::Reverse, 3, true);
    EXPECT_EQ(table.channel9MaskA, 0x01);
    EXPECT_EQ(table.channel9MaskB, 0x01);
    EXPECT_EQ(table.channel9MaskC, 0x02);
    EXPECT_EQ(table.reverseMask, 0x04);
    EXPECT_TRUE(table.isSet(SolenoidRow::Eb4, 9));
    EXPECT_FALSE(table.isSet(SolenoidRow::Eb3, 9));
    table.set(SolenoidRow::Eb4, 9, false);
    EXPECT_EQ(table.channel9MaskC, 0);
}

TEST(ControlSettings, DefaultsAndChoiceItems) {
    const ControlSettings s;
    EXPECT_EQ(tyreWidthItems().size(), 25u);
    // Looking the text up through the default index ties list and index together: reordering
    // either one alone fails here.
    EXPECT_EQ(tyreWidthItems()[s.tyreWidthIndex], "140");
    EXPECT_EQ(rimSizeItems()[s.rimSizeIndex], "10");
    EXPECT_EQ(aspectRatioItems().back(), "95");
    EXPECT_EQ(aspectRatioItems().size(), 14u);
    EXPECT_EQ(speedPulsesItems()[11], "12");
    EXPECT_EQ(converterTeethItems()[s.converterTeethIndex], "16");
    EXPECT_EQ(overdriveGearItems()[s.overdriveGearIndex], "4");
    EXPECT_EQ(s.a650e[a650eFieldIndex("ID_TEXTCTRL66")], "3.35");
    EXPECT_EQ(s.a650e[a650eFieldIndex("ID_TEXTCTRL67")], "1500");
    // An unknown control name gives -1, so a caller must check the result before indexing with it.
    EXPECT_EQ(a650eFieldIndex("ID_TEXTCTRL1"), -1);
    EXPECT_EQ(gearRatioControl(8), "ID_TEXTCTRL18");
}

}  // namespace
