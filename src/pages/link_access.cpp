// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/link_access.h"

#include <utility>

#include "link/connection.h"

// Runs a transfer through the access's run function, optionally connecting first, and counts it as
// successful only if the link is still connected afterwards.
LinkResult<bool> runTransfer(const LinkAccess& access, const std::string& what,
                             ConnectFirst connect, LinkAccess::Operation transfer) {
    const bool connectFirst = connect == ConnectFirst::Yes;
    // Read before the operation is handed over and captured by copy, so the operation itself never
    // calls portText().
    const std::string portText = connectFirst ? access.portText() : std::string();
    const auto result = access.run(
        [connectFirst, portText, transfer = std::move(transfer)](LinkContext& c) {
            if (connectFirst && !c.link.connected) {
                // A failed connect leaves its message; the transfer runs on, moving gauges only.
                connectToController(c.link, portText, comPortFileName, c.messages);
            }
            const bool ran = transfer(c);
            // A transfer that returns true with the link down is marked failed and yields false.
            if (ran && !c.link.connected) c.markFailed();
            return ran && c.link.connected;
        },
        what);
    if (access.wroteController) access.wroteController();
    return result;
}
