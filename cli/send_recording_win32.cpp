// Windows twin of recordSendAll: the send runs into a named pipe of our own (the port opens
// \\.\pipe\NAME as a line without settings) and a reader collects what comes out until the port
// closes its end.
#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "link/controller_link.h"
#include "link/link_worker.h"
#include "send_recording.h"
#include "transfers/transfers.h"

namespace cli {

namespace {

// A fast line rate, so the link's line clock adds next to nothing; only the send's
// programming-mode pauses take time.
constexpr int kRecordingBaud = 4000000;

std::string systemError(const std::string& what) {
    return what + " (Windows error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

StreamWrites recordSendAll(const TuningModel& model, const ControlSettings& settings,
                           StopFlag& stop) {
    static std::atomic<unsigned> counter{0};
    StreamWrites failed;
    const std::string name = "\\\\.\\pipe\\tcu-cli-send-" + std::to_string(GetCurrentProcessId()) +
                             "-" + std::to_string(counter++);
    HANDLE pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, 4096, 65536,
                                   0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) {
        failed.error = systemError("cannot make a pipe");
        return failed;
    }

    ControllerLink link;
    if (link.port.Open(name.c_str(), kRecordingBaud, 0) != kOpenOk) {
        CloseHandle(pipe);
        failed.error = "cannot open the pipe " + name;
        return failed;
    }
    link.connected = true;
    link.stop = &stop;

    // The reader keeps the pipe drained (a full pipe would block the send) until the port
    // closes its end.
    std::vector<uint8_t> stream;
    bool whole = false;  // written by the reader, read after join
    std::thread reader([&] {
        if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
        uint8_t buffer[4096];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(pipe, buffer, sizeof buffer, &n, nullptr)) {
                whole = GetLastError() == ERROR_BROKEN_PIPE;
                return;
            }
            stream.insert(stream.end(), buffer, buffer + n);
        }
    });

    RecordingNotifier messages;
    LinkContext context(link, messages, stop, nullptr);
    const bool sent = sendAllToController(context, model, settings);
    link.port.Close();
    reader.join();
    CloseHandle(pipe);

    if (!sent) {
        failed.error = messages.messages.empty() ? "the recorded send did not finish"
                                                 : messages.messages.front().text;
        return failed;
    }
    if (!whole) {
        failed.error = "the recorded send did not come through whole";
        return failed;
    }
    return writesOfStream(stream);
}

}  // namespace cli

#endif  // _WIN32
