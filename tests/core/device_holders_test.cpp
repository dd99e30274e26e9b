// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the programs that hold a device, in a made-up /proc whose descriptors link to real
// devices.
#ifndef _WIN32  // Windows refuses a second opener itself and names no holder

#include "platform/device_holders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

struct FakeProc {
    FakeProc() {
        root = fs::temp_directory_path() / ("fake-proc-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~FakeProc() { fs::remove_all(root); }

    // Process `pid` named `name`, with descriptor `fd` open on `target`.
    void open(int pid, const std::string& name, int fd, const std::string& target,
              const std::string& fdinfo = "") {
        const fs::path dir = root / std::to_string(pid);
        fs::create_directories(dir / "fd");
        fs::create_directories(dir / "fdinfo");
        std::ofstream(dir / "comm") << name << "\n";
        fs::create_symlink(target, dir / "fd" / std::to_string(fd));
        std::ofstream(dir / "fdinfo" / std::to_string(fd)) << "pos:\t0\nflags:\t02\n" << fdinfo;
    }
    std::string path() const { return root.string(); }
    fs::path root;
};

TEST(DeviceHolders, OtherProcessesHoldingTheDeviceAreFoundByName) {
    FakeProc proc;
    proc.open(4321, "minicom", 3, "/dev/null");
    proc.open(77, "cat", 0, "/dev/null");
    proc.open(77, "cat", 1, "/dev/zero");
    proc.open(900, "bash", 1, "/dev/zero");
    proc.open(901, "daemon", 5, "socket:[12345]");
    proc.open(::getpid(), "self", 9, "/dev/null");  // this process is no other program

    const std::vector<DeviceHolder> holders = findDeviceHolders("/dev/null", proc.path());
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].pid, 77);
    EXPECT_EQ(holders[0].program, "cat");
    EXPECT_EQ(holders[1].pid, 4321);
    EXPECT_EQ(describeDeviceHolders(holders), "cat (pid 77), minicom (pid 4321)");
    EXPECT_EQ(describeDeviceHolders({{12, ""}}), "pid 12");

    EXPECT_TRUE(findDeviceHolders(proc.path() + "/77/comm", proc.path()).empty())
        << "a plain file is no device";
    EXPECT_TRUE(findDeviceHolders("/dev/no-such-device", proc.path()).empty());
}

// The process at the master side of a pseudo-terminal is the line's far end (a simulated
// controller keeps the slave open too); a process on the slave alone is another user.
TEST(DeviceHolders, TheFarEndOfAPseudoTerminalIsNoHolder) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(ptsname_r(master, name, sizeof name), 0);
    const std::string slave = name;
    const std::string index = slave.substr(slave.rfind('/') + 1);
    const std::string other = std::to_string(std::stoi(index) + 1);

    FakeProc proc;
    proc.open(10, "tcu-sim", 3, "/dev/ptmx", "tty-index:\t" + index + "\n");
    proc.open(10, "tcu-sim", 4, slave);
    proc.open(11, "socat", 3, "/dev/ptmx", "tty-index:\t" + other + "\n");
    proc.open(11, "socat", 4, slave);
    proc.open(12, "sleep", 0, slave);

    const std::vector<DeviceHolder> holders = findDeviceHolders(slave, proc.path());
    EXPECT_EQ(describeDeviceHolders(holders), "socat (pid 11), sleep (pid 12)")
        << "the master of another terminal makes no far end";
    ::close(master);
}

}  // namespace

#endif  // _WIN32
