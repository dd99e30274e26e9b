// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pty_simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tcusim {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// Size of the read and write buffers, and the most that run() moves in each direction per turn.
// Its requests are capped to this, so raising a cap without the buffer would overrun it.
constexpr size_t kChunk = 4096;
// Longest sleep of run() while no stream is on. At 50 ms per vehicle step, one wake-up then has
// about 20 steps to catch up.
constexpr int kIdleWakeMs = 1000;

// Reads errno, so it has to be called before any close or unlink that could overwrite it. Callers
// build the text first and clean up afterwards.
std::string errnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Lets callers pass null when they do not want the text.
void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Writes all of `data`, retrying short writes and interrupted calls.
bool writeAll(int fd, const uint8_t* data, size_t count) {
    // write may take only part of the data, so the pointer and count move on by what was taken. A
    // count of 0 succeeds without a call. On failure errno is still that of the write, which the
    // callers put in their messages.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            // An interrupted call that returns -1 has written nothing, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Reads a whole file of at most limit bytes into image. The size is tested before reading, for a
// clear message, and again while reading. A failure during the read can leave part of the file in
// image, so the caller must not use it then.
bool readMemoryImage(const std::string& path, size_t limit, std::vector<uint8_t>& image,
                     std::string* error) {
    // O_NONBLOCK so that a FIFO given by mistake does not hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setError(error, errnoText("Cannot open memory image", path));
        return false;
    }
    struct stat st {};
    // Asks about the open descriptor rather than the path, so the file that was checked is the
    // file that is read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, "Memory image " + path + " is not a regular file.");
        return false;
    }
    // A file of exactly limit bytes passes: with 1026 bytes of memory, 1026 is accepted and 1027
    // refused.
    if (static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        setError(error, "Memory image " + path + " holds " + std::to_string(st.st_size) +
                            " bytes; the controller memory has only " + std::to_string(limit) +
                            ".");
        return false;
    }
    image.clear();
    uint8_t buffer[kChunk];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            setError(error, errnoText("Cannot read memory image", path));
            ::close(fd);
            return false;
        }
        // End of file. An empty file ends here at once and counts as a valid, empty image.
        if (n == 0) break;
        image.insert(image.end(), buffer, buffer + n);
        // The earlier size is only a snapshot, since another process may still be appending.
        // Testing after each chunk bounds the buffer to at most one chunk over the limit.
        if (image.size() > limit) {
            ::close(fd);
            setError(error, "Memory image " + path + " grew past " + std::to_string(limit) +
                                " bytes while it was read.");
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Writes `image` to a temporary file beside `path`, then renames it over `path`, so a reader
// never sees half an image.
bool saveMemoryImage(const std::string& path, const std::vector<uint8_t>& image,
                     std::string* error) {
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // needs the six X at the end and overwrites them in place with the name it chose.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        setError(error, errnoText("Cannot create a temporary file for", path));
        return false;
    }
    // mkstemp creates the file for its owner only, hence the fchmod. fsync comes before the rename
    // so that the new name does not point at data that has not reached the disk. The chain stops
    // at its first failure, whose errno is kept next.
    bool ok = fchmod(fd, 0644) == 0 && writeAll(fd, image.data(), image.size()) && fsync(fd) == 0;
    int savedErrno = errno;
    // close can be the first call to report a write error, so its result counts too, but it must
    // not replace the errno of an earlier failure.
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        errno = savedErrno;
        setError(error, errnoText("Cannot write memory image", path));
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        setError(error, errnoText("Cannot replace memory image", path));
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

// Creates `link` pointing at `target`. An existing symlink is replaced atomically; anything
// else at that path is left alone and reported.
bool createLink(const std::string& link, const std::string& target, std::string* error) {
    // lstat looks at the link itself, so a symbolic link whose target is gone is still found and
    // replaced.
    struct stat st {};
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            setError(error, "Link path " + link +
                                " exists and is not a symbolic link; remove it or choose "
                                "another --link path.");
            return false;
        }
        // A symbolic link cannot be made over an existing name, so the new one gets a name of its
        // own and is renamed into place. With process id 123, "tcu" goes through "tcu.tmp123". A
        // leftover of that name is deleted first, or symlink would fail.
        const std::string temp = link + ".tmp" + std::to_string(::getpid());
        ::unlink(temp.c_str());
        if (::symlink(target.c_str(), temp.c_str()) != 0) {
            setError(error, errnoText("Cannot create link", temp));
            return false;
        }
        if (::rename(temp.c_str(), link.c_str()) != 0) {
            setError(error, errnoText("Cannot replace link", link));
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }
    // Reached when lstat found nothing or failed. In the second case symlink normally fails as
    // well and supplies the message.
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        setError(error, errnoText("Cannot create link", link));
        return false;
    }
    return true;
}

