// SPDX-License-Identifier: GPL-3.0-or-later
// The Solenoids page wired to the table rules: real check boxes are clicked as a user would, and
// after every click the page (ticks, enabled states), the row masks, the PWM captions and the
// PWM page layouts must be what the rules give for the same clicks.

#include "pages/solenoids_page.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "control_table.h"
#include "model/pwm_channel_layout.h"
#include "model/solenoid_table_rules.h"

namespace {

using R = SolenoidRow;

struct Click {
    R row;
    int channel;
    bool ticked;
};

struct Sequence {
    const char* name;
    std::vector<Click> clicks;
};

const char* const kChannelPages[] = {"ID_PANEL24", "ID_5", "ID_PANEL26", "ID_PANEL23"};

wxCheckBox* box(R row, int channel) {
    return dynamic_cast<wxCheckBox*>(findNamed(solenoidCellName(row, channel).c_str()));
}

// What GTK delivers when the user clicks a box: the new value, then the check-box event.
void userClick(R row, int channel, bool ticked) {
    wxCheckBox* b = box(row, channel);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->IsEnabled()) << b->GetName() << " is disabled: no user can click it";
    b->SetValue(ticked);
    sendCommand(b, wxEVT_CHECKBOX, ticked ? 1 : 0);
}

// The page shows `state`: every box, every caption, every control the layouts touch.
void expectPageShows(const SolenoidTableState& state) {
    for (int r = 0; r < solenoidRowCount; ++r) {
        for (int ch = 1; ch <= solenoidChannelCount; ++ch) {
            const SolenoidCell& want = state.cells[r][ch - 1];
            wxCheckBox* b = box(static_cast<R>(r), ch);
            EXPECT_EQ(b->GetValue(), want.ticked) << b->GetName() << " row " << r << " CH" << ch;
            EXPECT_EQ(b->IsThisEnabled(), want.enabled)
                << b->GetName() << " row " << r << " CH" << ch;
        }
    }
    for (int ch = 6; ch <= 9; ++ch) {
        const PwmPageState& page = state.pwmPage(ch);
        const std::string caption = pwmChannelControls(ch).caption;
        EXPECT_EQ(findNamed(caption.c_str())->GetLabel().utf8_string(), page.caption)
            << "caption of channel " << ch;
        for (const PwmControlPlacement& p : pwmPageLayout(ch, page.layout)) {
            wxWindow* control = findNamed(p.name.c_str());
            EXPECT_EQ(control->IsShown(), p.shown) << p.name << " on channel " << ch;
            if (p.moves) {
                EXPECT_EQ(control->GetPosition(), wxPoint(p.x, p.y))
                    << p.name << " on channel " << ch;
            }
        }
    }
}

const Sequence kSequences[] = {
    {"ordinary cells", {{R::Drive2, 1, true}, {R::Drive2, 3, true}, {R::Drive2, 1, false}}},
    {"single choice", {{R::TcLockup, 1, true}, {R::TcLockup, 2, true}, {R::TcLockup, 5, true}}},
    {"Acc Press CH3 takes the channel and gives it back",
     {{R::Park, 3, true},
      {R::Drive1, 3, true},
      {R::AccPress, 3, true},
      {R::AccPress, 4, true},
      {R::AccPress, 3, false}}},
    {"Line Press CH3 puts channel 6 in the line-pressure layout",
     {{R::Park, 3, true}, {R::LinePress, 3, true}, {R::LinePress, 3, false}}},
    {"PWM functions of CH6..CH8",
     {{R::Drive3, 7, true},
      {R::AccPress, 7, true},
      {R::TcLockup, 6, true},
      {R::TcLockup, 8, true},
      {R::LinePress, 8, true},
      {R::LinePress, 6, true},
      {R::AccPress, 7, false},
      {R::LinePress, 6, false}}},
    {"CH9: gear cells without a handler, its own function cells",
     {{R::Park, 9, true},
      {R::Eb2, 9, true},
      {R::TcLockup, 9, true},
      {R::LinePress, 9, true},
      {R::LinePress, 9, false},
      {R::AccPress, 9, true}}},
};

TEST(SolenoidsPage, ClickedBoxesFollowTheTableRules) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        gearBoxControllerFrame* frame = restartFrame();
        SolenoidTableState expected;
        SolenoidTable expectedMasks;
        for (size_t i = 0; i < sequence.clicks.size(); ++i) {
            const Click& c = sequence.clicks[i];
            SCOPED_TRACE("after click " + std::to_string(i + 1) + ": " +
                         solenoidCellName(c.row, c.channel) + (c.ticked ? " ticked" : " cleared"));
            ASSERT_TRUE(clickSolenoidCell(expected, expectedMasks, c.row, c.channel, c.ticked));
            userClick(c.row, c.channel, c.ticked);
            EXPECT_TRUE(frame->session().solenoidTable() == expected);
            EXPECT_TRUE(frame->session().model().solenoids == expectedMasks);
            expectPageShows(expected);
        }
        // Whatever layout the clicks left, nothing on a channel page overlaps.
        for (const char* page : kChannelPages) expectNoOverlap(page);
    }
}

TEST(SolenoidsPage, RefreshShowsALoadedTable) {
    gearBoxControllerFrame* frame = restartFrame();
    SolenoidTable loaded;
    loaded.parkMask = 0b1000'0101;           // CH1, CH3, CH8
    loaded.tcLockupMask = 1 << 6;            // CH7
    loaded.linePressMask = 1 << 5 | 1 << 7;  // CH6, CH8
    loaded.driveMask1 = 1 << 5;              // CH6: cleared by its line pressure
    loadSolenoidsFromMapFile(frame->session().solenoidTable(), frame->session().model().solenoids,
                             loaded);
    frame->page<SolenoidsPage>(kPageSolenoids).refreshFromState();
    expectPageShows(frame->session().solenoidTable());
    EXPECT_FALSE(box(R::Drive1, 6)->GetValue());
    EXPECT_FALSE(box(R::Drive1, 6)->IsEnabled());
    EXPECT_EQ(findNamed("ID_STATICTEXT6")->GetLabel(), "Torque Lockup");
    EXPECT_FALSE(findNamed("ID_PANEL33")->IsShown()) << "channel 8's TPS graph";
    for (const char* page : kChannelPages) expectNoOverlap(page);
}

}  // namespace
