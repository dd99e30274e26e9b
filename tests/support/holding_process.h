// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Another program holding a device open: by default `sleep` with the device as its standard
// input, which takes no lock and no exclusive flag (as a terminal program or a plain `cat`).

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

class HoldingProcess {
public:
    /** Runs `command` (looked up in PATH) with `device`, when given, open as its standard
     *  input. posix_spawn returns once the program runs, with the device already open. */
    explicit HoldingProcess(const std::string& device,
                            std::vector<std::string> command = {"sleep", "60"}) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!device.empty())
            posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
        std::vector<char*> argv;
        for (std::string& word : command) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HoldingProcess() { end(); }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    /** Ends the program, so the device is free again. */
    void end() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};
