#include "pages/port_picker.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "link/serial_port.h"
#include "pages/xrc_lookup.h"

PortPicker::PortPicker(wxWindow* page, wxTextCtrl* portField)
    : m_portField(portField), m_button(findControl<wxButton>(page, "ID_PORT_PICKER")) {
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showMenu(); });
}

std::vector<std::string> PortPicker::ports() const {
    return listSerialPorts();
}

void PortPicker::choose(const std::string& port) {
    m_portField->ChangeValue(wxString::FromUTF8(port));
}

void PortPicker::showMenu() {
    const std::vector<std::string> found = ports();
    wxMenu menu;
    if (found.empty()) {
        menu.Append(wxID_ANY, "No serial ports found")->Enable(false);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        const int id = wxID_HIGHEST + 1 + static_cast<int>(i);
        menu.Append(id, wxString::FromUTF8(found[i]));
        menu.Bind(
            wxEVT_MENU, [this, port = found[i]](wxCommandEvent&) { choose(port); }, id);
    }
    m_button->PopupMenu(&menu, 0, m_button->GetSize().y);
}
