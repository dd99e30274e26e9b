// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog of a dot's exact values: a number field per axis in the graph's units, a line that
// tells what will be stored (kept up to date while the user types), OK and Cancel. Text that is
// not a number disables OK and says which field holds it.

#include <wx/dialog.h>

#include <functional>
#include <optional>

#include "graphs/exact_point.h"

class wxButton;
class wxStaticText;
class wxTextCtrl;

/** What the dialog shows, and how it learns what typed values would store. */
struct ExactValueRequest {
    ExactDot dot;
    std::function<ExactOutcome(ExactValues)> preview;
};

/** The dialog itself; askExactValues shows it modally. */
class ExactValueDialog : public wxDialog {
public:
    ExactValueDialog(wxWindow* parent, ExactValueRequest request);

    wxTextCtrl* xField() const { return m_fields[0]; }
    wxTextCtrl* yField() const { return m_fields[1]; }
    /** "Will be stored as ...", or why OK is off. */
    wxStaticText* storedLine() const { return m_stored; }
    wxButton* okButton() const { return m_ok; }
    /** Both fields as numbers; nothing while one of them is not a number. */
    std::optional<ExactValues> typedValues() const;

private:
    void update();

    ExactValueRequest m_request;
    wxTextCtrl* m_fields[2] = {nullptr, nullptr};
    wxStaticText* m_stored = nullptr;
    wxButton* m_ok = nullptr;
    int m_storedWidth = 0;
};

/** Asks for a dot's values: the typed values on OK, nothing on Cancel. */
using ExactValueAsker =
    std::function<std::optional<ExactValues>(wxWindow* parent, const ExactValueRequest& request)>;

/** Asks through the current asker: the modal dialog, or what a test put in its place. */
std::optional<ExactValues> askExactValues(wxWindow* parent, const ExactValueRequest& request);
/** Replaces the modal dialog (tests answer it); an empty function restores it. */
void setExactValueAsker(ExactValueAsker asker);
