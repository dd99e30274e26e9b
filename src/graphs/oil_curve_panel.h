// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two graphs of the Oil Compensation page: the sensor calibration (degrees C over volts) and
// the compensation curves (percent over degrees C), with the pointer read-out of a drag.

#include <functional>

#include "graphs/curve_graph_panel.h"
#include "graphs/graph_edit_state.h"
#include "graphs/oil_curve_editor.h"

class wxTextCtrl;
struct TuningModel;

/** Live values the oil graphs mark. */
struct OilLiveValues {
    int oilSensorRaw = 0;    ///< 0 .. 255, 255 = 5 V
    int oilTemperature = 0;  ///< degrees C
    float converterCompensation = 0.0f;
    float lineCompensation = 0.0f;
    float accumulatorCompensation = 0.0f;
};

/** Base of the two graphs: model, shared edit state, read-out field, live values. */
class OilCurvePanel : public CurveGraphPanel {
public:
    OilCurvePanel(wxWindow* window, TuningModel& model, GraphEditState& state, wxTextCtrl* readout)
        : CurveGraphPanel(window), m_model(model), m_state(state), m_readout(readout) {}

    /** The live values the markers show; none without live data. */
    void setLive(const std::optional<OilLiveValues>& live) { m_live = live; }

protected:
    void release() override { m_state.release(); }
    /** Shows a drag's read-out; returns whether to repaint. */
    bool show(const OilDragResult& result);

    TuningModel& m_model;
    GraphEditState& m_state;
    wxTextCtrl* m_readout;
    std::optional<OilLiveValues> m_live;
};

/** Calibration graph: green dots with their fit, the red reference and the sensor marker. */
class OilCalibrationPanel : public OilCurvePanel {
public:
    using OilCurvePanel::OilCurvePanel;

protected:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;
};

/** Compensation graph: the ticked curves from their cached samples, their live markers, and the
 *  red reference. The cache and the ticks belong to the page. */
class OilCompensationPanel : public OilCurvePanel {
public:
    OilCompensationPanel(wxWindow* window, TuningModel& model, GraphEditState& state,
                         wxTextCtrl* readout, OilCurveCache& cache,
                         std::function<CompensationBoxes()> boxes)
        : OilCurvePanel(window, model, state, readout), m_cache(cache), m_boxes(std::move(boxes)) {}

protected:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;

private:
    OilCompensationEditor editor() {
        return OilCompensationEditor(m_model, m_state, m_cache, m_boxes());
    }

    OilCurveCache& m_cache;
    std::function<CompensationBoxes()> m_boxes;
};
