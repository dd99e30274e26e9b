// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Messages to the user go through one interface: the window lists them and shows the newest in
// its status bar, the CLI prints, tests record.

#include <string>
#include <vector>

class Notifier {
public:
    virtual ~Notifier() = default;
    /** A message that needs no answer (a warning, an error, what a step found): the window
     *  shows it without stopping the user. */
    virtual void showMessage(const std::string& text, const std::string& caption) = 0;
    /** Text the user asked to read (About, the disclaimer): the window opens it in a box. */
    virtual void showRequested(const std::string& text, const std::string& caption) {
        showMessage(text, caption);
    }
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
