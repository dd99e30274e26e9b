// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Oil Compensation page: the calibration and compensation graphs, their temperature axes
// (relabelled by the unit choice), the curve buttons and the transfer.

#include <memory>
#include <optional>
#include <vector>

#include "graphs/oil_curve_editor.h"
#include "graphs/oil_curve_panel.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
class OilCalibrationPanel;
class CurveGraphPanel;
class OilCompensationPanel;
struct GraphEditState;
struct TuningModel;

class OilCompensationPage : public Page {
public:
    OilCompensationPage(wxWindow* page, TuningModel& model, GraphEditState& graphEdit,
                        LinkAccess link);
    ~OilCompensationPage() override;

    /** Writes the fifteen temperature labels in degrees C or, when `imperial`, F. */
    void relabelUnits(bool imperial) override;
    /** The ticks of "Torque Converter", "Line Pressure" and "Accumulator". */
    CompensationBoxes compensationBoxes() const;
    /** The compensation graph's cached samples and refit flags. */
    const OilCurveCache& curveCache() const { return m_curveCache; }
    /** The compensation dots were replaced (a load): refit every curve at the next paint. */
    void curvesReplaced() { m_curveCache.markAll(); }
    void showCalibration() override { curvesReplaced(); }
    /** The live values the graphs mark (none: no markers); they repaint when the values
     *  changed. */
    void setLive(const std::optional<OilLiveValues>& live);
    void showLive(const LiveValues& values, const LiveReadouts& readouts) override;
    void clearLive() override { setLive(std::nullopt); }
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const override;

private:
    struct TemperatureLabel {
        wxStaticText* label;
        int celsius;
    };

    void onSetCalibrationCurve();
    void onSetCompensationCurve();
    /** "Transfer": connects first if needed, then sends the dots and fitted blocks. */
    void onTransfer();
    void refreshWindow();

    TuningModel& m_model;
    LinkAccess m_link;
    std::vector<TemperatureLabel> m_temperatureLabels;
    OilCurveCache m_curveCache;
    wxCheckBox* m_converterBox;
    wxCheckBox* m_linePressureBox;
    wxCheckBox* m_accumulatorBox;
    std::unique_ptr<OilCalibrationPanel> m_calibrationGraph;
    std::unique_ptr<OilCompensationPanel> m_compensationGraph;
    wxWindow* m_page;
    wxButton* m_transfer;
    wxGauge* m_gauge;
    std::optional<OilLiveValues> m_live;  ///< what the graphs mark
};
