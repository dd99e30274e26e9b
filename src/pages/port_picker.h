// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small drop-down beside the port field: lists the serial ports found on this machine and
// puts the chosen one into the field. Typing a name into the field works as before.

#include <wx/gdicmn.h>

#include <string>
#include <vector>

class wxButton;
class wxMenu;
class wxTextCtrl;
class wxWindow;

class PortPicker {
public:
    /** `firstPorts` head the list (the demo's simulated port), before the ports found. */
    PortPicker(wxWindow* page, wxTextCtrl* portField, std::vector<std::string> firstPorts = {});

    /** The entries the drop-down offers right now, in order. */
    std::vector<std::string> ports() const;
    /** Puts `port` into the port field, as choosing it from the drop-down does. */
    void choose(const std::string& port);
    /** Where the drop-down opens, on the screen: under the button, its right edge on the
     *  button's, kept inside the window's client area. */
    wxRect menuRect();

private:
    void fillMenu(wxMenu& menu, const std::vector<std::string>& found);
    wxRect menuRectFor(wxMenu& menu) const;
    void showMenu();

    wxTextCtrl* m_portField;
    wxButton* m_button;
    std::vector<std::string> m_firstPorts;
};
