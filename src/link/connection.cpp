// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/connection.h"

#include <algorithm>
#include <atomic>
#include <fstream>

#include "link/serial_port.h"
#include "model/notifier.h"
#include "platform/atomic_file.h"

namespace {

// Read by connects on the link worker; switched once at start.
std::atomic<bool> g_portMemory{true};

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return "";
    // The search from the end cannot fail here, since a character other than white space was found
    // above.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

std::string portNameToOpen(const std::string& fieldText) {
    const std::string name = trimmed(fieldText);
    return isComName(name) ? name.substr(0, 6) : name;
}

std::string noPortChosenMessage() {
    return "No port is chosen, so nothing was sent. Pick the controller's port with the \u25BE "
           "button beside the port field on Main Setup (or type its name there), then try "
           "again.";
}

bool connectToController(ControllerLink& link, const std::string& fieldText,
                         const std::string& comPortFile, Notifier& notifier) {
    const std::string name = portNameToOpen(fieldText);
    // Returns before the file is written or the port touched, so an empty field leaves a working
    // connection open.
    if (name.empty()) {
        notifier.showMessage(noPortChosenMessage(), "Message");
        return false;
    }
    // The state and name of the old connection are taken before Open replaces them; the failure
    // text below needs both.
    const bool wasConnected = link.connected && link.port.isOpen();
    const std::string previousPort = link.port.name();
    // Remember the field as typed even when the port then fails to open; a file that cannot
    // be written does not stop the connect. Written whole or not at all.
    if (g_portMemory) (void)writeFileAtomically(comPortFile, fieldText);

    // Open closes any earlier handle first, so whatever happens the old line is gone.
    const int result = link.port.Open(name.c_str(), 9600, 0);
    link.lost = false;
    link.connected = result == kOpenOk;
    if (link.connected) return true;

    std::string text =
        "Failed to connect to comport!\n" + describeOpenFailure(name, link.port.lastError());
    if (wasConnected) {
        text += "\nThe connection to " + previousPort + " was closed; the tool is not connected.";
    }
    notifier.showMessage(text, "Message");
    return false;
}

bool disconnect(ControllerLink& link) {
    static const uint8_t quit[] = {'Q', 'T', 'Q', 'T'};
    bool sent = true;
    // Stops at the first failed send, so a dead line is not tried five times. The port is closed
    // and the flags are cleared either way.
    for (int i = 0; i < 5 && sent; ++i) sent = sendBytes(link, quit, 4);
    link.port.Close();
    link.connected = false;
    link.lost = false;
    return sent;
}

std::optional<std::string> readLastPortName(const std::string& comPortFile) {
    std::ifstream file(comPortFile, std::ios::binary);
    // A file that cannot be opened gives nothing, while an empty one gives an empty string.
    if (!file) return std::nullopt;
    std::string line;
    std::getline(file, line);
    // The file is opened in binary mode, so a Windows line end leaves its carriage return on the
    // line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The flag is atomic because the link worker reads it while connecting; a change applies from the
// next time a connect tests it.
void setPortMemory(bool on) {
    g_portMemory = on;
}

std::string startPortName(const std::optional<std::string>& remembered,
                          const std::vector<DescribedPort>& present) {
    // The trimmed name only decides whether a port is named at all; the text comes back as it was
    // remembered. Blank text falls through to the adapter search.
    if (remembered && !portNameToOpen(*remembered).empty()) return *remembered;
    const auto usb = [](const DescribedPort& port) { return port.usb; };
    // With no USB adapter, or with two, the result is empty. Having exactly one also guarantees
    // that the search below finds an element to dereference.
    if (std::count_if(present.begin(), present.end(), usb) != 1) return "";
    return std::find_if(present.begin(), present.end(), usb)->path;
}
