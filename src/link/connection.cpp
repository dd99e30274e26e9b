#include "link/connection.h"

#include <fstream>

#include "model/notifier.h"

std::string portNameToOpen(const std::string& fieldText) {
    const bool comName = fieldText.compare(0, 3, "COM") == 0;
    return comName ? fieldText.substr(0, 6) : fieldText;
}

bool connectToController(ControllerLink& link, const std::string& fieldText,
                         const std::string& comPortFile, Notifier& notifier) {
    {
        // Remember the name even when the port then fails to open; a file that cannot be
        // written does not stop the connect.
        std::ofstream file(comPortFile, std::ios::binary | std::ios::trunc);
        file << fieldText;
    }
    const std::string name = portNameToOpen(fieldText);
    if (link.port.Open(name.c_str(), 9600, 0) != kOpenOk) {
        // Open has closed any earlier handle, so the link is no longer connected either.
        link.connected = false;
        notifier.showMessage("Failed to connect to comport!", "Message");
        return false;
    }
    link.connected = true;
    return true;
}

void disconnect(ControllerLink& link) {
    static const uint8_t quit[] = {'Q', 'T', 'Q', 'T'};
    for (int i = 0; i < 5; ++i) sendBytes(link, quit, 4);
    link.port.Close();
    link.connected = false;
}

std::optional<std::string> readLastPortName(const std::string& comPortFile) {
    std::ifstream file(comPortFile, std::ios::binary);
    if (!file) return std::nullopt;
    std::string line;
    std::getline(file, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}
