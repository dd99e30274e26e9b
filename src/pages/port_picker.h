#pragma once
// The small drop-down beside the port field: lists the serial ports found on this machine and
// puts the chosen one into the field. Typing a name into the field works as before.

#include <string>
#include <vector>

class wxButton;
class wxTextCtrl;
class wxWindow;

class PortPicker {
public:
    PortPicker(wxWindow* page, wxTextCtrl* portField);

    /** The entries the drop-down offers right now. */
    std::vector<std::string> ports() const;
    /** Puts `port` into the port field, as choosing it from the drop-down does. */
    void choose(const std::string& port);

private:
    void showMenu();

    wxTextCtrl* m_portField;
    wxButton* m_button;
};
