// SPDX-License-Identifier: GPL-3.0-or-later
// The tcu-sim program: options, its one line of output, the files it writes, and signals.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <filesystem>

#include "sim_test_support.h"
#include "version.h"

using namespace simtest;

namespace {

// Upper limit for a single wait on the child, so that a hanging program fails the test instead of
// blocking it.
constexpr int kWaitMs = 10000;

// tcu-sim run as a child process with its stdout and stderr on pipes.
class SimProcess {
public:
    // execv wants writable, null-terminated strings, hence the copy of `args`. The pointers in
    // `argv` point into `copy` and `program`, so neither may change before the fork.
    explicit SimProcess(const std::vector<std::string>& args) {
        std::string program = TCU_SIM_BINARY;
        std::vector<std::string> copy = args;
        std::vector<char*> argv{program.data()};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2], err[2];
        // Close-on-exec keeps the original pipe ends out of the new program. The descriptors made
        // by dup2 do not inherit the flag, so only stdout and stderr survive the exec. On failure
        // m_pid stays -1 and ok() is false.
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            execv(program.c_str(), argv.data());
            // Reached only if execv failed. _exit leaves without running the exit handlers or
            // flushing the stdio buffers copied from the test process.
            _exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        // The write ends are closed in the parent by now; while it held them open, drain() would
        // never see the end of the output.
        m_out = out[0];
        m_err = err[0];
        // waitpid has no timeout, but a pidfd becomes readable when the process ends, so
        // exitCode() can poll it with a limit.
        if (m_pid > 0) m_pidfd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    }
    // Stops a child that is still running, for example after a failed ASSERT left the test early.
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    ~SimProcess() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_out, m_err, m_pidfd})
            if (fd >= 0) ::close(fd);
    }

    bool ok() const { return m_pid > 0 && m_pidfd >= 0; }

    /** The first line on stdout, without its line end; empty if none came in time. */
    std::string firstLine() {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        // Polls in slices of 100 ms so that the overall limit is checked even when nothing
        // arrives. Reading one byte at a time leaves everything after the line end in the pipe for
        // outputText(). A partial line is dropped at the end of output or on timeout.
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char c;
            if (::read(m_out, &c, 1) != 1) break;
            if (c == '\n') return line;
            line += c;
        }
        return std::string();
    }

    /** Everything the program wrote to stderr (read after it exited). */
    std::string errorText() { return drain(m_err); }
    std::string outputText() { return drain(m_out); }

    void signal(int number) { kill(m_pid, number); }

    /** The exit status, or -1 if it did not exit normally within the wait. */
    int exitCode() {
        // Gives the status once: the first successful call reaps the child, and a later one would
        // get -1 from the failing waitpid. A child ended by a signal also gives -1, but still
        // counts as reaped.
        pollfd p{m_pidfd, POLLIN, 0};
        if (::poll(&p, 1, kWaitMs) <= 0) return -1;
        int status = 0;
        if (waitpid(m_pid, &status, 0) != m_pid) return -1;
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Reads until the child's end of the pipe is closed, or until nothing comes for kWaitMs. The
    // tests call it after exitCode(), so the child's output has to fit in the pipe buffer or the
    // child would block before exiting.
    static std::string drain(int fd) {
        std::string text;
        char buffer[512];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kWaitMs) <= 0) break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    pid_t m_pid = -1;
    int m_pidfd = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_reaped = false;
};

}  // namespace

TEST(SimProgram, ServesTheLineAndSavesOnSigterm) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string link = dir.path("ttyTCU");
    SimProcess sim({"--link", link, "--rx-log", dir.path("rx.bin"), "--save-memory",
                    dir.path("memory.bin"), "--firmware", "2.3", "--error-flag", "2",
                    "--error-flag", "4"});
    ASSERT_TRUE(sim.ok());
    const std::string line = sim.firstLine();
    const std::string prefix = "tcu-sim listening on /dev/pts/";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // 21 is the length of "tcu-sim listening on ", so this cuts out the device path up to " link
    // ".
    const std::string device = line.substr(21, line.find(" link ") - 21);
    EXPECT_EQ(line, "tcu-sim listening on " + device + " link " + link);
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), device);

    RawLine port(link);
    ASSERT_TRUE(port.ok());
    const Bytes sent = enterProgramMode() + writeBytes(368, 4) + leaveProgramMode() + dumpRequest();
    ASSERT_TRUE(port.send(sent));
    // Waiting for the full dump also shows that the program has taken in all of `sent`, so the
    // signal below cannot cut the receive log short.
    const Bytes dump = port.receive(3 * 1026);
    ASSERT_EQ(dump.size(), 3u * 1026);
    Bytes memory(1026);
    for (size_t a = 0; a < memory.size(); ++a) memory[a] = dump[3 * a + 1];
    // `memory` was taken from the dump itself, so this checks the framing around the values; the
    // lines below check the values.
    EXPECT_EQ(dump, dumpOf(memory, 1026));
    EXPECT_EQ(memory[368], 4);
    // Error flags 2 and 4 are at 993 + 2 and 993 + 4, and firmware 2.3 fills the last two bytes.
    EXPECT_EQ(memory[995], 100);
    EXPECT_EQ(memory[997], 100);
    EXPECT_EQ(memory[1024], 2);
    EXPECT_EQ(memory[1025], 3);

    sim.signal(SIGTERM);
    // Also the wait for the program to finish: the files and the link are checked only after it
    // has exited.
    EXPECT_EQ(sim.exitCode(), 0) << sim.errorText();
    EXPECT_EQ(readFile(dir.path("memory.bin")), memory);
    EXPECT_EQ(readFile(dir.path("rx.bin")), sent);
    // symlink_status does not follow the link, so a link left behind and pointing at a vanished
    // device would still be found.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(SimProgram, SigintStopsItToo) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    writeFile(dir.path("in.bin"), Bytes(1026, 7));
    SimProcess sim({"--load-memory", dir.path("in.bin"), "--save-memory", dir.path("out.bin")});
    ASSERT_TRUE(sim.ok());
    // Waits until the program reports that it is listening, so the signal does not hit it during
    // start-up.
    ASSERT_NE(sim.firstLine(), "");
    sim.signal(SIGINT);
    EXPECT_EQ(sim.exitCode(), 0) << sim.errorText();
    EXPECT_EQ(readFile(dir.path("out.bin")), Bytes(1026, 7));
}

