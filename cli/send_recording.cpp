#include "send_recording.h"

#ifndef _WIN32  // the Windows twin of recordSendAll is send_recording_win32.cpp
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "link/controller_link.h"
#include "link/link_worker.h"
#include "transfers/transfers.h"

namespace cli {

namespace {

constexpr uint8_t kFrameStart = 0x0D;
constexpr uint8_t kFrameEnd = 0x0A;
constexpr int kFrameLength = 5;

// Written after the send: eight 0xFF never occur in the protocol's stream (every five
// consecutive bytes of frames hold a framing byte, commands are letters).
const std::vector<uint8_t> kEndMarker(8, 0xFF);

// The recording line runs at this rate, so the link's line clock adds next to nothing; only
// the send's programming-mode pauses take time.
constexpr int kRecordingBaud = 4000000;

bool command(const std::vector<uint8_t>& s, std::size_t i, const char* word) {
    return i + 3 <= s.size() && s[i] == word[0] && s[i + 1] == word[1] && s[i + 2] == word[2];
}

#ifndef _WIN32
// The master side of a pseudo-terminal, closed on scope exit.
struct Master {
    int fd = -1;
    ~Master() {
        if (fd >= 0) ::close(fd);
    }
};
#endif

}  // namespace

StreamWrites writesOfStream(const std::vector<uint8_t>& s) {
    StreamWrites out;
    bool programming = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == kFrameStart && i + kFrameLength <= s.size() &&
            s[i + kFrameLength - 1] == kFrameEnd) {
            if (programming) {
                const unsigned address = 255u * s[i + 1] + s[i + 2];
                if (address < kControllerMemorySize) {
                    out.last[address] = s[i + 3];
                    ++out.frames;
                }
            }
            i += kFrameLength;
        } else if (command(s, i, "RDM")) {
            programming = true;
            i += 3;
        } else if (command(s, i, "XDM")) {
            programming = false;
            i += 3;
        } else {
            out.error = "unexpected byte " + std::to_string(s[i]) + " at position " +
                        std::to_string(i) + " of the recorded send";
            return out;
        }
    }
    out.ok = true;
    return out;
}

#ifndef _WIN32
StreamWrites recordSendAll(const TuningModel& model, const ControlSettings& settings,
                           StopFlag& stop) {
    StreamWrites failed;
    const auto fail = [&failed](const std::string& what) {
        failed.error = what + ": " + std::strerror(errno);
        return failed;
    };
    Master master;
    master.fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master.fd < 0) return fail("cannot make a pseudo-terminal");
    char name[128];
    if (::grantpt(master.fd) != 0 || ::unlockpt(master.fd) != 0 ||
        ::ptsname_r(master.fd, name, sizeof name) != 0) {
        return fail("cannot set up a pseudo-terminal");
    }

    ControllerLink link;
    if (link.port.Open(name, kRecordingBaud, 0) != kOpenOk) {
        failed.error = std::string("cannot open the pseudo-terminal ") + name;
        return failed;
    }
    link.connected = true;
    link.stop = &stop;

    // The reader keeps the line drained (a full pseudo-terminal would block the send) until
    // the end marker has come through.
    std::vector<uint8_t> stream;
    std::atomic<bool> markerSent{false};
    std::atomic<bool> giveUp{false};
    bool markerSeen = false;  // written by the reader, read after join
    std::thread reader([&] {
        uint8_t buffer[4096];
        std::chrono::steady_clock::time_point deadline{};
        for (;;) {
            pollfd p{master.fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                const ssize_t n = ::read(master.fd, buffer, sizeof buffer);
                if (n > 0) stream.insert(stream.end(), buffer, buffer + n);
                if (n <= 0 && errno != EINTR && errno != EAGAIN) return;
            }
            if (giveUp) return;
            if (!markerSent) continue;
            // What was written is already in the line; waiting longer means it is lost.
            const auto now = std::chrono::steady_clock::now();
            if (deadline == std::chrono::steady_clock::time_point{}) {
                deadline = now + std::chrono::seconds(5);
            } else if (now > deadline) {
                return;
            }
            if (stream.size() >= kEndMarker.size() &&
                std::equal(kEndMarker.begin(), kEndMarker.end(),
                           stream.end() - static_cast<long>(kEndMarker.size()))) {
                stream.resize(stream.size() - kEndMarker.size());
                markerSeen = true;
                return;
            }
        }
    });

    RecordingNotifier messages;
    LinkContext context(link, messages, stop, nullptr);
    const bool sent = sendAllToController(context, model, settings);
    bool marked = false;
    if (sent) {
        marked = link.port.Write(kEndMarker.data(), static_cast<int>(kEndMarker.size()));
        markerSent = marked;
    }
    if (!marked) giveUp = true;
    reader.join();
    link.port.Close();

    if (!sent) {
        failed.error = messages.messages.empty() ? "the recorded send did not finish"
                                                 : messages.messages.front().text;
        return failed;
    }
    if (!marked || !markerSeen) {
        failed.error = "the recorded send did not come through whole";
        return failed;
    }
    return writesOfStream(stream);
}

#endif  // _WIN32

}  // namespace cli
