// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comparing two calibrations item by item, as a PC map file holds them: every setting, shift
// point, RPM point, curve point and solenoid cell whose stored value differs, named and shown in
// its units. Values are compared in their stored form, so "3.260" equals "3.26" and a dot dragged
// by less than one stored step is not a difference. What a map file does not hold (the A650E
// slopes, choices 6 and 7, the CH9 column) is not compared.
//
// Walks the file places of the field table, so a setting added to the file is compared or fails
// the tests; settings are named by label and page.

#include <string>
#include <vector>

#include "model/control_settings.h"
#include "model/field_table.h"
#include "model/tuning_model.h"

/** What kind of item differs. */
enum class MapDiffGroup { Setting, ShiftMap, RpmMap, PwmCurve, OilCurve, SolenoidTable };

/** One item whose stored value differs. */
struct MapDiffItem {
    MapDiffGroup group;
    /** "Final Drive Ratio on Main Setup", "Economy Map, line 2-3, point 4",
     *  "Solenoid table, Park, CH3" */
    std::string name;
    /** The values in their units: "3.26", "52 km/h, 40 %", "185", "ticked". Text that is not a
     *  number is shown quoted with "(not a number)". */
    std::string valueA;
    std::string valueB;
    /** The control that holds a setting ("ID_TEXTCTRL10", "ID_CHOICE1"); empty for the rest. */
    std::string control;
    /** The setting (settings only; nullptr for points and solenoid cells). */
    const FieldRow* field = nullptr;
    /** A solenoid cell's row (a SolenoidRow) and channel 1..9; -1 and 0 for the rest. */
    int solenoidRow = -1;
    int solenoidChannel = 0;
};

/** Every item of the map file whose stored value differs between A and B, in file order. The
 *  solenoid table is taken from the row masks of each model (rebuild them from the Solenoids
 *  page first). */
std::vector<MapDiffItem> diffMaps(const TuningModel& modelA, const ControlSettings& settingsA,
                                  const TuningModel& modelB, const ControlSettings& settingsB);

/** "NAME: A -> B" */
std::string mapDiffLine(const MapDiffItem& item);

/** "3 items differ: 1 setting, 1 shift map point, 1 solenoid table cell." or, for an empty list,
 *  "The two maps are equal." */
std::string mapDiffSummary(const std::vector<MapDiffItem>& items);
