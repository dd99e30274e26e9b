// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/shift_map_page.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <optional>

#include "graphs/paint_window.h"
#include "graphs/shift_map_panel.h"
#include "graphs/wx_conversions.h"
#include "model/control_settings.h"
#include "model/field_table.h"
#include "model/notifier.h"
#include "model/numeric_fields.h"
#include "model/tuning_model.h"
#include "model/units.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

// Runs one shift-map page, economy or sport, on top of controls that already exist in the window.
// The constructor turns a table of control names into pointers and binds the events. After that, a
// scroll button or a live reading first changes the stored offset or operating point and then asks
// for a repaint, and the graph reads those values afresh when it draws. During a drag the graph
// panel calls back into the page for gear ratios and to show the result.
const ShiftMapControls kEconomyMapControls = {
    ShiftMapKind::Economy, "ID_PANEL2",
    "ID_STATICTEXT2",      {"ID_STATICTEXT4", "ID_STATICTEXT87", "ID_STATICTEXT9"},
    "ID_BUTTON29",         "ID_BUTTON30",
    "ID_TEXTCTRL49",       "ID_TEXTCTRL1",
    "ID_TEXTCTRL2",        "ID_TEXTCTRL33",
    "ID_BUTTON5",          "ID_BUTTON2",
    "ID_GAUGE3",           "ID_TEXTCTRL19",
    "ID_TEXTCTRL5",        "ID_TEXTCTRL20",
    "ID_TEXTCTRL28",       "ID_TEXTCTRL29",
    "ID_TEXTCTRL3",        "ID_TEXTCTRL35",
    "ID_TEXTCTRL27",       "ID_TEXTCTRL72",
};
// Both tables are filled by position, so the entries must stay in the field order of
// ShiftMapControls. Two swapped names of the same control type would still compile and pass the
// lookup, and the page would then write into the wrong field.
const ShiftMapControls kSportMapControls = {
    ShiftMapKind::Sport, "ID_PANEL8",
    "ID_STATICTEXT194",  {"ID_STATICTEXT148", "ID_STATICTEXT88", "ID_STATICTEXT153"},
    "ID_BUTTON31",       "ID_BUTTON32",
    "ID_TEXTCTRL50",     "ID_TEXTCTRL52",
    "ID_TEXTCTRL53",     "ID_TEXTCTRL32",
    "ID_BUTTON19",       "ID_BUTTON11",
    "ID_GAUGE4",         "ID_TEXTCTRL62",
    "ID_TEXTCTRL54",     "ID_TEXTCTRL56",
    "ID_TEXTCTRL58",     "ID_TEXTCTRL59",
    "ID_TEXTCTRL30",     "ID_TEXTCTRL60",
    "ID_TEXTCTRL57",     "ID_TEXTCTRL84",
};

namespace {

// A read-out written without raising the field's text event; unchanged text is left alone.
void showText(wxTextCtrl* field, const wxString& text) {
    if (field->GetValue() != text) field->ChangeValue(text);
}

void showNumber(wxTextCtrl* field, int value) {
    showText(field, wxString::Format("%d", value));
}

// The map graph with the vehicle's operating point over it, once live data gave one.
class LiveShiftMapPanel : public ShiftMapPanel {
public:
    using LiveDot = std::function<std::optional<Point>()>;

    // The model and the edit state are kept as references and must outlive the panel. The live dot
    // comes as a callback, not a value, so each paint gets the position for the scroll in force at
    // that moment.
    LiveShiftMapPanel(wxWindow* window, TuningModel& model, GraphEditState& state,
                      ShiftMapKind kind, ShiftMapEditor::GearRatioReader readRatio,
                      DragHandler dragged, LiveDot liveDot)
        : ShiftMapPanel(window, model, state, kind, std::move(readRatio), std::move(dragged)),
          m_model(model),
          m_state(state),
          m_kind(kind),
          m_liveDot(std::move(liveDot)) {}

private:
    void draw(wxDC& dc) override {
        paintShiftGraph(dc, m_model, ShiftGraphView{m_kind, m_state.speedOffset, m_liveDot()});
    }

