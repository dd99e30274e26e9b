// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Tab order of the main notebook: each page's panel name (its layout's root) and tab text.

struct NotebookPage {
    const char* panel;
    const char* tab;
    const char* fileStem;  ///< used for screenshot file names
};

inline constexpr NotebookPage kNotebookPages[] = {
    {"ID_PANEL6", "Main Setup", "main-setup"},
    {"ID_PANEL17", "Solenoids", "solenoids"},
    {"ID_PANEL1", "Economy Map", "economy-map"},
    {"ID_PANEL5", "Sport Map", "sport-map"},
    {"ID_PANEL22", "PWM Solenoids", "pwm-solenoids"},
    {"ID_PANEL19", "RPM Shift", "rpm-shift"},
    {"ID_PANEL3", "A650E", "a650e"},
    {"ID_PANEL21", "Input Setup", "input-setup"},
    {"ID_PANEL16", "Oil Compensation", "oil-compensation"},
    {"ID_PANEL49", "ERR Log", "err-log"},
    {"ID_PANEL53", "Graph", "graph"},
};
inline constexpr int kNotebookPageCount = sizeof(kNotebookPages) / sizeof(kNotebookPages[0]);

/** Page indexes other code refers to. */
enum PageIndex {
    kPageMainSetup = 0,
    kPageSolenoids = 1,
    kPageEconomyMap = 2,
    kPageSportMap = 3,
    kPagePwm = 4,
    kPageRpmShift = 5,
    kPageA650e = 6,
    kPageInputSetup = 7,
    kPageOilCompensation = 8,
    kPageErrLog = 9,
    kPageGraph = 10,
};