// Removes `link` only while it still points at `target` (someone may have replaced it).
void removeLink(const std::string& link, const std::string& target) {
    char buffer[4096];
    // readlink does not add a terminating zero, so one byte of the buffer is kept back for it.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    // Missing, or no longer a symbolic link: nothing of ours to remove.
    if (n < 0) return;
    buffer[n] = '\0';
    if (target == buffer) ::unlink(link.c_str());
}

// Converts a deadline into a poll timeout from 0 to 1000 ms.
int millisecondsUntil(Clock::time_point when, Clock::time_point now) {
    if (when <= now) return 0;
    const auto ms = std::chrono::duration_cast<std::chrono::microseconds>(when - now).count();
    // Rounds up, since rounding down would turn the last fraction of a millisecond into 0 and make
    // the loop spin until the deadline. 1041 microseconds give (1041 + 999) / 1000 = 2 ms; 1000
    // give exactly 1.
    return static_cast<int>(std::min<long long>((ms + 999) / 1000, 1000));
}

}  // namespace

// The generators take the seed from m_options, because the parameter has been moved from;
// m_options must therefore stay declared before them. Sent and received bytes have separate
// generators, so noise in one direction does not shift the sequence of the other.
PtySimulator::PtySimulator(SimOptions options)
    : m_options(std::move(options)), m_rng(m_options.seed), m_rxRng(m_options.seed ^ 0x9e3779b9u) {}

// Needed because destroying a std::thread that is still joinable ends the program. After an
// explicit stop() this does nothing; otherwise it also saves the memory, with the result ignored.
PtySimulator::~PtySimulator() {
    stop();
}

