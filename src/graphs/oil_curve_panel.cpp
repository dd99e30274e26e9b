// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/oil_curve_panel.h"

#include <wx/dc.h>
#include <wx/textctrl.h>

#include <vector>

#include "model/tuning_model.h"

namespace {

// Paints the two oil graphs on a wxDC and passes their mouse events to the editors. Each draw()
// works from the dots in m_model: it fits a cubic, samples it into points and strokes them, then
// adds live markers when m_live is set. The calibration graph refits at every paint, while the
// compensation graph takes its samples from m_cache, which refits just the curves marked dirty. A
// drag changes the dots through a short-lived editor, and its result decides whether show()
// updates the read-out and asks for a repaint. Comparison drawing reads another model and leaves
// both models' buffers alone.
const wxColour kAxis(56, 66, 150);
const wxColour kFitGreen(0, 200, 0);
const wxColour kReferenceRed(200, 0, 0);

// The three compensation curves in drawing order.
const struct {
    // The enum value doubles as the index of the curve's first dot in oilCompensationCurves, so
    // changing the enum's numbers would draw other dots. The two member pointers let one loop find
    // the tick and the live value of each curve.
    CompensationCurve curve;
    wxColour colour;
    bool CompensationBoxes::*ticked;
    float OilLiveValues::*compensation;
} kCompensationCurves[] = {
    {CompensationCurve::Converter, wxColour(0, 255, 0), &CompensationBoxes::converter,
     &OilLiveValues::converterCompensation},
    {CompensationCurve::LinePressure, wxColour(100, 50, 55), &CompensationBoxes::linePressure,
     &OilLiveValues::lineCompensation},
    {CompensationCurve::Accumulator, wxColour(0, 0, 255), &CompensationBoxes::accumulator,
     &OilLiveValues::accumulatorCompensation},
};

void setPen(wxDC& dc, const wxColour& colour, wxPenStyle style = wxPENSTYLE_SOLID) {
    dc.SetPen(wxPen(colour, 2, style));
}

// Dots of points first .. first + 4 of `curve` (those that exist).
void drawFiveDots(wxDC& dc, const PointList& curve, int first) {
    for (int i = first; i < first + 5 && i < static_cast<int>(curve.size()); ++i) {
        drawDot(dc, curve[i].x - 5, curve[i].y - 5);
    }
}

}  // namespace

bool OilCurvePanel::show(const OilDragResult& result) {
    // ChangeValue() sets the text without sending a text event, which SetValue() would do, so a
    // drag does not trigger handlers of typed input.
    if (result.refresh) m_readout->ChangeValue(wxString::FromUTF8(result.readout));
    return result.refresh;
}

void OilCalibrationPanel::draw(wxDC& dc) {
    const PointList& curves = m_model.oilCalibrationCurves;
    setPen(dc, kAxis);
    dc.SetBrush(*wxWHITE_BRUSH);
    // Ticks every 37 px (about 20 C); the one at 226 is 0 C.
    for (int y = 4; y < 300; y += 37) dc.DrawLine(0, y, 5, y);
    dc.DrawLine(1, 0, 1, 300);
    dc.DrawLine(0, 299, 500, 299);
    dc.DrawLine(0, 300, 0, 295);

    for (int i = 0; i < static_cast<int>(curves.size()); ++i) {
        // Points 0-4 keep the axis pen; from point 5 on, the reference dots are red.
        if (i == 5) setPen(dc, kReferenceRed);
        drawDot(dc, curves[i].x - 5, curves[i].y - 5);
    }

    setPen(dc, kFitGreen);
    // Both fits share the model's scratch buffer, so this curve must be drawn before the reference
    // is sampled over it.
    m_model.curveScratchCount =
        sampleOilCalibration(fitOilCalibration(curves, 0), m_model.curveScratch);
    drawCurve(dc, m_model.curveScratch, m_model.curveScratchCount);
    setPen(dc, kReferenceRed);
    m_model.curveScratchCount =
        sampleOilCalibration(fitOilCalibration(curves, 5), m_model.curveScratch);
    drawCurve(dc, m_model.curveScratch, m_model.curveScratchCount);

    if (m_live) {
        setPen(dc, kReferenceRed, wxPENSTYLE_SHORT_DASH);
        const int x = oilSensorMarkerX(m_live->oilSensorRaw);
        dc.DrawLine(x, 300, x, 0);
    }
}

// The other model's fits are sampled into buffers of their own: its caches are not ours.
void OilCalibrationPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    const PointList& curves = other.oilCalibrationCurves;
    setComparisonPen(dc);
    PointList samples;
    // 0 and 5 are the first dots of the curve and of its reference.
    for (int first : {0, 5}) {
        const int count = sampleOilCalibration(fitOilCalibration(curves, first), samples);
        drawCurve(dc, samples, count);
    }
    for (const Point& p : curves) drawComparisonDot(dc, p);
}

