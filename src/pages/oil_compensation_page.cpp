// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/oil_compensation_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "graphs/oil_curve_panel.h"
#include "model/units.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

namespace {

// Calibration axis first (top to bottom), then the compensation axis (left to right).
const struct {
    const char* control;
    // Stays in Celsius whichever unit is shown. relabelUnits converts from this value each time,
    // so switching units back and forth adds no rounding.
    int celsius;
} kTemperatureLabels[] = {
    {"ID_STATICTEXT50", 100}, {"ID_STATICTEXT51", 80},  {"ID_STATICTEXT52", 60},
    {"ID_STATICTEXT53", 40},  {"ID_STATICTEXT54", 20},  {"ID_STATICTEXT55", 0},
    {"ID_STATICTEXT56", -20}, {"ID_STATICTEXT57", -40}, {"ID_STATICTEXT58", -20},
    {"ID_STATICTEXT59", 0},   {"ID_STATICTEXT60", 20},  {"ID_STATICTEXT133", 40},
    {"ID_STATICTEXT150", 60}, {"ID_STATICTEXT179", 80}, {"ID_STATICTEXT180", 100},
};

// Radio buttons outside the visible area; selecting one only repaints.
const char* const kRepaintRadios[] = {"ID_RADIOBUTTON7", "ID_RADIOBUTTON8", "ID_RADIOBUTTON9"};

}  // namespace

// Both graphs are created in the body, after the tick boxes and the curve cache they depend on
// exist. They share the model, the edit state and one read-out field. The cache is declared before
// the graphs in the header, so it is destroyed after them.
OilCompensationPage::OilCompensationPage(wxWindow* page, TuningModel& model,
                                         GraphEditState& graphEdit, LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_converterBox(findControl<wxCheckBox>(page, "ID_CHECKBOX170")),
      m_linePressureBox(findControl<wxCheckBox>(page, "ID_CHECKBOX171")),
      m_accumulatorBox(findControl<wxCheckBox>(page, "ID_CHECKBOX169")),
      m_page(page),
      m_transfer(findControl<wxButton>(page, "ID_BUTTON33")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE6")) {
    // Only collects the labels with their temperatures; their text changes first when relabelUnits
    // is called.
    for (const auto& row : kTemperatureLabels) {
        m_temperatureLabels.push_back({findControl<wxStaticText>(page, row.control), row.celsius});
    }
    auto* readout = findControl<wxTextCtrl>(page, "ID_TEXTCTRL47");
    m_calibrationGraph = std::make_unique<OilCalibrationPanel>(
        findControl<wxWindow>(page, "ID_PANEL39"), model, graphEdit, readout);
    // The ticks go in as a callable, not as values, so the panel gets the state of the boxes at
    // the moment it asks.
    m_compensationGraph = std::make_unique<OilCompensationPanel>(
        findControl<wxWindow>(page, "ID_PANEL40"), model, graphEdit, readout, m_curveCache,
        [this] { return compensationBoxes(); });

    // The handler stores nothing: the boxes themselves hold the state, and the repaint makes the
    // graphs show it.
    for (wxCheckBox* box : {m_converterBox, m_linePressureBox, m_accumulatorBox}) {
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { refreshWindow(); });
    }
    for (const char* name : kRepaintRadios) {
        findControl<wxRadioButton>(page, name)->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
            refreshWindow();
        });
    }
    findControl<wxButton>(page, "ID_BUTTON37")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        onSetCalibrationCurve();
    });
    findControl<wxButton>(page, "ID_BUTTON38")->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        onSetCompensationCurve();
    });
    m_transfer->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onTransfer(); });
    bindReadout("ID_TEXTCTRL48", LiveReadout::SensorVolts);
    bindReadout("ID_TEXTCTRL46", LiveReadout::OilTemperature);
}

OilCompensationPage::~OilCompensationPage() = default;

void OilCompensationPage::relabelUnits(bool imperial) {
    for (const TemperatureLabel& t : m_temperatureLabels) {
        t.label->SetLabel(temperatureLabel(t.celsius, imperial));
    }
}

// The values are matched by position, so their order must follow the fields of CompensationBoxes.
CompensationBoxes OilCompensationPage::compensationBoxes() const {
    return CompensationBoxes{m_converterBox->GetValue(), m_linePressureBox->GetValue(),
                             m_accumulatorBox->GetValue()};
}

// Live frames arrive continually, so both graphs are repainted only when a marked value changes. A
// second frame with the same five values returns early; if only the oil temperature goes from 80
// to 81, both repaint. A field added to OilLiveValues must be added to `same` too, or its changes
// would go unnoticed.
void OilCompensationPage::setLive(const std::optional<OilLiveValues>& live) {
    auto same = [](const OilLiveValues& a, const OilLiveValues& b) {
        return a.oilSensorRaw == b.oilSensorRaw && a.oilTemperature == b.oilTemperature &&
               a.converterCompensation == b.converterCompensation &&
               a.lineCompensation == b.lineCompensation &&
               a.accumulatorCompensation == b.accumulatorCompensation;
    };
    // Two empty states count as equal. `*m_live` is reached only when both hold a value, because
    // the first test has matched them and `!live` has ruled out empty. Going from values to none,
    // or back, always passes on.
    if (live.has_value() == m_live.has_value() && (!live || same(*live, *m_live))) return;
    m_live = live;
    // Both graphs get the values before either is refreshed; Refresh only requests a paint, which
    // happens later.
    m_calibrationGraph->setLive(live);
    m_compensationGraph->setLive(live);
    m_calibrationGraph->window()->Refresh();
    m_compensationGraph->window()->Refresh();
}

// The values are matched by position with the fields of OilLiveValues. The readouts are not needed
// here, since the bound text fields are written by showReadouts.
void OilCompensationPage::showLive(const LiveValues& v, const LiveReadouts&) {
    setLive(OilLiveValues{v.oilSensorRaw, v.oilTemperature, v.converterCompensation,
                          v.lineCompensation, v.accumulatorCompensation});
}

void OilCompensationPage::onSetCalibrationCurve() {
    setCalibrationReference(m_model);
    refreshWindow();
}

// Uses the ticks as they stand at the press. Unlike the calibration curve, this step also needs
// the curve cache.
void OilCompensationPage::onSetCompensationCurve() {
    setCompensationReference(m_model, compensationBoxes(), m_curveCache);
    refreshWindow();
}

// Everything sent comes from a copy of the model taken at the press, so dragging a dot during the
// transfer does not alter it. No control is read, so there are no fields to check first.
void OilCompensationPage::onTransfer() {
    runTransfer(m_link, "Transfer Oil Compensation", ConnectFirst::Yes,
                [model = m_model](LinkContext& c) { return transferOilCompensation(c, model); });
}

// Refreshing the top-level window repaints its children as well, both graphs included. The result
// is null when the page has no top-level ancestor.
void OilCompensationPage::refreshWindow() {
    if (wxWindow* top = wxGetTopLevelParent(m_page)) top->Refresh();
}

// The pointers stay owned by this page. The base class uses this list to pass on the comparison
// and the edit listener.
std::vector<CurveGraphPanel*> OilCompensationPage::graphPanels() const {
    return {m_calibrationGraph.get(), m_compensationGraph.get()};
}