// Prepares memory, log, pseudo-terminal, wake-up pipe and link, in that order, then starts the
// worker. On failure m_started stays false, so a later stop() neither saves memory nor touches a
// link.
bool PtySimulator::start(std::string* error) {
    if (m_started) {
        setError(error, "The simulator was already started.");
        return false;
    }
    // The message is an argument and so is built from errno before closeFds can change it.
    const auto fail = [&](const std::string& text) {
        setError(error, text);
        closeFds();
        return false;
    };

    m_core.setDumpLength(static_cast<size_t>(std::max(0, m_options.dumpLength)));
    // The image goes in before the firmware version and error flags, so those options win over the
    // bytes of the file. A plain return is enough on failure, as no descriptor is open yet.
    if (!m_options.loadMemory.empty()) {
        std::vector<uint8_t> image;
        if (!readMemoryImage(m_options.loadMemory, m_core.memory().size(), image, error))
            return false;
        // The result needs no check: the image was read with the memory size as its limit, so it
        // fits.
        m_core.loadMemory(image);
    }
    // A negative part means "not given" and keeps the byte in memory. With 1 and 6 stored, major 2
    // and minor -1 give 2.6.
    if (m_options.firmwareMajor >= 0 || m_options.firmwareMinor >= 0) {
        const auto& memory = m_core.memory();
        const unsigned firmware = memoryItem(MemoryItemId::FirmwareVersion).address;
        m_core.setFirmwareVersion(
            m_options.firmwareMajor >= 0 ? m_options.firmwareMajor : memory[firmware],
            m_options.firmwareMinor >= 0 ? m_options.firmwareMinor : memory[firmware + 1]);
    }
    for (int code : m_options.errorFlags) {
        // main already limits codes to 1 to 5; this covers options filled in by other callers.
        if (!m_core.setErrorFlag(code, true))
            return fail("Error code " + std::to_string(code) + " does not exist; use 1 to 5.");
    }

    if (!m_options.rxLog.empty()) {
        m_rxLog = ::open(m_options.rxLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (m_rxLog < 0) return fail(errnoText("Cannot open receive log", m_options.rxLog));
    }

    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal of this process,
    // which would tie its signals to the line.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0) return fail(errnoText("Cannot open a pseudo-terminal", "(posix_openpt)"));
    char name[256];
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0)
        return fail(errnoText("Cannot prepare the pseudo-terminal", "slave"));
    m_devicePath = name;

    // Raw line before the path is published, so the first byte the tool sends arrives as is.
    // Holding this descriptor keeps the master from reading EIO whenever the tool closes.
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) return fail(errnoText("Cannot open", m_devicePath));
    termios tio{};
    if (tcgetattr(m_slave, &tio) != 0) return fail(errnoText("Cannot read settings of", name));
    // Without raw mode the terminal layer could echo bytes, hold them until a line end or turn
    // 0x0D into 0x0A, and 0x0D and 0x0A are the marks of write frames and dump entries.
    cfmakeraw(&tio);
    // Only the speed a program reads back from the device. A pseudo-terminal does not slow down
    // for it; the pacing is done in run() from the baud option.
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail(errnoText("Cannot make raw", m_devicePath));

    // One thread serves both directions, the vehicle and the stop request, so a blocking read or
    // write on the master would halt all of them.
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail(errnoText("Cannot make non-blocking", "the pseudo-terminal master"));

    // Gives stop() a descriptor that poll can watch beside the master.
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return fail(errnoText("Cannot create", "the wake-up pipe"));
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];

    // Made after the other steps that can fail, so a failed start leaves no link to a dead device.
    // m_createdLink is set only on success, which limits stop() to a link made here.
    if (!m_options.linkPath.empty()) {
        std::string linkError;
        if (!createLink(m_options.linkPath, m_devicePath, &linkError)) return fail(linkError);
        m_createdLink = m_options.linkPath;
    }

    {
        // Set before the thread exists. With a hang-up after 0 bytes the worker clears it straight
        // away, and setting it afterwards would show a dead line as running.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = true;
    }
    m_started = true;
    m_worker = std::thread(&PtySimulator::run, this);
    return true;
}

// Ends the worker, closes the descriptors, removes the link and saves the memory. A call before
// start or after the first stop returns true and does nothing. m_started and m_stopped are read
// without the mutex, so callers must not run start and stop at the same time.
bool PtySimulator::stop(std::string* error) {
    if (!m_started || m_stopped) return true;
    m_stopped = true;
    {
        // The flag is set before the wake-up byte, so a worker roused by the byte finds it. The
        // byte is not read out of the pipe, so it also ends a poll that begins only later.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopRequested = true;
    }
    const uint8_t wake = 1;
    if (m_wakeWrite >= 0) (void)!::write(m_wakeWrite, &wake, 1);
    // The worker uses the descriptors without the mutex, so they may be closed only once it has
    // ended.
    if (m_worker.joinable()) m_worker.join();
    closeFds();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_changed.notify_all();
    // Comes before the save, so the link goes even when the memory cannot be written.
    if (!m_createdLink.empty()) removeLink(m_createdLink, m_devicePath);
    // With the worker gone, the image holds the effect of the last bytes it received. memory()
    // takes the mutex itself, so it must not be called with the lock held.
    if (!m_options.saveMemory.empty())
        return saveMemoryImage(m_options.saveMemory, memory(), error);
    return true;
}

