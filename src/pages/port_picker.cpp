// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/port_picker.h"

#ifndef _WIN32
#include <gtk/gtk.h>
#endif
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#ifdef _WIN32
#include <wx/dcscreen.h>
#include <wx/msw/wrapwin.h>
#include <wx/settings.h>
#endif

#include <algorithm>

#include "pages/xrc_lookup.h"

namespace {

// While the drop-down is open the ports are looked at this often, so an adapter plugged in or
// pulled out shows in it without the user opening it again. Nothing looks while it is closed.
constexpr int kWatchIntervalMs = 500;

// A menu takes '&' as the mark of a mnemonic and a tab as the start of an accelerator; a
// product name may hold either.
wxString menuText(const std::string& label) {
    wxString text = wxString::FromUTF8(label);
    text.Replace("&", "&&");
    text.Replace("\t", " ");
    return text;
}

// Closes an open popup menu as Esc would: PopupMenu returns and nothing is chosen.
void dismiss(wxMenu& menu) {
#ifndef _WIN32
    gtk_menu_popdown(GTK_MENU(menu.m_menu));
#else
    (void)menu;
    EndMenu();
#endif
}

#ifndef _WIN32
// The size GTK gives the menu when it pops up. A hidden menu reports no size, so it is shown
// for the measurement; its popup window stays unmapped, so nothing appears on the screen.
wxSize naturalSize(wxMenu& menu) {
    const bool visible = gtk_widget_get_visible(menu.m_menu);
    gtk_widget_show(menu.m_menu);
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(menu.m_menu, nullptr, &natural);
    if (!visible) gtk_widget_hide(menu.m_menu);
    return wxSize(natural.width, natural.height);
}
#else
// Windows sizes a menu only when it opens: the widest item in the menu font, with the room
// Windows leaves for check marks and accelerators, is close enough to place it.
wxSize naturalSize(wxMenu& menu) {
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    int width = 0, height = 0;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        const wxSize text = dc.GetTextExtent(item->GetItemLabelText());
        width = std::max(width, text.x);
        height += std::max(text.y + 6, wxSystemSettings::GetMetric(wxSYS_MENU_Y));
    }
    return wxSize(width + 2 * wxSystemSettings::GetMetric(wxSYS_SMALLICON_X) + 24, height + 6);
}
#endif

}  // namespace

PortPicker::PortPicker(wxWindow* page, wxTextCtrl* portField, std::vector<std::string> firstPorts)
    : m_portField(portField),
      m_button(findControl<wxButton>(page, "ID_PORT_PICKER")),
      m_firstPorts(std::move(firstPorts)) {
#ifdef _WIN32
    // Windows' dialog fonts hold the WGL4 set: the large triangle, not the layout's small one.
    m_button->SetLabel(wxString::FromUTF8("\xE2\x96\xBC"));
#endif
    m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showMenu(); });
    m_watch.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { refreshShownMenu(); });
}

PortPicker::~PortPicker() = default;

void PortPicker::setSystemRoots(std::string devRoot, std::string sysRoot) {
    m_devRoot = std::move(devRoot);
    m_sysRoot = std::move(sysRoot);
}

std::vector<DescribedPort> PortPicker::entries() const {
    std::vector<DescribedPort> all;
    for (const std::string& port : m_firstPorts) all.push_back({port, port});
    for (DescribedPort& port : describeSerialPorts(m_devRoot, m_sysRoot)) {
        const bool listed = std::any_of(all.begin(), all.end(), [&](const DescribedPort& entry) {
            return entry.path == port.path;
        });
        if (!listed) all.push_back(std::move(port));
    }
    return all;
}

std::vector<std::string> PortPicker::ports() const {
    std::vector<std::string> paths;
    for (const DescribedPort& entry : entries()) paths.push_back(entry.path);
    return paths;
}

void PortPicker::choose(const std::string& port) {
    m_portField->ChangeValue(wxString::FromUTF8(port));
}

void PortPicker::fillMenu(wxMenu& menu, const std::vector<DescribedPort>& found) {
    if (found.empty()) {
        menu.Append(wxID_ANY, "No serial ports found")->Enable(false);
    }
    for (size_t i = 0; i < found.size(); ++i) {
        const int id = wxID_HIGHEST + 1 + static_cast<int>(i);
        menu.Append(id, menuText(found[i].label));
        menu.Bind(
            wxEVT_MENU, [this, port = found[i].path](wxCommandEvent&) { choose(port); }, id);
    }
}

wxRect PortPicker::menuRectFor(wxMenu& menu) const {
    // The button sits at the right edge of the page; a menu opened at its left corner would
    // hang out of the window, so it opens leftwards from the button's right edge.
    const wxSize size = naturalSize(menu);

    const wxWindow* top = wxGetTopLevelParent(m_button);
    const wxRect client(top->ClientToScreen(wxPoint(0, 0)), top->GetClientSize());
    const wxRect button = m_button->GetScreenRect();
    wxPoint at(button.GetRight() + 1 - size.x, button.GetBottom() + 1);
    if (at.y + size.y > client.GetBottom() + 1) at.y = button.GetTop() - size.y;
    at.x = std::max(at.x, client.GetLeft());
    at.y = std::max(at.y, client.GetTop());
    return wxRect(at, size);
}

wxRect PortPicker::menuRect() {
    wxMenu menu;
    fillMenu(menu, entries());
    return menuRectFor(menu);
}

void PortPicker::showMenu() {
    if (m_shown) return;
    do {
        m_reopen = false;
        wxMenu menu;
        m_shownEntries = entries();
        fillMenu(menu, m_shownEntries);
        const wxRect at = menuRectFor(menu);
        m_shown = &menu;
        m_watch.Start(kWatchIntervalMs);
        m_button->PopupMenu(&menu, m_button->ScreenToClient(at.GetPosition()));
        m_watch.Stop();
        m_shown = nullptr;
    } while (m_reopen);
}

bool PortPicker::refreshShownMenu() {
    if (!m_shown || entries() == m_shownEntries) return false;
    // Closed and opened again rather than changed in place: the menu is placed by its size
    // when it opens, and a longer name would push it out of the window.
    m_reopen = true;
    dismiss(*m_shown);
    return true;
}

void PortPicker::closeMenu() {
    if (!m_shown) return;
    m_reopen = false;
    dismiss(*m_shown);
}