bool OilCalibrationPanel::press(Point mouse) {
    // The editor lives for this call only. The picked dot is kept in m_state, which is how a later
    // motion() finds it.
    return OilCalibrationEditor(m_model, m_state).press(mouse);
}

std::optional<ExactPoint> OilCalibrationPanel::exactPoint() {
    return ExactPoint(m_model, m_state, ExactGraph(ExactGraphKind::OilCalibration));
}

bool OilCalibrationPanel::motion(Point mouse, bool leftButtonHeld) {
    return show(OilCalibrationEditor(m_model, m_state).motion(mouse, leftButtonHeld));
}

void OilCompensationPanel::draw(wxDC& dc) {
    const PointList& curves = m_model.oilCompensationCurves;
    setPen(dc, kAxis);
    dc.SetBrush(*wxWHITE_BRUSH);
    // A tick every 50 px is 10 %, as samples lie at y = 150 - 5 P: 10 % is at y 100 and -20 % at y
    // 250.
    for (int y = 0; y <= 250; y += 50) dc.DrawLine(0, y, 5, y);
    dc.DrawLine(1, 0, 1, 300);
    dc.DrawLine(0, 299, 400, 299);
    // 350 px span 140 degrees from -40 C, so a tick every 50 px is 20 degrees; x 100 is 0 C.
    for (int x = 0; x <= 350; x += 50) dc.DrawLine(x, 300, x, 295);
    setPen(dc, kAxis, wxPENSTYLE_SHORT_DASH);
    dc.DrawLine(0, 150, 400, 150);  // 0 %

    // The ticks are asked for at each paint, so a changed box shows at the next repaint.
    const CompensationBoxes boxes = m_boxes();
    for (const auto& c : kCompensationCurves) {
        if (!(boxes.*c.ticked)) continue;
        setPen(dc, c.colour);
        drawFiveDots(dc, curves, static_cast<int>(c.curve));
        drawCurve(dc, compensationSamples(m_model, m_cache, c.curve), compensationSampleCount);
        // Live marker: from the bottom up to the curve's live value, then across to the axis.
        if (!m_live) continue;
        setPen(dc, c.colour, wxPENSTYLE_SHORT_DASH);
        const Point m = compensationMarker(m_live->oilTemperature, (*m_live).*c.compensation);
        dc.DrawLine(m.x, 300, m.x, m.y);
        dc.DrawLine(m.x, m.y, 0, m.y);
    }

    // The reference is drawn whatever is ticked, and last, so it lies over the other curves. This
    // call also brings back a solid pen after the dashed markers.
    setPen(dc, kReferenceRed);
    drawFiveDots(dc, curves, static_cast<int>(CompensationCurve::Reference));
    drawCurve(dc, compensationSamples(m_model, m_cache, CompensationCurve::Reference),
              compensationSampleCount);
}

void OilCompensationPanel::drawComparison(wxDC& dc, const TuningModel& other) {
    const PointList& curves = other.oilCompensationCurves;
    const CompensationBoxes boxes = m_boxes();
    std::vector<int> shown;
    for (const auto& c : kCompensationCurves) {
        if (boxes.*c.ticked) shown.push_back(static_cast<int>(c.curve));
    }
    shown.push_back(static_cast<int>(CompensationCurve::Reference));
    setComparisonPen(dc);
    // One buffer serves the curves in turn, each drawn before the next fill.
    PointList samples;
    for (int first : shown) {
        const int count = sampleOilCompensation(fitOilCompensation(curves, first), samples);
        drawCurve(dc, samples, count);
    }
    // The dots get a loop of their own so that no later curve is drawn across them.
    for (int first : shown) {
        for (int i = first; i < first + 5 && i < static_cast<int>(curves.size()); ++i) {
            drawComparisonDot(dc, curves[i]);
        }
    }
}

bool OilCompensationPanel::press(Point mouse) {
    return editor().press(mouse);
}

std::optional<ExactPoint> OilCompensationPanel::exactPoint() {
    ExactGraph graph(ExactGraphKind::OilCompensation);
    graph.boxes = m_boxes();
    return ExactPoint(m_model, m_state, graph, &m_cache);
}

bool OilCompensationPanel::motion(Point mouse, bool leftButtonHeld) {
    // The editor marks the selected dot's curve in m_cache. Without that mark the next draw()
    // would show the moved dot beside the old samples.
    return show(editor().motion(mouse, leftButtonHeld));
}