// Setting each descriptor to -1 makes a repeated call harmless. That is needed after a start that
// failed halfway and after hangUp(), which has already closed both ends of the line.
void PtySimulator::closeFds() {
    for (int* fd : {&m_master, &m_slave, &m_wakeRead, &m_wakeWrite, &m_rxLog}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Runs on the worker, which must leave run() straight afterwards because the master is gone. The
// wake-up pipe and the log stay open until stop().
void PtySimulator::hangUp() {
    {
        // State first, so whoever sees the line drop also sees why.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hungUp = true;
        m_running = false;
        // Emptying the queue also releases callers of waitForOutputDrained(), which would
        // otherwise wait for bytes that can no longer leave.
        m_outQueue.clear();
        m_frameEnds.clear();  // never sent
    }
    // Closing the master is a hang-up for whoever has the line open.
    ::close(m_master);
    m_master = -1;
    ::close(m_slave);
    m_slave = -1;
    m_changed.notify_all();
}

namespace {

// One noisy pass over `count` bytes: each is lost with probability `drop`, or has one random
// bit flipped with probability `corrupt`; what is left goes to `out`. The generator draws the
// same numbers for the same seed, so a run repeats.
template <class Out>
void disturb(const uint8_t* bytes, size_t count, std::mt19937& rng, double drop, double corrupt,
             long long& dropped, long long& corrupted, Out out) {
    // Draws lie from 0 up to but not including 1, so with the "less than" tests below probability
    // 0 never strikes and probability 1 always does.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> bit(0, 7);
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = bytes[i];
        // A lost byte uses one draw, a byte kept whole two and a flipped one a further draw for
        // the bit. Changing the order or number of draws changes the outcome of every seed.
        if (chance(rng) < drop) {
            ++dropped;
            continue;
        }
        if (chance(rng) < corrupt) {
            // Exactly one bit changes: with bit 3 drawn, 0x0D becomes 0x05.
            byte ^= static_cast<uint8_t>(1u << bit(rng));
            ++corrupted;
        }
        out(byte);
    }
}

}  // namespace

// Appends to the output queue, with m_mutex held by the caller. m_queued grows only by bytes that
// really enter, so it stays comparable with m_sent; dropped bytes appear in neither.
void PtySimulator::queueOutput(const uint8_t* bytes, size_t count) {
    // Faults are decided as bytes enter the queue, so the sequence depends on the seed only.
    const bool faults = m_options.dropProbability > 0 || m_options.corruptProbability > 0;
    if (!faults) {
        m_outQueue.insert(m_outQueue.end(), bytes, bytes + count);
        m_queued += static_cast<long long>(count);
        return;
    }
    disturb(bytes, count, m_rng, m_options.dropProbability, m_options.corruptProbability, m_dropped,
            m_corrupted, [this](uint8_t byte) {
                m_outQueue.push_back(byte);
                ++m_queued;
            });
}

// Marks where a frame ends in the running count of queued bytes. If m_queued was 100, a whole
// 33-byte frame ends at 133; with two bytes dropped it ends at 131. The frame counts as sent once
// m_sent gets there.
void PtySimulator::queueFrame(const uint8_t* bytes, size_t count, FrameKind kind) {
    queueOutput(bytes, count);
    m_frameEnds.push_back({m_queued, kind});
    countWritten(0);  // a frame dropped whole is done at once
}

// Needs m_mutex held. The ends are stored in rising order, so looking at the front is enough, and
// the loop is there because one write can finish several frames.
void PtySimulator::countWritten(size_t written) {
    m_sent += static_cast<long long>(written);
    while (!m_frameEnds.empty() && m_frameEnds.front().end <= m_sent) {
        ++(m_frameEnds.front().kind == FrameKind::Live ? m_liveFramesSent : m_graphFramesSent);
        m_frameEnds.pop_front();
    }
}

// Called by the worker for each block read. It logs the block, records it, lets the controller
// react and queues the reply.
void PtySimulator::receive(const uint8_t* bytes, size_t count) {
    // The log is written before the mutex is taken, so a slow disk does not hold up other threads.
    // After a failed write logging ends for good, while the simulation carries on.
    if (m_rxLog >= 0 && !writeAll(m_rxLog, bytes, count)) {
        std::fprintf(stderr, "tcu-sim: cannot write receive log %s: %s\n", m_options.rxLog.c_str(),
                     std::strerror(errno));
        ::close(m_rxLog);
        m_rxLog = -1;
    }
    std::vector<uint8_t> reply;
    // Held from recording the bytes until the controller has processed them, so whoever sees them
    // in received() or waitForReceived() also sees their effect on memory and modes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_received.insert(m_received.end(), bytes, bytes + count);
    if (m_options.rxDropProbability > 0 || m_options.rxCorruptProbability > 0) {
        // A noisy cable: the log and received() keep what the tool sent, the controller
        // logic sees what the noise left of it.
        std::vector<uint8_t> heard = disturbReceived(bytes, count);
        m_core.feed(heard.data(), heard.size(), reply);
    } else {
        m_core.feed(bytes, count, reply);
    }
    // In silent mode the reply is worked out and thrown away, so memory, modes and counters still
    // follow the input.
    if (!m_options.silent) queueOutput(reply.data(), reply.size());
    m_changed.notify_all();
}

// Uses its own generator and counters. The caller holds m_mutex, which guards the counters.
std::vector<uint8_t> PtySimulator::disturbReceived(const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> heard;
    heard.reserve(count);
    disturb(bytes, count, m_rxRng, m_options.rxDropProbability, m_options.rxCorruptProbability,
            m_rxDropped, m_rxCorrupted, [&heard](uint8_t byte) { heard.push_back(byte); });
    return heard;
}

// The worker's loop. Each turn moves the vehicle to the present, queues frames that are due, reads
// what the line could have delivered, writes what it can carry, then sleeps in poll. The mutex is
// taken in short stretches and not held across read, write or the sleep.
void PtySimulator::run() {
    const bool paced = m_options.baud > 0;
    // Ten bits per byte: at 9600 baud 10 / 9600 s, about 1.04 ms. Without pacing it is zero, and
    // lineBudget returns before dividing by it.
    const auto byteDuration =
        std::chrono::duration_cast<Clock::duration>(Seconds(paced ? 10.0 / m_options.baud : 0.0));
    const auto streamInterval = std::chrono::milliseconds(kStreamIntervalMs);
    const Clock::time_point begin = Clock::now();

    Clock::time_point nextFrame = begin + streamInterval;
    Clock::time_point rxLine = begin;  // when the line finished delivering the last byte read
    Clock::time_point txLine = begin;  // when the line finishes the last byte written
    bool rxIdle = true;
    bool txBlocked = false;
    long long receivedTotal = 0;
    uint8_t buffer[kChunk];

    // How many bytes the line can have carried by `now`. An idle line banks no time.
    const auto lineBudget = [&](Clock::time_point line, Clock::time_point now) -> size_t {
        if (!paced) return kChunk;
        if (now <= line) return 0;
        return static_cast<size_t>(std::min<long long>((now - line) / byteDuration, kChunk));
    };

    if (m_options.hangupAfter == 0) {
        hangUp();
        return;
    }

    for (;;) {
        Clock::time_point now = Clock::now();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopRequested) return;
            // After a pause the send clock is brought to one byte time ago. One byte may then go
            // at once, but the idle time does not turn into a burst faster than the baud rate.
            if (m_outQueue.empty() && paced) txLine = std::max(txLine, now - byteDuration);
            // The vehicle drives on with the clock, streaming or not.
            m_core.advanceTo(static_cast<uint64_t>((now - begin) / streamInterval));

            // Stream frames; skipped while earlier output is still waiting, as a receiver
            // that does not read would lose them on a real line.
            const bool streaming = m_core.liveStreaming() || m_core.graphStreaming();
            if (now >= nextFrame) {
                // The queue is tested once for both streams, so when both are on the graph frame
                // follows the live frame in the same turn.
                if (streaming && !m_options.silent && m_outQueue.empty()) {
                    if (m_core.liveStreaming()) {
                        const LiveFrame f = m_core.liveFrame();
                        queueFrame(f.data(), f.size(), FrameKind::Live);
                    }
                    if (m_core.graphStreaming()) {
                        const GraphFrame f = m_core.graphFrame();
                        queueFrame(f.data(), f.size(), FrameKind::Graph);
                    }
                    // Noise may have dropped the whole frame. No write will follow to wake the
                    // waiting threads, so it is done here.
                    if (m_outQueue.empty()) m_changed.notify_all();
                }
                // Counting from the due time instead of now keeps the average rate steady. After a
                // long delay the missed frames are skipped: due at 100 ms and handled at 170 gives
                // 150, already past, so the next is at 220.
                nextFrame += streamInterval;
                if (nextFrame <= now) nextFrame = now + streamInterval;
            }
        }

        // Receive what the line has carried so far.
        if (rxIdle && paced) rxLine = std::max(rxLine, now - byteDuration);
        size_t want = std::min(lineBudget(rxLine, now), kChunk);
        // Never asks for more than the bytes left before the hang-up, so the count is met exactly.
        // The difference stays positive because the loop ends once it reaches zero.
        if (m_options.hangupAfter > 0)
            want =
                std::min<size_t>(want, static_cast<size_t>(m_options.hangupAfter - receivedTotal));
        if (want > 0) {
            // The master is non-blocking, so a negative result usually just means no input; it is
            // treated as zero bytes.
            const ssize_t n = ::read(m_master, buffer, want);
            const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
            if (got > 0) {
                receive(buffer, got);
                receivedTotal += static_cast<long long>(got);
                if (paced) rxLine += byteDuration * static_cast<int>(got);
                // The last bytes have been logged and processed by now, but a reply to them that
                // is still queued is discarded by hangUp().
                if (m_options.hangupAfter > 0 && receivedTotal >= m_options.hangupAfter) {
                    hangUp();
                    return;
                }
            }
            // Getting less than asked for means the line is empty, so waiting for input is right.
            // After a full read more may be pending, and the next read has to wait for its byte
            // time.
            rxIdle = got < want;
        }

        // Send what the line can carry now.
        size_t room = lineBudget(txLine, now);
        size_t queued = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The bytes are copied under the lock and written without it. They stay in the queue
            // until the write shows how many were taken; additions go to the end, so the front is
            // unchanged when it is erased.
            queued = std::min({room, m_outQueue.size(), kChunk});
            std::copy_n(m_outQueue.begin(), queued, buffer);
        }
        txBlocked = false;
        if (queued > 0) {
            const ssize_t n = ::write(m_master, buffer, queued);
            const size_t written = n > 0 ? static_cast<size_t>(n) : 0;
            // A short write means the terminal's buffer is full, and then poll has to wait for
            // space rather than for the clock.
            txBlocked = written < queued;
            if (paced) txLine += byteDuration * static_cast<int>(written);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_outQueue.erase(m_outQueue.begin(),
                             m_outQueue.begin() + static_cast<std::ptrdiff_t>(written));
            countWritten(written);
            if (m_outQueue.empty()) m_changed.notify_all();
        }

        // Sleep until input arrives, the line has room, a frame is due, or stop() wakes us.
        now = Clock::now();
        bool outputWaiting = false;
        bool streaming = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            outputWaiting = !m_outQueue.empty();
            streaming = m_core.liveStreaming() || m_core.graphStreaming();
        }
        // Without a stream, wake up now and then so the vehicle never has far to catch up.
        int timeout = streaming ? millisecondsUntil(nextFrame, now) : kIdleWakeMs;
        // Can only shorten the sleep, so the earliest of all deadlines wins.
        const auto sooner = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
        short masterEvents = 0;
        // Input is watched only when it may be read now. Otherwise bytes already waiting would
        // make poll return at once, over and over, until the next byte time has passed.
        if (!paced || rxIdle || lineBudget(rxLine, now) > 0)
            masterEvents |= POLLIN;
        else
            sooner(millisecondsUntil(rxLine + byteDuration, now));
        // The master is nearly always writable, so POLLOUT is asked for only after a short write.
        // Otherwise the loop sleeps until the next byte time; unpaced, that time is already past,
        // so the rest of a long queue follows without delay.
        if (outputWaiting) {
            if (txBlocked)
                masterEvents |= POLLOUT;
            else
                sooner(millisecondsUntil(txLine + byteDuration, now));
        }
        pollfd fds[2] = {{m_master, masterEvents, 0}, {m_wakeRead, POLLIN, 0}};
        // The result serves only to spot a broken line. Input, output and deadlines are tried
        // afresh each turn, so a timeout or an interrupted call needs no handling.
        const int ready = ::poll(fds, 2, timeout);
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            // Not expected while we hold the slave; avoid spinning on a broken line.
            ::poll(fds + 1, 1, 50);
        }
    }
}

