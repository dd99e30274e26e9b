#include "pages/page.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "files/map_diff.h"
#include "graphs/curve_graph_panel.h"
#include "graphs/wx_conversions.h"
#include "pages/xrc_lookup.h"

namespace {

/** Background of a field whose value differs from the compared file's. */
const wxColour kDifferentField(255, 247, 184);

}  // namespace

Page::Page(wxWindow* window) : m_window(window) {}

Page::~Page() = default;

void Page::setComparison(const TuningModel* other) {
    for (CurveGraphPanel* panel : graphPanels()) panel->setComparison(other);
}

void Page::setEditListener(EditListener* listener, const std::string& pageName) {
    for (CurveGraphPanel* panel : graphPanels()) panel->setEditListener(listener, pageName);
}

void Page::bindReadout(const char* name, LiveReadout readout) {
    m_readoutTexts.push_back({findControl<wxTextCtrl>(m_window, name), readout});
}

void Page::bindReadoutGauge(const char* name, LiveGauge gauge) {
    m_readoutGauges.push_back({findControl<wxGauge>(m_window, name), gauge});
}

void Page::bindReadoutColour(const char* name, LiveBlink pair) {
    m_readoutColours.push_back({findControl<wxTextCtrl>(m_window, name), pair});
}

void Page::showReadouts(const LiveReadouts& r) {
    for (const auto& t : m_readoutTexts) {
        const wxString text = wxString::FromUTF8(r.text(t.which));
        if (t.control->GetValue() != text) t.control->ChangeValue(text);
    }
    for (const auto& g : m_readoutGauges) {
        if (g.control->GetValue() != r.gauge(g.which)) g.control->SetValue(r.gauge(g.which));
    }
    for (const auto& c : m_readoutColours) {
        const wxColour colour = toWxColour(r.colour(c.which));
        if (c.control->GetBackgroundColour() != colour) {
            c.control->SetBackgroundColour(colour);
            c.control->Refresh();
        }
    }
}

void Page::bindReadStop(const char* name) {
    m_readStop = findControl<wxButton>(m_window, name);
}

void Page::setReadStopLabel(const wxString& label) {
    if (m_readStop) m_readStop->SetLabel(label);
}

void Page::onReadStop(const std::function<void()>& readStop) {
    if (m_readStop) m_readStop->Bind(wxEVT_BUTTON, [readStop](wxCommandEvent&) { readStop(); });
}

void Page::tintDifferences(const std::vector<MapDiffItem>& differences,
                           const DifferenceTips& tips) {
    for (const MapDiffItem& d : differences) {
        if (d.control.empty()) continue;
        // The differences name the controls of every page; this page marks its own.
        wxWindow* field = wxWindow::FindWindowByName(d.control, m_window);
        if (!field) continue;
        m_tinted.push_back({field, field->UseBgCol(), field->GetBackgroundColour()});
        field->SetBackgroundColour(kDifferentField);
        if (tips.shown) {
            wxString tip = "Compared file: " + wxString::FromUTF8(d.valueB);
            if (const auto layout = tips.layout.find(field); layout != tips.layout.end()) {
                tip += "\n\n" + layout->second;
            }
            field->SetToolTip(tip);
        }
        field->Refresh();
    }
}

void Page::clearDifferences(const DifferenceTips& tips) {
    for (const Tinted& t : m_tinted) {
        wxWindow* field = t.window.get();
        if (!field) continue;
        field->SetBackgroundColour(t.ownColour ? t.colour : wxNullColour);
        const auto layout = tips.layout.find(field);
        if (tips.shown && layout != tips.layout.end()) {
            field->SetToolTip(layout->second);
        } else {
            field->UnsetToolTip();
        }
        field->Refresh();
    }
    m_tinted.clear();
}