    const TuningModel& m_model;
    const GraphEditState& m_state;
    ShiftMapKind m_kind;
    LiveDot m_liveDot;
};

}  // namespace

// Controls of this page are searched below `page`, those of other pages below the notebook.
// findControl aborts on a missing name, so the control pointers need no null checks later. The
// model and the edit state are held by reference and must outlive the page.
ShiftMapPage::ShiftMapPage(wxWindow* page, TuningModel& model, const ShiftMapControls& names,
                           GraphEditState& edit, LinkAccess link)
    : Page(page),
      m_page(page),
      m_model(model),
      m_edit(edit),
      m_link(std::move(link)),
      m_kind(names.kind),
      m_speedCaption(findControl<wxStaticText>(page, names.speedCaption)),
      m_tpsReadout(findControl<wxTextCtrl>(page, names.tpsReadout)),
      m_speedReadout(findControl<wxTextCtrl>(page, names.speedReadout)),
      m_scrollLeft(findControl<wxButton>(page, names.scrollLeft)),
      m_scrollRight(findControl<wxButton>(page, names.scrollRight)),
      m_transfer(findControl<wxButton>(page, names.transfer)),
      m_gauge(findControl<wxGauge>(page, names.gauge)) {
    // The other shift-map page and Main Setup live in the same notebook.
    wxWindow* notebook = notebookOf(page);
    const ShiftMapControls& other =
        names.kind == ShiftMapKind::Economy ? kSportMapControls : kEconomyMapControls;
    for (size_t i = 0; i < m_speedLabels.size(); ++i) {
        m_speedLabels[i] = findControl<wxStaticText>(page, names.speedLabels[i]);
        m_otherSpeedLabels[i] = findControl<wxStaticText>(notebook, other.speedLabels[i]);
    }
    m_helpBoxes = {findControl<wxTextCtrl>(page, names.helpBox),
                   findControl<wxTextCtrl>(notebook, other.helpBox)};
    m_rpmFields = {findControl<wxTextCtrl>(page, names.rpmReadout),
                   findControl<wxTextCtrl>(notebook, other.rpmReadout)};
    // Gears count from 1 and the array from 0, so 8th gear sits in slot 7; readGearRatio uses the
    // same shift.
    for (int gear = 1; gear <= 8; ++gear) {
        m_gearRatios[gear - 1] = findControl<wxTextCtrl>(notebook, gearRatioControl(gear).c_str());
    }
    m_tyreWidth = findControl<wxChoice>(notebook, "ID_CHOICE1");
    m_rimSize = findControl<wxChoice>(notebook, "ID_CHOICE2");
    m_aspectRatio = findControl<wxChoice>(notebook, "ID_CHOICE3");
    m_finalDrive = findControl<wxTextCtrl>(notebook, "ID_TEXTCTRL10");

    // The callbacks capture `this`, which works because the page owns the panel through m_panel.
    m_panel = std::make_unique<LiveShiftMapPanel>(
        findControl<wxWindow>(page, names.graph), model, edit, names.kind,
        [this](int gear) { return readGearRatio(gear); },
        [this](const ShiftDragResult& result) { showDrag(result); },
        [this]() -> std::optional<Point> {
            // Without a current reading the graph is drawn with no dot: before the first setLive
            // and again after clearLive.
            if (!m_hasLive) return std::nullopt;
            return shiftLiveDot(m_liveSpeed, m_liveTps, m_edit.speedOffset);
        });
    keepPaintAttributes(m_page);
    m_page->Bind(wxEVT_PAINT, &ShiftMapPage::onPagePaint, this);
    m_scrollLeft->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        scrollTo(scrollSpeedAxisLeft(m_edit.speedOffset));
    });
    m_scrollRight->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        scrollTo(scrollSpeedAxisRight(m_edit.speedOffset));
    });
    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
    bindReadStop(names.readStop);
    bindReadout(names.liveSpeed, LiveReadout::Speed);
    bindReadout(names.liveGear, LiveReadout::Gear);
    bindReadout(names.liveTps, LiveReadout::Tps);
    bindReadout(names.drivingMode, LiveReadout::DrivingMode);
    bindReadout(names.overdrive, LiveReadout::Overdrive);
    bindReadout(names.lowRange, LiveReadout::LowRange);
    bindReadout(names.gearLever, LiveReadout::GearLever);
    bindReadout(names.liveRpm, LiveReadout::Rpm);
    bindReadout(names.torqueConverter, LiveReadout::TorqueConverter);
    // These two fields are registered twice, above for their text and here for their colour.
    bindReadoutColour(names.overdrive, LiveBlink::Overdrive);
    bindReadoutColour(names.lowRange, LiveBlink::LowRange);
}