// Needs no lock because start() sets the path before the worker exists and the worker does not
// change it.
std::string PtySimulator::devicePath() const {
    return m_devicePath;
}

bool PtySimulator::running() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}

bool PtySimulator::hungUp() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hungUp;
}

// Returns a copy, as the worker may append at any time. These are the bytes before any receive
// noise, the same as in the log.
std::vector<uint8_t> PtySimulator::received() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

size_t PtySimulator::receivedCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.size();
}

// The condition is tested before waiting and after each notification, so bytes that came earlier
// count and a stray wake-up does no harm. False means the time ran out.
bool PtySimulator::waitForReceived(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received.size() >= count; });
}

// Drained means handed to the pseudo-terminal or discarded by a hang-up, not yet read by the
// program at the other end.
bool PtySimulator::waitForOutputDrained(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_outQueue.empty(); });
}

std::vector<uint8_t> PtySimulator::memory() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.memory();
}

// The core's result is dropped, so an address past the memory is ignored without a sign to the
// caller.
void PtySimulator::setMemoryByte(unsigned address, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_core.setMemoryByte(address, value);
}

void PtySimulator::setStuckByte(unsigned address, uint8_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_core.setStuckByte(address, value);
}

void PtySimulator::setFirmwareVersion(int major, int minor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_core.setFirmwareVersion(major, minor);
}

