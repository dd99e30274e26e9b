// SPDX-License-Identifier: GPL-3.0-or-later
#include "graphs/exact_value_panel.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

namespace {

// Asks the user for a dot's two values and reports, at each edit, what they would store. A request
// goes to the installed asker or, when none is set, to a modal dialog. In the dialog a text change
// runs update(), which parses both fields, passes the numbers to the request's preview and shows
// the answer or the parse error. Nothing here applies the values; the caller gets them back.
wxString fromUtf8(const std::string& text) {
    return wxString::FromUTF8(text.c_str());
}

// "0 to 252 km/h": the range a dragged dot can take on this axis.
std::string rangeText(const ExactAxis& a) {
    if (!a.editable) return "fixed by the graph";
    return formatExactNumber(a.lowest, a.decimals) + " to " +
           formatExactNumber(a.highest, a.decimals) + " " + a.unit;
}

// The asker lives in a function-local static and is returned by reference, so setExactValueAsker()
// assigns the same object askExactValues() reads. It starts empty, which selects the modal dialog.
ExactValueAsker& currentAsker() {
    static ExactValueAsker asker;
    return asker;
}

std::optional<ExactValues> showModal(wxWindow* parent, const ExactValueRequest& request) {
    ExactValueDialog dialog(parent, request);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.typedValues();
}

}  // namespace

ExactValueDialog::ExactValueDialog(wxWindow* parent, ExactValueRequest request)
    : wxDialog(parent, wxID_ANY, "Exact value"), m_request(std::move(request)) {
    // Refers to the member, since the parameter has been moved from.
    const ExactDot& dot = m_request.dot;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, fromUtf8(dot.title)), 0, wxALL, 10);

    auto* grid = new wxFlexGridSizer(3, 6, 10);
    const ExactAxis* axes[2] = {&dot.xAxis, &dot.yAxis};
    const double values[2] = {dot.stored.x, dot.stored.y};
    for (int i = 0; i < 2; ++i) {
        const ExactAxis& a = *axes[i];
        grid->Add(new wxStaticText(this, wxID_ANY, fromUtf8(axisCaption(a))), 0,
                  wxALIGN_CENTER_VERTICAL);
        m_fields[i] = new wxTextCtrl(this, wxID_ANY, formatExactNumber(values[i], a.decimals));
        m_fields[i]->SetName(i == 0 ? "exactX" : "exactY");
        // A coordinate the graph's rules fix is shown but not offered.
        m_fields[i]->Enable(a.editable);
        m_fields[i]->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { update(); });
        grid->Add(m_fields[i], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, fromUtf8(rangeText(a))), 0,
                  wxALIGN_CENTER_VERTICAL);
    }
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);

    // Room for the longest report (three lines), so that the dialog keeps its size as it changes.
    m_stored =
        new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    m_stored->SetName("exactStored");
    // The wider of the field grid and 56 letters; update() wraps to this same width, so the text
    // fits the reserved space.
    m_storedWidth = std::max(grid->CalcMin().x, GetTextExtent(wxString('n', 56)).x);
    m_stored->SetMinSize(wxSize(m_storedWidth, 3 * m_stored->GetCharHeight() + 4));
    top->Add(m_stored, 0, wxALL, 10);

    wxStdDialogButtonSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // The button exists only once CreateStdDialogButtonSizer() has made it as a child of the
    // dialog.
    m_ok = static_cast<wxButton*>(FindWindow(wxID_OK));
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    // Has to follow the creation of the report line and the lookup of OK, as update() uses both
    // pointers.
    update();
    // The first editable field, its text selected, takes what the user types.
    for (wxTextCtrl* field : m_fields) {
        if (field->IsEnabled()) {
            field->SetFocus();
            field->SelectAll();
            break;
        }
    }
}

std::optional<ExactValues> ExactValueDialog::typedValues() const {
    const auto x = parseExactNumber(m_fields[0]->GetValue().utf8_string());
    const auto y = parseExactNumber(m_fields[1]->GetValue().utf8_string());
    if (!x || !y) return std::nullopt;
    return ExactValues{*x, *y};
}

void ExactValueDialog::update() {
    const ExactAxis* axes[2] = {&m_request.dot.xAxis, &m_request.dot.yAxis};
    std::string text;
    for (int i = 0; i < 2; ++i) {
        const std::string typed = m_fields[i]->GetValue().utf8_string();
        // The first field that fails to parse is the one reported, so with both wrong the
        // horizontal one is named.
        if (!parseExactNumber(typed)) {
            text = axes[i]->name + ": \"" + typed + "\" is not a number.";
            break;
        }
    }
    const auto typed = typedValues();
    if (typed) text = storedText(m_request.dot, m_request.preview(*typed));
    m_ok->Enable(typed.has_value());
    m_stored->SetLabel(fromUtf8(text));
    // SetLabel() replaces the whole text, line breaks of the previous wrap included, so each new
    // text is wrapped again.
    m_stored->Wrap(m_storedWidth);
}

std::optional<ExactValues> askExactValues(wxWindow* parent, const ExactValueRequest& request) {
    const ExactValueAsker& asker = currentAsker();
    return asker ? asker(parent, request) : showModal(parent, request);
}

void setExactValueAsker(ExactValueAsker asker) {
    currentAsker() = std::move(asker);
}