// The window is not owned here and can outlive this object; a paint arriving later must not reach
// the destroyed handler.
ShiftMapPage::~ShiftMapPage() {
    m_page->Unbind(wxEVT_PAINT, &ShiftMapPage::onPagePaint, this);
}

int ShiftMapPage::speedOffset() const {
    return m_edit.speedOffset;
}

// Stores the offset without touching labels or graphs. They show it after relabelUnits and a
// repaint; scrollTo does the whole sequence.
void ShiftMapPage::setSpeedOffset(int offset) {
    m_edit.speedOffset = offset;
}

// The numbers come from the model's speedFactor, not from `imperial`, so the model must hold the
// new factor before this is called. Labels of the other shift-map page are left alone here.
void ShiftMapPage::relabelUnits(bool imperial) {
    m_speedCaption->SetLabel(imperial ? "Speed (MPh)" : "Speed (km/h)");
    writeSpeedLabels(m_speedLabels);
}

void ShiftMapPage::writeSpeedLabels(const SpeedLabels& labels) const {
    const auto speeds = speedAxisLabels(m_edit.speedOffset, m_model.speedFactor);
    for (size_t i = 0; i < labels.size(); ++i) {
        labels[i]->SetLabel(wxString::Format("%d", speeds[i]));
    }
}

void ShiftMapPage::scrollTo(int offset) {
    // Stored first, because the labels below and the later paint both read the offset from here.
    m_edit.speedOffset = offset;
    // Both graphs scroll, so both pages' labels follow; labels that kept the old values would
    // misstate the speeds on the other page.
    writeSpeedLabels(m_speedLabels);
    writeSpeedLabels(m_otherSpeedLabels);
    // Refreshing the top-level window invalidates its children too, so the other page's graph is
    // reached without a pointer to it.
    wxGetTopLevelParent(m_page)->Refresh();
}

void ShiftMapPage::onPagePaint(wxPaintEvent& event) {
    if (exposesPage()) {
        wxPaintDC dc(m_page);
        clipOffChildren(dc, m_page);
        paintShiftPageAxes(dc);
    } else {
        event.Skip();
    }
    // Runs on each paint, whichever branch was taken, so the tyre settings are brought up to date
    // from Main Setup even when no axes are drawn. A choice with nothing selected yields an empty
    // string.
    refreshTyreSettings(m_model, TyreFields{m_tyreWidth->GetStringSelection().utf8_string(),
                                            m_rimSize->GetStringSelection().utf8_string(),
                                            m_aspectRatio->GetStringSelection().utf8_string(),
                                            m_finalDrive->GetValue().utf8_string()});
}

