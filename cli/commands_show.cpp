// SPDX-License-Identifier: GPL-3.0-or-later
// tcu-cli show: a PC map file in readable units.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "files/map_file.h"
#include "math/shift_map_units.h"
#include "model/numeric_fields.h"

namespace cli {

namespace {

// Prints a map file as a series of text sections and opens no port. The file is loaded over
// start-up values, and the resulting model, settings and extension record are passed to the
// section functions in turn. Curves are held as graph pixels; small converters turn them into
// km/h, rpm, percent, volts or degrees at the moment of printing, and nothing is stored back. The
// extension record goes along so that a value the file lacks can be marked as a start-up value.
const char kShowHelp[] =
    "Usage: tcu-cli show MAPFILE\n"
    "Print what the PC map file MAPFILE holds: the settings, each shift line in km/h and\n"
    "throttle %, the RPM shift map in rpm and %, the PWM and oil curves in their units, the\n"
    "A650E table and the solenoid table as a grid, CH9 included. The settings of the\n"
    "extension block after the classic 621 bytes are shown from it; a file without the block\n"
    "shows their start-up values, marked as not in the file. Talks to no controller.\n";
const CommandShape kShow{"show", "MAPFILE", 1, 1, false, false, "MAPFILE", kShowHelp};

// The pattern must hold exactly two int conversions, since nothing checks it against the arguments
// at run time; %% may be added freely. Text beyond 63 characters would be cut to fit the buffer.
std::string format(const char* pattern, int a, int b) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The label is padded to 30 characters but not cut, so a longer one pushes its value to the right.
void row(const std::string& label, const std::string& value) {
    std::printf("  %-30s %s\n", label.c_str(), value.c_str());
}

// An index outside the list is shown as a number instead of being used to read the vector: with
// four items, index 4 gives "(entry 4)" and -1 gives "(entry -1)".
std::string choiceText(const std::vector<std::string>& items, int index) {
    if (index >= 0 && index < static_cast<int>(items.size()))
        return items[static_cast<std::size_t>(index)];
    return "(entry " + std::to_string(index) + ")";
}

const char* yesNo(bool b) {
    return b ? "yes" : "no";
}

// "Make Digital": the channels 6..9 of bits 0..3.
std::string makeDigitalText(int bits) {
    // For example, bits = 5 has bits 0 and 2 set and gives "CH6 CH8". Bits above 3 are ignored,
    // and 0 gives "none".
    std::string digital;
    for (int channel = 6; channel <= 9; ++channel) {
        if ((bits >> (channel - 6)) & 1)
            digital += (digital.empty() ? "CH" : " CH") + std::to_string(channel);
    }
    return digital.empty() ? "none" : digital;
}

// Graph pixels to the units of each graph.
int kmh(const Point& p) {
    // Five pixels make one km/h and the division drops the remainder, so x = 250 and x = 254 both
    // give 50.
    return p.x / 5;
}
int throttle(const Point& p) {
    // y grows downwards, so the value is measured up from graphHeight: a point at y = graphHeight
    // is 0 %, one 150 pixels above it is 50 %.
    return (graphHeight - p.y) / 3;
}
int rpm(const Point& p) {
    // One pixel is worth 20 rpm, so x = 175 gives 3500.
    return 20 * p.x;
}
int curveX(const Point& p) {
    // Two pixels make one unit: x = 100 gives 50, and so does x = 101.
    return p.x / 2;
}
int curveY(const Point& p) {
    return (graphHeight - p.y) / 3;
}

// Whether the file holds `f`: in its classic bytes or in its extension block.
bool heldByFile(const FieldRow* f, const MapExtension& ext) {
    // `restored` holds pointers to field rows and is searched by address, so `f` must point into
    // the field table itself; a copy of a row would not be found. `f` must not be null.
    const auto& restored = ext.restored;
    return f->inFile() || std::find(restored.begin(), restored.end(), f) != restored.end();
}

// A setting the file does not hold shows its start-up value, and says so.
std::string withOrigin(const std::string& value, const FieldRow* f, const MapExtension& ext) {
    return heldByFile(f, ext) ? value : value + "   (not in the file: start-up value)";
}

// A setting as `show` prints it; "" for the graphs.
std::string valueText(const FieldRow* f, const TuningModel& m, const ControlSettings& s) {
    // Gear buttons and bits are read from the model, the other printable formats from the
    // settings. Lines and points leave the switch and give an empty string. There is no default
    // label, so a compiler that warns about unhandled enumerators can point out a new format.
    switch (f->format) {
        case FieldFormat::GearButtons:
            return std::to_string(f->modelIntIn(m, 0));
        case FieldFormat::WholeNumber:
        case FieldFormat::Decimal:
            return f->textIn(s);
        case FieldFormat::Choice:
            return choiceText(f->choiceItems(), f->indexIn(s));
        case FieldFormat::TickBox:
            return yesNo(f->tickIn(s));
        case FieldFormat::Bits:
            return makeDigitalText(f->modelIntIn(m, 0));
        case FieldFormat::Lines:
        case FieldFormat::Points:
            break;
    }
    return {};
}

// The settings the file keeps, in file order, then those of its extension block; the A650E
// table, the graphs and the solenoid table have sections of their own.
void settingsSection(const TuningModel& m, const ControlSettings& s, const MapExtension& ext) {
    std::printf("Settings\n");
    std::vector<const FieldRow*> rows = fieldsInFileOrder();
    const std::vector<const FieldRow*> extension = extensionFields();
    rows.insert(rows.end(), extension.begin(), extension.end());
    for (const FieldRow* f : rows) {
        // Without these skips the A650E and solenoid fields would appear here as well as in their
        // own sections, and the graph formats below would give rows with an empty value.
        if (f->page == FieldPage::A650e || f->page == FieldPage::Solenoids) continue;
        if (f->format == FieldFormat::Lines || f->format == FieldFormat::Points) continue;
        row(f->label, withOrigin(valueText(f, m, s), f, ext));
    }
}

void a650eSection(const TuningModel& m, const ControlSettings& s, const MapExtension& ext) {
    using F = A650eField;
    // One table line: the members stand in the order of the printed columns, and the initialisers
    // below depend on that order.
    struct Row {
        const char* label;
        F pwm0, pwm100, accumulator, ratio;
    };
    static const Row kRows[] = {
        {"1->2", F::Shift12Pwm0, F::Shift12Pwm100, F::Shift12Accumulator, F::Shift12Ratio},
        {"2->3", F::Shift23Pwm0, F::Shift23Pwm100, F::Shift23Accumulator, F::Shift23Ratio},
        {"2->1", F::Shift21Pwm0, F::Shift21Pwm100, F::Shift21Accumulator, F::Shift21Ratio},
        {"3->2", F::Shift32Pwm0, F::Shift32Pwm100, F::Shift32Accumulator, F::Shift32Ratio},
    };
    // Heading and rows share their column widths and must change together. The first 21 characters
    // of the heading match a row's two spaces, 18-wide label and one space.
    std::printf("\nA650E table          %-12s %-14s %-12s %s\n", "PWM@ 0% TPS", "PWM@ 100% TPS",
                "Accumulator", "Ratio");
    for (const Row& r : kRows) {
        std::printf("  %-18s %-12s %-14s %-12s %s\n", r.label, s.a650eText(r.pwm0).c_str(),
                    s.a650eText(r.pwm100).c_str(), s.a650eText(r.accumulator).c_str(),
                    s.a650eText(r.ratio).c_str());
    }
    // The low-throttle rows have no value for 100 % TPS and no ratio. The empty string fills the
    // 100 % column so that the accumulator stays under its heading.
    std::printf("  %-18s %-12s %-14s %s\n", "TPS < 10 % 2->1", s.a650eText(F::LowTps21Pwm0).c_str(),
                "", s.a650eText(F::LowTps21Accumulator).c_str());
    std::printf("  %-18s %-12s %-14s %s\n", "TPS < 10 % 3->2", s.a650eText(F::LowTps32Pwm0).c_str(),
                "", s.a650eText(F::LowTps32Accumulator).c_str());
    // settingsSection passes over the extension fields of this page, so they are printed here,
    // with the same mark when the file lacks them.
    for (const FieldRow* f : extensionFields()) {
        if (f->page == FieldPage::A650e) row(f->label, withOrigin(valueText(f, m, s), f, ext));
    }
}

std::string shiftLineName(int line) {
    if (line == 14) return "TC lock-up ON";
    if (line == 15) return "TC lock-up OFF";
    const int lower = line / 2 + 1;
    return line % 2 == 0 ? "up " + std::to_string(lower) + "->" + std::to_string(lower + 1)
                         : "down " + std::to_string(lower + 1) + "->" + std::to_string(lower);
}

void shiftMapSection(const char* title, const LineSet& map, int gearCount) {
    std::printf("\n%s: road speed in km/h @ throttle in %%\n", title);
    const int inUse = shiftLinesInUse(gearCount, map);
    for (std::size_t line = 0; line < map.size(); ++line) {
        const int l = static_cast<int>(line);
        std::string points;
        for (const Point& p : map[line]) points += format("%5d @ %3d", kmh(p), throttle(p));
        const bool unused = !isLockupLine(l) && l >= inUse;
        std::printf("  %-16s%s%s\n", shiftLineName(l).c_str(), points.c_str(),
                    unused ? "   (not used with this number of gears)" : "");
    }
}

void rpmMapSection(const LineSet& map) {
    static const char* const kNames[] = {"upshift", "downshift"};
    std::printf("\nRPM shift map: engine speed in rpm @ throttle in %%\n");
    for (std::size_t line = 0; line < map.size(); ++line) {
        std::string points;
        for (const Point& p : map[line]) points += format("%6d @ %3d", rpm(p), throttle(p));
        // There are names for two lines only; the test keeps a further line from reading past
        // kNames and prints it without a name.
        std::printf("  %-16s%s\n", line < 2 ? kNames[line] : "", points.c_str());
    }
}

// Formats `count` points starting at index `first` and stops at the end of the curve, so a short
// curve gives fewer points and one that ends before `first` gives an empty string.
std::string curvePoints(const PointList& curve, std::size_t first, std::size_t count,
                        const char* pattern) {
    std::string out;
    for (std::size_t i = first; i < first + count && i < curve.size(); ++i)
        out += format(pattern, curveX(curve[i]), curveY(curve[i]));
    return out;
}

void pwmSection(const TuningModel& m) {
    std::printf(
        "\nPWM curves\n"
        "  TPS curves: throttle %% -> line A in ms (points 1-2), line B in %% (points 3-4)\n"
        "  Duty curves: time in %% of Max -> duty cycle in %%\n");
    for (int channel = 6; channel <= 9; ++channel) {
        const PointList& tps = m.tpsCurve(channel);
        std::string a;
        // Points 0 and 1 are line A, where each unit of curveY is worth 20 ms: a curveY of 30
        // prints as 600 ms. Points 2 and 3 are line B and go through curvePoints as a percentage.
        for (std::size_t i = 0; i < 2 && i < tps.size(); ++i)
            a += format("%5d -> %4d ms", curveX(tps[i]), 20 * curveY(tps[i]));
        std::printf("  Channel %d TPS   %s   %s\n", channel, a.c_str(),
                    curvePoints(tps, 2, 2, "%5d -> %3d %%").c_str());
        std::printf("  Channel %d duty  %s\n", channel,
                    curvePoints(m.dutyCurve(channel), 0, 5, "%5d -> %3d").c_str());
    }
    std::printf("  Spare curve     %s\n", curvePoints(m.spareCurve, 0, 5, "%5d -> %3d").c_str());
}

void oilSection(const TuningModel& m) {
    std::printf("\nOil sensor calibration: sensor volts -> degrees C\n");
    static const char* const kCalibration[] = {"Sensor curve", "Reference (red)"};
    for (std::size_t curve = 0; curve < 2; ++curve) {
        std::string points;
        // The curves lie one after the other in a single list, five points each: curve 0 takes
        // indexes 0 to 4, curve 1 takes 5 to 9. The size test lets a short list give fewer points
        // instead of reading past its end.
        for (std::size_t i = 5 * curve; i < 5 * curve + 5 && i < m.oilCalibrationCurves.size();
             ++i) {
            const Point& p = m.oilCalibrationCurves[i];
            char text[48];
            // For example, x = 125 gives 2.50 V, and y = 39 gives 187 / 1.87 = 100 C. lround
            // rounds to the nearest degree and returns a long, hence %ld.
            std::snprintf(text, sizeof text, "  %4.2f V -> %4ld C", p.x / 50.0,
                          std::lround((226.0 - p.y) / 1.87));
            points += text;
        }
        std::printf("  %-18s%s\n", kCalibration[curve], points.c_str());
    }
    std::printf("\nOil compensation: degrees C -> correction in %%\n");
    static const char* const kCompensation[] = {"Torque Converter", "Line Pressure", "Accumulator",
                                                "Reference (red)"};
    for (std::size_t curve = 0; curve < 4; ++curve) {
        std::string points;
        // Laid out like the calibration list, but with four curves, so indexes 0 to 19 are used.
        for (std::size_t i = 5 * curve; i < 5 * curve + 5 && i < m.oilCompensationCurves.size();
             ++i) {
            const Point& p = m.oilCompensationCurves[i];
            char text[48];
            // x = 150 gives 20.0 C. The zero line is y = 150 with five pixels to one percent: y =
            // 100 gives +10 %, y = 175 gives -5 %. The division cuts toward zero, so y = 153 still
            // shows +0.
            std::snprintf(text, sizeof text, "  %6.1f C -> %+3d %%", p.x * 0.4 - 40.0,
                          (150 - p.y) / 5);
            points += text;
        }
        std::printf("  %-18s%s\n", kCompensation[curve], points.c_str());
    }
}

void solenoidSection(const SolenoidTable& masks, const MapExtension& ext) {
    // The origin of CH9 concerns a whole column, so it is told once in the heading and not in the
    // rows.
    std::printf("\nSolenoid table (X energised%s)\n",
                heldByFile(fieldByKey("channel9Masks"), ext)
                    ? ""
                    : "; CH9 is not in the file: start-up column");
    std::printf("  %-14s", "");
    for (int channel = 1; channel <= solenoidChannelCount; ++channel) std::printf(" CH%d", channel);
    std::printf("\n");
    for (int r = 0; r < solenoidRowCount; ++r) {
        std::printf("  %-14s", kSolenoidRowLabels[r]);
        // The first cell is one space narrower than the others, which puts each mark under the H
        // of its " CHn" heading. This holds as long as channel numbers have one digit.
        for (int channel = 1; channel <= solenoidChannelCount; ++channel)
            std::printf("%s%c", channel == 1 ? "  " : "   ",
                        masks.isSet(static_cast<SolenoidRow>(r), channel) ? 'X' : '.');
        std::printf("\n");
    }
}

}  // namespace

int showCommand(int argc, char** argv) {
    CommandLine line;
    if (const int status = takeCommandLine(kShow, argc, argv, line); status >= 0) return status;
    const std::string& path = line.operands.front();
    // The start-up model and settings are the base for the file, so a setting it lacks still has a
    // value to show. Unlike openMapForSending, this path does not rebuild the solenoid masks: they
    // are shown as the opened map holds them.
    const MapFileOpen opened = openMapFile(path, defaultTuningModel(), ControlSettings{});
    if (!opened.ok) {
        printError(opened.error);
        return kExitCannotUse;
    }
    if (const std::string problems = mapFileProblemsText(opened.map, path); !problems.empty())
        printError("warning: " + problems);
    // These are references into `opened`, which must stay alive until the last section is printed.
    const TuningModel& m = opened.map.model;
    const ControlSettings& s = opened.map.settings;
    std::printf("PC map file %s\n\n", path.c_str());
    const MapExtension& ext = opened.map.extension;
    settingsSection(m, s, ext);
    a650eSection(m, s, ext);
    shiftMapSection("Economy map", m.economyMap, m.gearCount);
    shiftMapSection("Sport map", m.sportMap, m.gearCount);
    rpmMapSection(m.rpmMap);
    pwmSection(m);
    oilSection(m);
    solenoidSection(m.solenoids, ext);
    return kExitOk;
}

}  // namespace cli
