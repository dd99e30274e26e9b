// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small drop-down beside the port field: lists the serial ports found on this machine, each
// with what the system knows of it, and puts the chosen one into the field. Typing a name into
// the field works as before.

#include <wx/gdicmn.h>
#include <wx/timer.h>

#include <string>
#include <vector>

#include "link/serial_port.h"

class wxButton;
class wxMenu;
class wxTextCtrl;
class wxWindow;

class PortPicker {
public:
    /** `firstPorts` head the list (the demo's simulated port), before the ports found. */
    PortPicker(wxWindow* page, wxTextCtrl* portField, std::vector<std::string> firstPorts = {});
    ~PortPicker();

    /** Where the ports are looked for: /dev and /sys unless a test gives a made-up tree. */
    void setSystemRoots(std::string devRoot, std::string sysRoot);

    /** The entries the drop-down offers right now, in order: what choosing one puts into the
     *  port field, and the text the drop-down shows for it. */
    std::vector<DescribedPort> entries() const;
    /** What choosing each entry puts into the port field, in the drop-down's order. */
    std::vector<std::string> ports() const;
    /** Puts `port` into the port field, as choosing it from the drop-down does. */
    void choose(const std::string& port);
    /** Where the drop-down opens, on the screen: under the button, its right edge on the
     *  button's, kept inside the window's client area. */
    wxRect menuRect();

    /** The drop-down while it is open, null while it is closed. */
    wxMenu* shownMenu() const { return m_shown; }
    /** Whether the drop-down is looking for ports that come and go; only while it is open. */
    bool watching() const { return m_watch.IsRunning(); }
    /** Looks again for ports while the drop-down is open; when one came or went the drop-down
     *  closes and opens again at once with the new list, placed for its new size. True when it
     *  does. The drop-down's own timer calls this. */
    bool refreshShownMenu();
    /** Closes the open drop-down without choosing anything. */
    void closeMenu();

private:
    void fillMenu(wxMenu& menu, const std::vector<DescribedPort>& found);
    wxRect menuRectFor(wxMenu& menu) const;
    void showMenu();

    wxTextCtrl* m_portField;
    wxButton* m_button;
    std::vector<std::string> m_firstPorts;
    std::string m_devRoot = "/dev";
    std::string m_sysRoot = "/sys";

    wxMenu* m_shown = nullptr;
    std::vector<DescribedPort> m_shownEntries;
    bool m_reopen = false;
    wxTimer m_watch;
};