// Takes gears 1 to 8 and returns nothing until the field has held a valid number once. If it read
// "2.84" and is then changed to "2.x", the result stays 2.84.
std::optional<float> ShiftMapPage::readGearRatio(int gear) {
    // Runs on every motion of a drag with the mouse captured: a bad text shows no box, the
    // read-out keeps the last good ratio and the drag goes on.
    const std::string text = m_gearRatios[gear - 1]->GetValue().utf8_string();
    if (!checkFieldText(gearRatioField(gear), text)) {
        // The parser wants a notifier, but the text has already passed the check, so whatever it
        // reports is dropped with this local object.
        RecordingNotifier unused;
        m_lastGoodRatios[gear - 1] = parseCheckedFloat(text, unused);
    }
    return m_lastGoodRatios[gear - 1];
}

// The help text is handled before the `moved` test, so it can change while the numbers stay as
// they were. An empty help text leaves the boxes with their previous content.
void ShiftMapPage::showDrag(const ShiftDragResult& result) {
    const std::string help = shiftLineHelp(result.helpLine);
    if (!help.empty()) {
        for (wxTextCtrl* box : m_helpBoxes) showText(box, wxString::FromUTF8(help));
    }
    if (!result.moved) return;
    showNumber(m_tpsReadout, result.tps);
    showNumber(m_speedReadout, result.speedDisplay);
    for (wxTextCtrl* field : m_rpmFields) {
        if (result.rpmKnown) {
            showNumber(field, result.rpm);
        } else {
            showText(field, "-");
        }
    }
}

void ShiftMapPage::onTransfer() {
    const bool economy = m_kind == ShiftMapKind::Economy;
    // The job gets its own copy of the model, taken at the click, so later edits on the page do
    // not alter what is being sent.
    runTransfer(m_link, economy ? "Transfer Economy Map" : "Transfer Sport Map", ConnectFirst::Yes,
                [model = m_model, economy](LinkContext& c) {
                    return economy ? transferEconomyMap(c, model) : transferSportMap(c, model);
                });
}

// Feeds the graph's dot; the text fields were registered through bindReadout in the constructor
// and are not written here.
void ShiftMapPage::showLive(const LiveValues& values, const LiveReadouts&) {
    setLive(values.liveSpeed, values.liveTps);
}

namespace {
// Where the live dot is drawn: its pen reaches 7 px out from its centre.
wxRect shiftDotRect(int liveSpeed, int liveTps, int speedOffset) {
    const Point c = shiftLiveDot(liveSpeed, liveTps, speedOffset);
    // 17 is 8 + 1 + 8, which leaves one spare pixel around the pen. A centre at (100, 60) gives x
    // 92 to 108 and y 52 to 68.
    return wxRect(toWxPoint(c) - wxPoint(8, 8), wxSize(17, 17));
}
}  // namespace

void ShiftMapPage::clearLive() {
    if (!m_hasLive) return;
    // RefreshRect merely queues the paint, so clearing m_hasLive afterwards is early enough for
    // the dot to vanish. The rectangle needs the old position, which is still stored.
    m_panel->window()->RefreshRect(shiftDotRect(m_liveSpeed, m_liveTps, m_edit.speedOffset), false);
    m_hasLive = false;
}

void ShiftMapPage::setLive(int liveSpeed, int liveTps) {
    // m_hasLive is part of the test because the stored values start at 0: a first reading of 0
    // km/h and 0 percent would otherwise count as unchanged and show no dot.
    if (m_hasLive && liveSpeed == m_liveSpeed && liveTps == m_liveTps) return;
    // Only where the dot was and where it goes are repainted.
    if (m_hasLive)
        m_panel->window()->RefreshRect(shiftDotRect(m_liveSpeed, m_liveTps, m_edit.speedOffset),
                                       false);
    // The old rectangle had to be queued before these assignments, since it is computed from the
    // values they overwrite.
    m_hasLive = true;
    m_liveSpeed = liveSpeed;
    m_liveTps = liveTps;
    m_panel->window()->RefreshRect(shiftDotRect(m_liveSpeed, m_liveTps, m_edit.speedOffset), false);
}

// The pointer stays owned by the page and is valid as long as the page exists.
std::vector<CurveGraphPanel*> ShiftMapPage::graphPanels() const {
    return {m_panel.get()};
}
