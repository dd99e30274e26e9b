// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two graphs of a PWM channel page: the TPS curve (lines A and B) and the duty curve (the
// cubic through five dots). Drawing and dragging work on the model's curves of one channel.

#include <optional>

#include "graphs/curve_graph_panel.h"
#include "graphs/graph_edit_state.h"

struct TuningModel;

/** Base of the two graphs: the channel, the model, the shared edit state, the live throttle. */
class PwmCurvePanel : public CurveGraphPanel {
public:
    PwmCurvePanel(wxWindow* window, TuningModel& model, GraphEditState& state, int channel)
        : CurveGraphPanel(window), m_model(model), m_state(state), m_channel(channel) {}

    int channel() const { return m_channel; }
    /** The live throttle position (percent) that the live dot marks; none without live data. */
    void setLiveTps(std::optional<int> liveTps) { m_liveTps = liveTps; }

protected:
    void release() override { m_state.release(); }

    TuningModel& m_model;
    GraphEditState& m_state;
    const int m_channel;
    std::optional<int> m_liveTps;
};

/** The left graph: line A on the left scale (points 0 and 1, drawn across the full width), line
 *  B on the right scale (points 2 and 3); channels 6 and 7 mark the live throttle. */
class PwmTpsPanel : public PwmCurvePanel {
public:
    using PwmCurvePanel::PwmCurvePanel;

protected:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;
};

/** The right graph: the duty dots and the fitted cubic; channel 7 marks the live throttle. */
class PwmDutyPanel : public PwmCurvePanel {
public:
    using PwmCurvePanel::PwmCurvePanel;

protected:
    void draw(wxDC& dc) override;
    void drawComparison(wxDC& dc, const TuningModel& other) override;
    bool press(Point mouse) override;
    std::optional<ExactPoint> exactPoint() override;
    bool motion(Point mouse, bool leftButtonHeld) override;
};