void PtySimulator::setErrorFlag(int code1to5, bool set) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_core.setErrorFlag(code1to5, set);
}

bool PtySimulator::inProgramMode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.inProgramMode();
}

bool PtySimulator::liveStreaming() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.liveStreaming();
}

bool PtySimulator::graphStreaming() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.graphStreaming();
}

// Copied under the lock, so its counters and the active flag belong to the same moment.
// writeCounters() does the same.
ThrottleCalibration PtySimulator::throttleCalibration() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.throttleCalibration();
}

WriteCounters PtySimulator::writeCounters() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_core.writeCounters();
}

// Bytes the pseudo-terminal has accepted. Dropped ones are not included, and flipped ones count
// like any others.
long long PtySimulator::sentBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

long long PtySimulator::droppedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

// Counted when a byte enters the queue, so this can run ahead of sentBytes().
long long PtySimulator::corruptedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_corrupted;
}

long long PtySimulator::rxDroppedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rxDropped;
}

long long PtySimulator::rxCorruptedBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rxCorrupted;
}

// Counts a frame when its last surviving byte has been written, which includes frames shortened by
// noise and those dropped whole.
long long PtySimulator::liveFramesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_liveFramesSent;
}

long long PtySimulator::graphFramesSent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_graphFramesSent;
}

}  // namespace tcusim
