// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfers/transfer_run.h"

#include <utility>

#include "link/controller_link.h"

// Carries one transfer over the link and remembers whether it is still healthy and whether
// programming mode may be on. Entering, writing, sending and leaving hand their result to check,
// which reports the first failure and clears m_ok for good. Callers can therefore chain the calls
// and test ok() only at the end.
TransferRun::TransferRun(LinkContext& context, std::string what)
    : m_context(context), m_what(std::move(what)) {}

std::string partialTransferMessage(const ControllerLink& link, const std::string& what) {
    return interruptionMessage(link, what) +
           "\nThe controller may now hold a partly written calibration. Sending it again once "
           "the connection is back completes it.";
}

bool TransferRun::check(bool sent) {
    if (sent) return true;
    m_ok = false;
    ControllerLink& link = m_context.link;
    if (link.lost) {
        m_context.fail(partialTransferMessage(link, m_what));
        return false;
    }
    // A stop request: the leave command is not cut by it, so the controller does not stay in
    // programming mode. The worker reports the operation as stopped.
    if (m_inProgramMode && !leaveProgramMode(link)) {
        m_context.fail(partialTransferMessage(link, m_what));
        return false;
    }
    m_inProgramMode = false;
    m_context.messages.showMessage(partialTransferMessage(link, m_what), "Message");
    return false;
}

bool TransferRun::enter() {
    if (!m_ok) return false;
    // Set before the enter command goes out, so a stop that arrives halfway through entering still
    // makes check leave programming mode. Without a connection there is nothing to leave.
    m_inProgramMode = m_context.link.connected;
    return check(enterProgramMode(m_context.link));
}

bool TransferRun::leave() {
    if (!m_ok) return false;
    const bool left = leaveProgramMode(m_context.link);
    // Cleared only on success; after a stopped leave, check sees the flag and tries to leave once
    // more.
    if (left) m_inProgramMode = false;
    return check(left);
}

bool TransferRun::write(int value, unsigned address) {
    return m_ok && check(writeByteAt(m_context.link, value, address));
}

bool TransferRun::write(const std::vector<MemoryWrite>& writes) {
    for (const MemoryWrite& w : writes) {
        if (!write(w)) return false;
    }
    return m_ok;
}

bool TransferRun::send(const uint8_t* bytes, int count) {
    return m_ok && check(sendBytes(m_context.link, bytes, count));
}

void TransferRun::gauge(const char* name, int value) {
    if (m_ok) m_context.progress(name, value);
}
