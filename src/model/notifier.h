// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Messages to the user go through one interface: the window shows a message box,
// the CLI prints, tests record.

#include <string>
#include <vector>

class Notifier {
public:
    virtual ~Notifier() = default;
    /** Shows `text` with `caption` and a single OK button; returns when the user has seen it. */
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
};

/** Keeps every message; used by tests and by headless callers that report afterwards. */
class RecordingNotifier : public Notifier {
public:
    struct Message {
        std::string text;
        std::string caption;
    };
    void showMessage(const std::string& text, const std::string& caption) override {
        messages.push_back({text, caption});
    }
    std::vector<Message> messages;
};
