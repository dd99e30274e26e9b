// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "files/map_diff.h"
#include "graphs/curve_graph_panel.h"
#include "graphs/paint_window.h"
#include "graphs/wx_conversions.h"
#include "pages/readout_field.h"
#include "pages/xrc_lookup.h"

namespace {

/** Background of a field whose value differs from the compared file's. */
const wxColour kDifferentField(255, 247, 184);

}  // namespace

// The window is kept but not owned. It is set before a derived constructor's body runs, so the
// bind methods, which look controls up beneath it, can be called there.
Page::Page(wxWindow* window) : m_window(window) {}

Page::~Page() = default;

// Reaches the panels that graphPanels returns at this moment; a page that does not override it has
// none and nothing happens.
void Page::setComparison(const TuningModel* other) {
    for (CurveGraphPanel* panel : graphPanels()) panel->setComparison(other);
}

void Page::setEditListener(EditListener* listener, const std::string& pageName) {
    for (CurveGraphPanel* panel : graphPanels()) panel->setEditListener(listener, pageName);
}

// Takes the rectangle of each visible child away from the region to repaint. If a read-out alone
// was invalidated, its own rectangle empties the region and the result is false; one pixel left
// between the children gives true.
bool Page::exposesPage() const {
    wxRegion region = exactUpdateRegion(m_window);
    for (const wxWindow* child : m_window->GetChildren()) {
        // A hidden child covers nothing, so the page must still draw the area beneath it.
        if (child->IsShown()) region.Subtract(child->GetRect());
        if (region.IsEmpty()) return false;
    }
    return true;
}

void Page::bindReadout(const char* name, LiveReadout readout) {
    // From here on the name finds the ReadoutField and no longer the text control. readoutField
    // and bindReadoutColour rely on that, so this binding has to come first.
    m_readoutTexts.push_back({new ReadoutField(findControl<wxTextCtrl>(m_window, name)), readout});
}

ReadoutField* Page::readoutField(const char* name) const {
    return findControl<ReadoutField>(m_window, name);
}

void Page::bindReadoutGauge(const char* name, LiveGauge gauge) {
    m_readoutGauges.push_back({findControl<wxGauge>(m_window, name), gauge});
}

void Page::bindReadoutColour(const char* name, LiveBlink pair) {
    m_readoutColours.push_back({readoutField(name), pair});
}

void Page::clearReadouts() {
    // A coloured read-out is one of the texts: clearing gives it the layout's colour back.
    for (const auto& t : m_readoutTexts) t.control->clear();
    for (const auto& g : m_readoutGauges) {
        if (g.control->GetValue() != 0) g.control->SetValue(0);
    }
}

// Gauges are compared here before they are set; texts and colours are handed to the read-out field
// on every call.
void Page::showReadouts(const LiveReadouts& r) {
    for (const auto& t : m_readoutTexts) t.control->setText(wxString::FromUTF8(r.text(t.which)));
    for (const auto& g : m_readoutGauges) {
        if (g.control->GetValue() != r.gauge(g.which)) g.control->SetValue(r.gauge(g.which));
    }
    for (const auto& c : m_readoutColours) c.control->setFill(toWxColour(r.colour(c.which)));
}

// Until this is called m_readStop is null, and setReadStopLabel and onReadStop do nothing. It must
// therefore run before onReadStop, or the press stays unbound.
void Page::bindReadStop(const char* name) {
    m_readStop = findControl<wxButton>(m_window, name);
}

void Page::setReadStopLabel(const wxString& label) {
    if (m_readStop) m_readStop->SetLabel(label);
}

void Page::onReadStop(const std::function<void()>& readStop) {
    // The function is copied into the handler because the caller's object may be gone by the time
    // of a press.
    if (m_readStop) m_readStop->Bind(wxEVT_BUTTON, [readStop](wxCommandEvent&) { readStop(); });
}

// Fills the list that reading, writing and tinting all walk. Rows without a control are skipped.
void Page::bindSettings(FieldPage page) {
    for (const FieldRow* row : fieldsOnPage(page)) {
        if (!row->inControl()) continue;
        m_settings.push_back({row, findControl<wxWindow>(m_window, row->control)});
    }
}