TEST(SimProgram, HangUpAfterClosesTheLine) {
    SimProcess sim({"--hangup-after", "3"});
    ASSERT_TRUE(sim.ok());
    const std::string line = sim.firstLine();
    // Without --link the device path is the last thing on the line.
    const std::string device = line.substr(line.find("/dev/"));
    RawLine port(device);
    ASSERT_TRUE(port.ok()) << device;
    ASSERT_TRUE(port.send(text("XY1111")));
    EXPECT_TRUE(port.waitHangUp(kWaitMs));
    // A hang-up closes only the line: the program keeps running and must still end with status 0
    // on SIGTERM.
    sim.signal(SIGTERM);
    EXPECT_EQ(sim.exitCode(), 0) << sim.errorText();
}

TEST(SimProgram, BadOptionsExitWithStatus2) {
    // Several values sit just past a limit: 1027 with 1026 bytes of memory, 1.256 where a version
    // part must fit in a byte, and error flag 6 of 5. --version takes no value, so the 1.6 after
    // it is an error too.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--link"},
        {"--baud", "fast"},
        {"--baud", "-1"},
        {"--drop", "1.5"},
        {"--corrupt", "x"},
        {"--hangup-after", "-2"},
        {"--dump-length", "1027"},
        {"--firmware", "1"},
        {"--firmware", "1.256"},
        {"--version", "1.6"},
        {"--error-flag", "6"},
        {"--seed", "abc"},
        {"stray"},
    };
    for (const auto& args : cases) {
        SimProcess sim(args);
        ASSERT_TRUE(sim.ok());
        EXPECT_EQ(sim.exitCode(), 2) << args[0];
        const std::string error = sim.errorText();
        EXPECT_NE(error.find("tcu-sim:"), std::string::npos) << args[0] << ": " << error;
        EXPECT_EQ(sim.outputText(), "") << args[0];
    }
}

TEST(SimProgram, SetUpFailuresExitWithStatus1) {
    ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    writeFile(dir.path("big.bin"), Bytes(2000, 0));
    writeFile(dir.path("file"), text("x"));
    // In each case the second argument is the path that causes the failure, because the loop
    // expects to find args[1] in the error text.
    const std::vector<std::vector<std::string>> cases = {
        {"--load-memory", dir.path("big.bin")},
        {"--load-memory", dir.path("missing.bin")},
        {"--link", dir.path("file")},
        {"--rx-log", dir.path("no/such/dir/rx.bin")},
    };
    for (const auto& args : cases) {
        SimProcess sim(args);
        ASSERT_TRUE(sim.ok());
        EXPECT_EQ(sim.exitCode(), 1) << args[1];
        EXPECT_NE(sim.errorText().find(args[1]), std::string::npos) << args[1];
    }
    // An ordinary file at the link path must be refused, not replaced by the link.
    EXPECT_EQ(readFile(dir.path("file")), text("x"));
}

TEST(SimProgram, VersionIsTheProgramsVersion) {
    SimProcess sim({"--version"});
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_EQ(sim.outputText(), std::string("tcu-sim ") + kProgramVersion + "\n");
}

TEST(SimProgram, HelpNamesEveryOption) {
    SimProcess sim({"--help"});
    ASSERT_TRUE(sim.ok());
    EXPECT_EQ(sim.exitCode(), 0);
    const std::string help = sim.outputText();
    // Beside the options, the help has to list the controller's commands, written with a space
    // between the letters.
    for (const char* option : {"--link",
                               "--load-memory",
                               "--save-memory",
                               "--rx-log",
                               "--baud",
                               "--drop",
                               "--corrupt",
                               "--silent",
                               "--hangup-after",
                               "--dump-length",
                               "--firmware",
                               "--error-flag",
                               "--version",
                               "--seed",
                               "--help",
                               "R D M",
                               "X D M",
                               "X Y",
                               "S M",
                               "G P",
                               "Q T",
                               "c Y",
                               "L T",
                               "C 0",
                               "X X"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}
