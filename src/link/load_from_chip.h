// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Load Map From Chip: the controller's memory read back in one block, and what a complete
// memory image puts into the window.
//
// loadMapFromController runs on the link (the link worker in the window, the CLI's own link):
// it stops the controller's streams, asks for the memory dump up to three times and returns the
// image of addresses 0 to 1025 only when every one of them arrived framed. Connecting first is
// the caller's step. The window then takes the image with loadedMapFrom on its own thread; a
// load that returns no image changes nothing, but its closing steps still run
// (LoadResult::closingStepsDue).

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/link_worker.h"
#include "link/memory_dump.h"
#include "link/memory_items.h"
#include "model/control_settings.h"
#include "model/solenoid_table_rules.h"
#include "model/tuning_model.h"

/** The Main Setup gauge that shows a load (range 100). */
inline constexpr const char* kLoadGauge = "ID_GAUGE2";

/** Q T Q T Q twenty times (100 bytes): the controller's streams stop before the request. */
std::vector<uint8_t> loadQuitBytes();
/** X Y, then the digit 1 ten times (12 bytes): the memory read request. */
std::vector<uint8_t> dumpRequestBytes();
/** S M, then S M ten times (22 bytes): live reading restarted after a load. */
std::vector<uint8_t> loadLiveRestartBytes();

/** How long a load waits for what. */
struct LoadTiming {
    /** After the port was opened again, before the request. Input that arrives meanwhile is
     *  discarded, and the request waits (longest `attemptWindow` more) until the line has been
     *  quiet for `quiet`, so the rest of an earlier dump is never taken for the new one. */
    std::chrono::milliseconds requestPause{200};
    /** Longest collection of one attempt, from the request on. */
    std::chrono::milliseconds attemptWindow{5000};
    /** Silence that ends an attempt once every address arrived (or none can complete it). */
    std::chrono::milliseconds quiet{40};
    /** Longest single wait, so a stop request is seen within it. */
    std::chrono::milliseconds slice{20};
};

struct LoadOptions {
    LoadTiming timing;
    int attempts = 3;
    /** Send S M, (S M) x 10 at the end: live reading was on and nothing else restarts it. With
     *  the window's live stream on the link worker leave it off; the worker pauses the stream
     *  before the load and resumes it afterwards. */
    bool restartLiveStream = false;
};

/** How a load ended. */
enum class LoadEnd {
    Loaded,        ///< `image` holds addresses 0 to 1025
    NotConnected,  ///< nothing was sent
    NoAnswer,      ///< not one byte came back in any attempt
    Incomplete,    ///< bytes came, but no attempt delivered every address framed
    LineLost,      ///< a write or the reopening of the port failed; the link is marked lost
    Stopped,       ///< a stop request ended it
};

struct LoadResult {
    LoadEnd end = LoadEnd::NotConnected;
    std::optional<MemoryImage> image;   ///< only when `end` is Loaded
    std::vector<DumpSummary> attempts;  ///< one per attempt that collected, in order
    /** The window's closing steps are due: the accumulator rule on the Solenoids page
     *  (finishControllerLoad, already run by loadedMapFrom after a load), repainting, and the
     *  page-change handler for the current page. False only when nothing was sent. */
    bool closingStepsDue = false;
};

/**
 * Load Map From Chip on the link. Needs a connected link (otherwise it reports so and sends
 * nothing). Sends the quit bytes; then for each attempt opens the port again (discarding what
 * waited), pauses, sends the request and collects the dump until every address 0 to 1025 has
 * arrived and the line is quiet, or the attempt window ends. Progress on kLoadGauge: 0 at each
 * attempt, up to 80 while collecting, 80 after it, 100 and 0 in the closing steps (port opened
 * again, live restart if asked).
 *
 * Messages (and the operation marked failed): incomplete data, no answer, a lost line. A stop
 * leaves its message and returns without marking the operation failed, so the worker reports
 * it as stopped. No image is returned unless it is complete.
 */
LoadResult loadMapFromController(LinkContext& context, const LoadOptions& options = {});

/** Bytes one load that succeeds at its first attempt moves on the line, both ways: the quit
 *  bytes, the request and the dump (three bytes an address); with `options.restartLiveStream`
 *  the restart bytes too. For progress; noise and further attempts move more. */
std::uint64_t loadLineBytes(const LoadOptions& options = {});

/** Text the error log shows for the initial state and after "Clear Codes". */
inline constexpr const char* kErrorLogInitialText = "Use load map to retrieve error codes.";
/** Text appended for error code #01 .. #05 (each starts with a line break); throws
 *  std::out_of_range for another code. */
const std::string& errorCodeText(int code);
/** The error log after a load: empty, then the text of every set code in code order. */
std::string errorLogText(const std::array<bool, 5>& codes);

/** What a complete memory image puts into the window. */
struct LoadedMap {
    TuningModel model;
    ControlSettings settings;
    /** The Solenoids page and PWM page functions, the load's rules and closing rule run. */
    SolenoidTableState solenoids;
    std::string errorLog;         ///< ID_TEXTCTRL85
    std::string firmwareVersion;  ///< ID_TEXTCTRL86, e.g. "Version 1.6"
    /** Bytes no control can show; their fields kept their values (gearCount excepted). */
    std::vector<DecodeProblem> problems;

    /** One message naming every problem; empty when there is none. */
    std::string problemsMessage() const;
};

/**
 * Decodes `image` into copies of the window's model, settings and Solenoids page: every
 * read-back item, the solenoid masks with their ticks and channel functions, the closing
 * accumulator rule, the error log and the firmware version. The masks stay as loaded (a rule
 * that unticks a cell is not a click). The caller writes the result into its controls, marks
 * its oil curve caches for refitting (OilCurveCache::markAll) and shows problemsMessage().
 */
LoadedMap loadedMapFrom(const MemoryImage& image, const TuningModel& model,
                        const ControlSettings& settings, const SolenoidTableState& solenoids);
