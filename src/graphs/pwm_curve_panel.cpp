// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/pwm_curve_panel.h"

#include <wx/dc.h>

#include "graphs/pwm_curve_editor.h"
#include "graphs/wx_conversions.h"
#include "model/pwm_channel_layout.h"
#include "model/tuning_model.h"

namespace {

// Paints the TPS and duty graphs of one PWM channel and hands presses and motions to the matching
// editor. Both graphs start from the same axes and derive their lines from the model's dots at
// each paint, so a drag needs no cache to be marked. Drawing relies on the order of pen changes,
// because each step uses the pen that the one before it left in the DC. The selected dot lives in
// the shared m_state, since the editors are created anew for each event.
const wxColour kAxisBlue(0, 0, 255);
const wxColour kLineBRed(150, 20, 0);
const wxColour kLiveBlue(0, 0, 200);
const wxColour kCurveGreen(0, 200, 0);

// Which graphs mark the live throttle position.
bool tpsShowsLive(int channel) {
    return channel == 6 || channel == 7;
}
bool dutyShowsLive(int channel) {
    return channel == 7;
}

// Blue axes shared by both graphs: left ticks every 30 px, left and bottom axes, bottom ticks
// every 20 px (X 10 %). Leaves the blue pen and the white dot fill set.
void drawAxes(wxDC& dc) {
    dc.SetPen(wxPen(kAxisBlue, 2, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxWHITE_BRUSH);
    for (int y = 0; y <= 270; y += 30) dc.DrawLine(0, y, 5, y);
    dc.DrawLine(1, 0, 1, 300);
    dc.DrawLine(0, 299, 500, 299);
    for (int x = 0; x <= 200; x += 20) dc.DrawLine(x, 300, x, 295);
}

// The live dot sits on the bottom edge at the live throttle position.
void drawLiveDot(wxDC& dc, int liveTps) {
    // The graph is 2 px wide per percent: a throttle of 50 gives x 95 here, 5 px left of its place
    // at 100.
    drawDot(dc, 2 * liveTps - 5, 295);
}

}  // namespace

void PwmTpsPanel::draw(wxDC& dc) {
    const PointList& curve = m_model.tpsCurve(m_channel);
    drawAxes(dc);

    // Line A is drawn with the blue pen that drawAxes() left set, so it must come before the
    // change to red.
    const auto lineA = lineASegment(computeLineA(curve));
    dc.DrawLine(toWxPoint(lineA[0]), toWxPoint(lineA[1]));
    if (curve.size() >= 2) {
        drawDot(dc, curve[0].x - 3, curve[0].y - 5);
        drawDot(dc, curve[1].x - 5, curve[1].y - 7);
    }

    // Copying the current pen keeps its width and style, and only the colour is replaced.
    wxPen pen = dc.GetPen();
    pen.SetColour(kLineBRed);
    dc.SetPen(pen);
    for (int y = 0; y <= 270; y += 30) dc.DrawLine(195, y, 200, y);
    dc.DrawLine(200, 0, 200, 300);
    if (curve.size() >= 4) {
        // Line B joins its two stored dots directly and ends at them, whereas line A is extended
        // to both edges. The size check guards the access to points 2 and 3.
        dc.DrawLine(toWxPoint(curve[2]), toWxPoint(curve[3]));
        drawDot(dc, curve[2].x - 3, curve[2].y - 5);
        drawDot(dc, curve[3].x - 5, curve[3].y - 7);
    }

    if (tpsShowsLive(m_channel) && m_liveTps) {
        pen.SetColour(kLiveBlue);
        dc.SetPen(pen);
        drawLiveDot(dc, *m_liveTps);
    }
}

void PwmTpsPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    const PointList& curve = other.tpsCurve(m_channel);
    setComparisonPen(dc);
    const auto lineA = lineASegment(computeLineA(curve));
    dc.DrawLine(toWxPoint(lineA[0]), toWxPoint(lineA[1]));
    if (curve.size() >= 4) dc.DrawLine(toWxPoint(curve[2]), toWxPoint(curve[3]));
    for (std::size_t i = 0; i < curve.size() && i < 4; ++i) drawComparisonDot(dc, curve[i]);
}

bool PwmTpsPanel::press(Point mouse) {
    return PwmTpsEditor(m_model, m_state, m_channel).press(mouse);
}

std::optional<ExactPoint> PwmTpsPanel::exactPoint() {
    return ExactPoint(m_model, m_state, ExactGraph(ExactGraphKind::PwmTps, m_channel));
}

bool PwmTpsPanel::motion(Point mouse, bool leftButtonHeld) {
    return PwmTpsEditor(m_model, m_state, m_channel).motion(mouse, leftButtonHeld);
}

void PwmDutyPanel::draw(wxDC& dc) {
    const PointList& curve = m_model.dutyCurve(m_channel);
    drawAxes(dc);
    // The dots come before the pen turns green, so they keep the blue of the axes.
    for (const Point& p : curve) drawDot(dc, p.x - 5, p.y - 5);

    wxPen pen = dc.GetPen();
    pen.SetColour(kCurveGreen);
    dc.SetPen(pen);
    // The count is stored beside the buffer because sampling only ever grows it; points past the
    // count may be left from an earlier use.
    m_model.curveScratchCount = sampleDutyCurve(fitCubic(curve), m_model.curveScratch);
    drawCurve(dc, m_model.curveScratch, m_model.curveScratchCount);

    if (dutyShowsLive(m_channel) && m_liveTps) drawLiveDot(dc, *m_liveTps);
}

void PwmDutyPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    const PointList& curve = other.dutyCurve(m_channel);
    setComparisonPen(dc);
    PointList samples;  // the other model's drawing buffer is not ours to fill
    const int count = sampleDutyCurve(fitCubic(curve), samples);
    drawCurve(dc, samples, count);
    for (const Point& p : curve) drawComparisonDot(dc, p);
}

bool PwmDutyPanel::press(Point mouse) {
    return PwmDutyEditor(m_model, m_state, m_channel).press(mouse);
}

std::optional<ExactPoint> PwmDutyPanel::exactPoint() {
    ExactGraph graph(ExactGraphKind::PwmDuty, m_channel);
    // The line-pressure layout hides the TPS graph beside; the duty graph then reads throttle.
    const wxWindow* tps =
        wxWindow::FindWindowByName(pwmChannelControls(m_channel).tpsGraph, window()->GetParent());
    // IsShown() tells whether the graph itself is hidden, not whether its page is on screen, so
    // the answer does not depend on the page being visible. If no such window is found, the flag
    // is false.
    graph.linePressureLayout = tps && !tps->IsShown();
    return ExactPoint(m_model, m_state, graph);
}

bool PwmDutyPanel::motion(Point mouse, bool leftButtonHeld) {
    return PwmDutyEditor(m_model, m_state, m_channel).motion(mouse, leftButtonHeld);
}
