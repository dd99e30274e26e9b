// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One transfer on the link: the programming primitives, the page gauge, and what the user is
// told when the line fails or a stop arrives. After the first failure nothing more is sent and
// no gauge moves; the failure is reported once, at the moment it happens.

#include <cstdint>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/memory_items.h"

class TransferRun {
public:
    /** `what` names the transfer in messages, e.g. "the economy map transfer". */
    TransferRun(LinkContext& context, std::string what);

    bool enter();
    bool leave();
    bool write(int value, unsigned address);
    bool write(const MemoryWrite& w) { return write(w.value, w.address); }
    bool write(const std::vector<MemoryWrite>& writes);
    /** Sends `bytes` as one unit with sendBytes (frames and commands that go out whether or not
     *  the link counts as connected). */
    bool send(const uint8_t* bytes, int count);
    /** Reports a gauge value while the transfer is healthy. */
    void gauge(const char* name, int value);

    bool ok() const { return m_ok; }
    LinkContext& context() { return m_context; }

private:
    bool check(bool sent);

    LinkContext& m_context;
    std::string m_what;
    bool m_ok = true;
    bool m_inProgramMode = false;
};

/** The text of a failed or stopped transfer: the link's own words, then what the controller may
 *  now hold and how to complete it. */
std::string partialTransferMessage(const ControllerLink& link, const std::string& what);