wxWindow* Page::settingControl(const FieldRow& row) const {
    for (const BoundSetting& b : m_settings) {
        // Compares addresses, not contents, so the caller must pass the field table's own row; a
        // copy would not be found.
        if (b.row == &row) return b.control;
    }
    return nullptr;
}

// The casts are unchecked: a row's format must match the kind of control the layout gives it. Text
// is stored as typed, without parsing, so checking it is left to the caller. Settings not bound on
// this page stay untouched.
void Page::readSettings(ControlSettings& into) const {
    for (const BoundSetting& b : m_settings) {
        switch (b.row->format) {
            case FieldFormat::WholeNumber:
            case FieldFormat::Decimal:
                b.row->text(into) = static_cast<wxTextCtrl*>(b.control)->GetValue().utf8_string();
                break;
            case FieldFormat::Choice:
                // Without a selection this stores wxNOT_FOUND, which is -1.
                b.row->index(into) = static_cast<wxChoice*>(b.control)->GetSelection();
                break;
            case FieldFormat::TickBox:
                b.row->tick(into) = static_cast<wxCheckBox*>(b.control)->GetValue();
                break;
            default:
                break;
        }
    }
}

void Page::writeSettings(const ControlSettings& from) const {
    // Change, SetSelection and SetValue raise no control events.
    for (const BoundSetting& b : m_settings) {
        switch (b.row->format) {
            case FieldFormat::WholeNumber:
            case FieldFormat::Decimal:
                static_cast<wxTextCtrl*>(b.control)->ChangeValue(
                    wxString::FromUTF8(b.row->textIn(from)));
                break;
            case FieldFormat::Choice:
                // An index of -1 clears the selection, so an unselected choice survives being read
                // and written back.
                static_cast<wxChoice*>(b.control)->SetSelection(b.row->indexIn(from));
                break;
            case FieldFormat::TickBox:
                static_cast<wxCheckBox*>(b.control)->SetValue(b.row->tickIn(from));
                break;
            default:
                break;
        }
    }
}

void Page::tintDifferences(const std::vector<MapDiffItem>& differences,
                           const DifferenceTips& tips) {
    for (const MapDiffItem& d : differences) {
        // The differences name the settings of every page; this page marks its own.
        if (wxWindow* field = d.field ? settingControl(*d.field) : nullptr) {
            tintControl(field, d.valueB, tips);
        }
    }
}

// Remembers the background before changing it. Call clearDifferences before marking again: a
// control tinted twice would have the tint recorded as its own colour, and clearing would then
// leave it tinted.
void Page::tintControl(wxWindow* control, const std::string& comparedValue,
                       const DifferenceTips& tips) {
    // UseBgCol tells whether the colour was set on the control itself or is just the default,
    // which decides how it is restored.
    m_tinted.push_back({control, control->UseBgCol(), control->GetBackgroundColour()});
    control->SetBackgroundColour(kDifferentField);
    // The compared value is in the tip whether user tips are on or not: the tint alone does not
    // say what the other file holds.
    wxString tip = "Compared file: " + wxString::FromUTF8(comparedValue);
    // With tips on, a compared value of 6500 and a layout tip "Limit" give "Compared file: 6500",
    // a blank line, then "Limit". With tips off, only the first part appears.
    if (const auto layout = tips.layout.find(control); tips.shown && layout != tips.layout.end()) {
        tip += "\n\n" + layout->second;
    }
    control->SetToolTip(tip);
    control->Refresh();
}

void Page::clearDifferences(const DifferenceTips& tips) {
    for (const Tinted& t : m_tinted) {
        // The weak reference turns null when the window is destroyed, so a control that went away
        // is skipped.
        wxWindow* field = t.window.get();
        if (!field) continue;
        // A field that had no colour of its own gets wxNullColour, which returns it to the default
        // instead of fixing today's default on it.
        field->SetBackgroundColour(t.ownColour ? t.colour : wxNullColour);
        const auto layout = tips.layout.find(field);
        // Follows the tip setting passed now, which may differ from the one in force when the
        // field was tinted.
        if (tips.shown && layout != tips.layout.end()) {
            field->SetToolTip(layout->second);
        } else {
            field->UnsetToolTip();
        }
        field->Refresh();
    }
    // Emptied so that the next marking records the restored colours and a repeated clear does
    // nothing.
    m_tinted.clear();
}
