// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a page talks to the controller: through the window's link runner, which runs the
// operation on the link worker while the window keeps painting, moves the gauges the operation
// names and shows its messages and outcome afterwards. A page handler reads its controls into plain
// values, checks them and hands a transfer over; it never touches the link itself.

#include <functional>
#include <string>

#include "link/link_worker.h"
#include "model/control_settings.h"

class Notifier;

/** What the frame gives the pages for controller operations. */
struct LinkAccess {
    using Operation = std::function<bool(LinkContext&)>;

    /** Runs `operation` through the window's runOnLink; `what` names it in the status bar. */
    std::function<LinkResult<bool>(Operation operation, const std::string& what)> run;
    /** Where a page's own messages go (fields that cannot be sent, wizard boxes). */
    std::function<Notifier&()> notifier;
    /** The port field's text, opened by the transfers that connect first. */
    std::function<std::string()> portText;
    /** The settings held by the pages' controls (Main Setup, A650E, Input Setup). */
    std::function<ControlSettings()> settings;
    /** Keeps the live stream paused while the result lives. */
    std::function<LinkWorker::StreamHold()> holdStream;
    /** Told after a transfer wrote (or may have written) part of the calibration into the
     *  controller; may be empty. */
    std::function<void()> wroteController;
    /** Puts the outcome of a press that ran nothing on the link into the status bar, in place
     *  of the last operation's; may be empty. */
    std::function<void(const std::string& outcome)> showOutcome;
};

/** Whether a transfer connects first when the link is not connected. */
enum class ConnectFirst { No, Yes };

/**
 * Runs `transfer` on the link. With ConnectFirst::Yes and the link not connected it first
 * connects to the port field's port (a failure is reported and the transfer still runs: with no
 * connection only the gauges move). A transfer that ran while not connected reached no
 * controller, so it is reported as failed, never as done. Afterwards, done or not,
 * `access.wroteController` is told.
 */
LinkResult<bool> runTransfer(const LinkAccess& access, const std::string& what,
                             ConnectFirst connect, LinkAccess::Operation transfer);
