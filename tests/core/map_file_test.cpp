// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/map_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/numeric_fields.h"
#include "model/solenoid_table_rules.h"

// Checks the 621-byte map layout in both directions and the saving and opening of such files on
// disk. A typical test takes the start-up calibration, changes a field or a byte, passes it
// through encodeMapFile() or decodeMapFile(), and compares bytes, texts and messages. Decodes
// often start from otherModel() and otherSettings(), so a value the decoder does not fill in stays
// visibly wrong. Disk tests each work in a TempFolder of their own and also compare its file list,
// which exposes leftover files. encodeMapFile() yields just the classic bytes, so content written
// by saveMapFile() has to be compared with savedStartUpFile().
static void PrintTo(const Point& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;
using A = A650eField;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // mkdtemp() replaces the six X characters in place and creates the folder, so it needs a
    // writable buffer, which data() of a non-const string gives. The path is taken over only after
    // the folder exists.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "map-file-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder() {
        // The overload with an error code reports a failed removal through its argument. The other
        // overload may throw, and an exception leaving a destructor ends the whole test program.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Joins the path and creates nothing, so a test can ask for the name of a file that must be
    // missing.
    std::string file(const std::string& name) const { return (fs::path(m_path) / name).string(); }
    // A directory iterator promises no order, hence the sort before tests compare the list.
    // Folders are listed by name as well, without their contents, so a stray temporary file beside
    // the target makes the comparison fail.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(m_path)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    std::string m_path;
};

void writeBytes(const std::string& path, const Bytes& bytes) {
    // Opening for output cuts an existing file to zero length first, so no old tail survives a
    // shorter write. The stream closes when the function returns, which puts the bytes in the file
    // before the caller opens it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector instead of an error; a comparison with
    // the expected bytes then fails.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes startUpFile() {
    const MapFileEncoding file = encodeMapFile(defaultTuningModel(), ControlSettings{});
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns bytes.
    // The test therefore runs on after a failure here.
    EXPECT_TRUE(file.ok) << file.message;
    return file.bytes;
}

// What Save Map To PC writes for the start-up calibration: the classic bytes, then the block.
Bytes savedStartUpFile() {
    // Tests that read a saved file back need this form, because startUpFile() ends at byte 621.
    return savedMapFileBytes(defaultTuningModel(), ControlSettings{});
}

// Settings that differ from the defaults in every field the file holds, so a decode that
// forgets a field shows.
ControlSettings otherSettings() {
    ControlSettings s;
    s.maxRpmAfterGearDown = s.minRpmAfterGearUp = s.gearDownRpm = s.gearUpRpm = "7";
    s.tyreWidthIndex = s.rimSizeIndex = s.aspectRatioIndex = 5;
    s.speedPulsesIndex = s.enginePulsesIndex = 5;
    s.finalDriveRatio = s.transferCaseRatio = "9.99";
    for (auto& g : s.gearRatios) g = "9.99";
    s.lockupTicked = s.a650eTicked = true;
    // This loop also fills the three slopes, which the classic bytes do not hold. After a decode
    // they must still read "77", and StartUpModelRoundTrips relies on that.
    for (auto& t : s.a650e) t = "77";
    return s;
}

TuningModel otherModel() {
    TuningModel m = defaultTuningModel();
    m.gearCount = 8;
    m.lockupEnabled = true;
    m.makeDigitalBits = 15;
    // Mask 3 sets channels 1 and 2 in each row, while the start-up file holds 0 for all of them,
    // so a row the decoder skips would still read 3.
    for (int r = 0; r < solenoidRowCount; ++r) m.solenoids.rowMask(static_cast<SolenoidRow>(r)) = 3;
    // The points set here lie on the grid of their encoding and lose nothing in a save: x 5 is one
    // step of 5, and y 3 is 297 above the base line at 300, or 99 steps of 3.
    m.economyMap[0][0] = m.sportMap[0][0] = {5, 3};
    m.rpmMap[0][0] = {20, 30};
    m.spareCurve[0] = m.ch6TpsCurve[0] = m.ch9DutyCurve[0] = {4, 6};
    m.oilCalibrationCurves[0] = m.oilCompensationCurves[19] = {8, 8};
    return m;
}

// ---------------------------------------------------------------------------------------------

TEST(MapFile, LayoutFollowsTheFileTable) {
    struct Case {
        const char* control;
        unsigned offset;
        unsigned length;
    };
    // The table may leave out entries, such as the gear ratios between bytes 387 and 398. The
    // second loop below still covers them, since a wrong length or a gap there would shift what
    // follows.
    const Case cases[] = {
        {"economyMap", 0, 184},
        {"sportMap", 184, 184},
        {"gearCount", 368, 1},
        {"ID_TEXTCTRL6", 369, 2},
        {"ID_TEXTCTRL7", 371, 2},
        {"ID_TEXTCTRL8", 373, 2},
        {"ID_TEXTCTRL9", 375, 2},
        {"ID_CHOICE5", 377, 1},
        {"ID_CHECKBOX1", 378, 1},
        {"ID_CHOICE1", 379, 1},
        {"ID_CHOICE2", 380, 1},
        {"ID_CHOICE3", 381, 1},
        {"ID_TEXTCTRL10", 382, 2},
        {"ID_CHOICE4", 384, 1},
        {"ID_TEXTCTRL11", 385, 2},
        {"ID_TEXTCTRL18", 399, 2},
        {"solenoidMasks", 401, 18},
        {"spareCurve", 419, 10},
        {"ch6TpsCurve", 429, 8},
        {"ch6DutyCurve", 437, 10},
        {"ch7TpsCurve", 447, 8},
        {"ch7DutyCurve", 455, 10},
        {"ch8TpsCurve", 465, 8},
        {"ch8DutyCurve", 473, 10},
        {"ch9TpsCurve", 483, 8},
        {"ch9DutyCurve", 491, 10},
        {"rpmMap", 501, 36},
        {"makeDigitalBits", 537, 1},
        {"ID_CHECKBOX168", 538, 1},
        {"oilCalibrationCurves", 539, 20},
        {"oilCompensationCurves", 559, 40},
        {"ID_TEXTCTRL61", 599, 1},
        {"ID_TEXTCTRL71", 600, 1},
        {"ID_TEXTCTRL70", 601, 1},
        {"ID_TEXTCTRL74", 602, 1},
        {"ID_TEXTCTRL69", 603, 1},
        {"ID_TEXTCTRL55", 604, 1},
        {"ID_TEXTCTRL64", 605, 1},
        {"ID_TEXTCTRL75", 606, 1},
        {"ID_TEXTCTRL39", 607, 1},
        {"ID_TEXTCTRL68", 608, 1},
        {"ID_TEXTCTRL73", 609, 1},
        {"ID_TEXTCTRL76", 610, 1},
        {"ID_TEXTCTRL40", 611, 1},
        {"ID_TEXTCTRL34", 612, 1},
        {"ID_TEXTCTRL66", 613, 1},
        {"ID_TEXTCTRL63", 614, 1},
        {"ID_TEXTCTRL77", 615, 1},
        {"ID_TEXTCTRL79", 616, 1},
        {"ID_TEXTCTRL78", 617, 1},
        {"ID_TEXTCTRL80", 618, 1},
        {"ID_TEXTCTRL31", 619, 2},
    };
    const std::vector<MapFileEntry> layout = mapFileLayout();
    for (const Case& c : cases) {
        bool found = false;
        for (const MapFileEntry& e : layout) {
            // One side is made a std::string so that the characters are compared; two const char
            // pointers would be compared by address.
            if (c.control != std::string(e.control)) continue;
            found = true;
            EXPECT_EQ(e.offset, c.offset) << c.control;
            EXPECT_EQ(e.length, c.length) << c.control;
        }
        EXPECT_TRUE(found) << c.control;
    }
    // Walks the layout in its own order and demands that each entry starts where the previous one
    // ended. Together with the final check against kMapFileSize this rules out gaps, overlaps and
    // a missing last entry. A new field inserted in the middle moves all later offsets and breaks
    // existing map files.
    unsigned end = 0;
    for (const MapFileEntry& e : layout) {
        EXPECT_EQ(e.offset, end) << e.control << " does not follow the previous stretch";
        end = e.offset + e.length;
    }
    EXPECT_EQ(end, kMapFileSize);
}

// The start-up calibration survives a save and an open: every graph point, choice and box, and
// every text as an open shows it ("1.00" and "1.0" show as "1").
TEST(MapFile, StartUpModelRoundTrips) {
    const Bytes bytes = startUpFile();
    ASSERT_EQ(bytes.size(), kMapFileSize);
    // The decode starts from values unlike the start-up ones, so a match below proves that the
    // value came from the bytes.
    const MapFileOpen open = decodeMapFile(bytes, "start.txt", otherModel(), otherSettings());
    ASSERT_TRUE(open.ok) << open.error;
    EXPECT_TRUE(open.map.problems.empty()) << mapFileProblemsText(open.map, "start.txt");

    // The shift and RPM maps are on their grid already; curve points come back on theirs:
    // half pixels across, and thirds of a pixel (PWM) or half pixels (oil) up.
    const auto onGrid = [](PointList pts, bool oil) {
        for (Point& p : pts) {
            p.x -= p.x % 2;
            p.y = oil ? p.y - p.y % 2 : 300 - 3 * ((300 - p.y) / 3);
        }
        return pts;
    };
    const TuningModel d = defaultTuningModel();
    const TuningModel& m = open.map.model;
    EXPECT_EQ(m.economyMap, d.economyMap);
    EXPECT_EQ(m.sportMap, d.sportMap);
    EXPECT_EQ(m.rpmMap, d.rpmMap);
    for (int ch = 6; ch <= 9; ++ch) {
        EXPECT_EQ(m.tpsCurve(ch), onGrid(d.tpsCurve(ch), false)) << "channel " << ch;
        EXPECT_EQ(m.dutyCurve(ch), onGrid(d.dutyCurve(ch), false)) << "channel " << ch;
    }
    EXPECT_EQ(m.spareCurve, onGrid(d.spareCurve, false));
    EXPECT_EQ(m.oilCalibrationCurves, onGrid(d.oilCalibrationCurves, true));
    EXPECT_EQ(m.oilCompensationCurves, onGrid(d.oilCompensationCurves, true));
    EXPECT_EQ(m.gearCount, 3);
    EXPECT_FALSE(m.lockupEnabled);
    EXPECT_EQ(m.makeDigitalBits, 0);
    for (int r = 0; r < solenoidRowCount; ++r) {
        EXPECT_EQ(m.solenoids.rowMask(static_cast<SolenoidRow>(r)), 0) << "row " << r;
    }

    ControlSettings expected;
    // The file keeps the ratio times 100 as a number, so the typed form with its trailing zeros
    // cannot come back.
    expected.transferCaseRatio = "1";
    for (int gear : {4, 6, 7, 8}) expected.gearRatios[gear - 1] = "1";
    // Not in the file: the slopes keep the texts they had.
    for (A slope : {A::Slope21, A::Slope12, A::Slope32}) expected.a650eText(slope) = "77";
    const ControlSettings& s = open.map.settings;
    EXPECT_EQ(s.maxRpmAfterGearDown, expected.maxRpmAfterGearDown);
    EXPECT_EQ(s.minRpmAfterGearUp, expected.minRpmAfterGearUp);
    EXPECT_EQ(s.gearDownRpm, expected.gearDownRpm);
    EXPECT_EQ(s.gearUpRpm, expected.gearUpRpm);
    EXPECT_EQ(s.finalDriveRatio, expected.finalDriveRatio);
    EXPECT_EQ(s.transferCaseRatio, expected.transferCaseRatio);
    for (int g = 0; g < 8; ++g) EXPECT_EQ(s.gearRatios[g], expected.gearRatios[g]) << g + 1;
    for (int i = 0; i < a650eFieldCount; ++i) {
        EXPECT_EQ(s.a650e[i], expected.a650e[i]) << a650eFields()[i].control;
    }
    EXPECT_EQ(s.tyreWidthIndex, expected.tyreWidthIndex);
    EXPECT_EQ(s.rimSizeIndex, expected.rimSizeIndex);
    EXPECT_EQ(s.aspectRatioIndex, expected.aspectRatioIndex);
    EXPECT_EQ(s.speedPulsesIndex, expected.speedPulsesIndex);
    EXPECT_EQ(s.enginePulsesIndex, expected.enginePulsesIndex);
    EXPECT_FALSE(s.lockupTicked);
    EXPECT_FALSE(s.a650eTicked);

    // And saving what was opened gives the same bytes.
    const MapFileEncoding again = encodeMapFile(m, s);
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.bytes, bytes);
}

// One field changed from the start-up calibration: the bytes it gives and what an open shows.
TEST(MapFile, EdgeCasesOfTheEncodings) {
    using Edit = std::function<void(TuningModel&, ControlSettings&)>;
    using Look = std::function<std::string(const MapFileContents&)>;
    // Builds a reader for one text of ControlSettings from a pointer to member, so a table row can
    // name the field it expects to see after the decode.
    const auto text = [](std::string ControlSettings::*field) {
        return Look([field](const MapFileContents& c) { return c.settings.*field; });
    };
    // Captures by value because the returned reader runs after this call has ended; references to
    // the parameters would dangle by then.
    const auto point = [](LineSet TuningModel::*map, int line, int p) {
        return Look([=](const MapFileContents& c) {
            const Point& q = (c.model.*map)[line][p];
            return "(" + std::to_string(q.x) + ", " + std::to_string(q.y) + ")";
        });
    };
    // `stored` lists just the bytes starting at `offset` that the edit affects, and `shown` is the
    // text `look` gives after the decode. Where `shown` differs from the edited value, the
    // difference is the rounding of the file's grid.
    struct Case {
        const char* what;
        Edit edit;
        unsigned offset;
        Bytes stored;
        Look look;
        std::string shown;
    };
    // Shift points take one byte each for x / 5 and (300 - y) / 3: (712, 151) gives 142 and 49,
    // which open as (710, 153). Two-byte values use base 255, not 256: RPM 4000 is 15 * 255 + 175.
    // Ratios go in times 100, so 3.26 is 326, or 1 * 255 + 71. The A650E 2->1 ratio has a single
    // byte and 255 taken off first: 335 - 255 is 80.
    const Case cases[] = {
        {"economy point (712, 151)",
         [](TuningModel& m, ControlSettings&) {
             m.economyMap[0][0] = {712, 151};
         },
         0,
         {142, 49},
         point(&TuningModel::economyMap, 0, 0),
         "(710, 153)"},
        {"sport point of line 15",
         [](TuningModel& m, ControlSettings&) {
             // The last pair of the sport map's 184 bytes, so an encoder that stops early or
             // starts a line at the wrong place shows here. x 437 gives 87 and comes back as 435;
             // y 89 gives 211 / 3, cut to 70, and comes back as 90.
             m.sportMap[15][3] = {437, 89};
         },
         184 + 182,
         {87, 70},
         point(&TuningModel::sportMap, 15, 3),
         "(435, 90)"},
        {"RPM point x 250",
         [](TuningModel& m, ControlSettings&) {
             // An RPM point takes three bytes: x times 20 as a base-255 pair, then the steps of 3
             // up from 300. 250 * 20 is 5000, or 19 * 255 + 155, and y 0 gives 100. With 6 points
             // to a line this is point 11, at 11 * 3 = 33 bytes.
             m.rpmMap[1][5] = {250, 0};
         },
         501 + 33,
         {19, 155, 100},
         point(&TuningModel::rpmMap, 1, 5),
         "(250, 0)"},
        {"RPM 4000",
         [](TuningModel&, ControlSettings& s) { s.maxRpmAfterGearDown = "4000"; },
         369,
         {15, 175},
         text(&ControlSettings::maxRpmAfterGearDown),
         "4000"},
        {"RPM 6500",
         [](TuningModel&, ControlSettings& s) { s.maxRpmAfterGearDown = "6500"; },
         369,
         {25, 125},
         text(&ControlSettings::maxRpmAfterGearDown),
         "6500"},
        {"RPM 255",
         [](TuningModel&, ControlSettings& s) { s.maxRpmAfterGearDown = "255"; },
         369,
         {1, 0},
         text(&ControlSettings::maxRpmAfterGearDown),
         "255"},
        {"RPM 65279, the largest pair",
         [](TuningModel&, ControlSettings& s) { s.gearUpRpm = "65279"; },
         375,
         {255, 254},
         text(&ControlSettings::gearUpRpm),
         "65279"},
        {"final drive 3.26",
         [](TuningModel&, ControlSettings& s) { s.finalDriveRatio = "3.26"; },
         382,
         {1, 71},
         text(&ControlSettings::finalDriveRatio),
         "3.26"},
        {"gear ratio 2.01",
         [](TuningModel&, ControlSettings& s) { s.gearRatios[0] = "2.01"; },
         385,
         {0, 201},
         [](const MapFileContents& c) { return c.settings.gearRatios[0]; },
         "2.01"},
        {"gear ratio 2.10",
         [](TuningModel&, ControlSettings& s) { s.gearRatios[7] = "2.10"; },
         399,
         {0, 210},
         [](const MapFileContents& c) { return c.settings.gearRatios[7]; },
         "2.1"},
        {"A650E 2->1 ratio 3.35",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift21Ratio) = "3.35"; },
         613,
         {80},
         [](const MapFileContents& c) { return c.settings.a650eText(A::Shift21Ratio); },
         "3.35"},
        {"A650E 1->2 ratio 2.19",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift12Ratio) = "2.19"; },
         611,
         {219},
         [](const MapFileContents& c) { return c.settings.a650eText(A::Shift12Ratio); },
         "2.19"},
        {"A650E TPS < 10 % 3->2 accumulator 200",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::LowTps32Accumulator) = "200"; },
         618,
         {200},
         [](const MapFileContents& c) { return c.settings.a650eText(A::LowTps32Accumulator); },
         "200"},
        {"transfer case 2.5 keeps its decimals",
         [](TuningModel&, ControlSettings& s) { s.transferCaseRatio = "2.5"; },
         619,
         {0, 250},
         text(&ControlSettings::transferCaseRatio),
         "2.5"},
        {"gear count 9",
         [](TuningModel& m, ControlSettings&) { m.gearCount = 9; },
         368,
         {9},
         [](const MapFileContents& c) {
             // A count of 9 is written and read back unchanged, but the open lists it as a
             // problem. The value is thus reported, neither refused nor replaced.
             return std::to_string(c.model.gearCount) + " / problems " +
                    std::to_string(c.problems.size());
         },
         "9 / problems 1"},
        {"lock-up ticked",
         [](TuningModel&, ControlSettings& s) { s.lockupTicked = true; },
         378,
         {1},
         [](const MapFileContents& c) {
             // One byte in the file feeds two places, the tick in the settings and the flag in the
             // model, and they have to agree after an open. Each prints as 1, hence "11".
             return std::to_string(c.settings.lockupTicked) + std::to_string(c.model.lockupEnabled);
         },
         "11"},
        {"line pressure on CH6",
         [](TuningModel& m, ControlSettings&) { m.solenoids.linePressMask = 0x20; },
         401 + 13,
         {0x20},
         [](const MapFileContents& c) { return std::to_string(c.model.solenoids.linePressMask); },
         "32"},
        {"oil compensation point 19",
         [](TuningModel& m, ControlSettings&) {
             // Oil points use steps of 2 in both directions with no flip around 300, so 201 and
             // 151 are stored as 100 and 75. Point 19 is the last of the 20, at 19 * 2 = 38 bytes.
             m.oilCompensationCurves[19] = {201, 151};
         },
         559 + 38,
         {100, 75},
         [](const MapFileContents& c) {
             const Point& p = c.model.oilCompensationCurves[19];
             return std::to_string(p.x) + "," + std::to_string(p.y);
         },
         "200,150"},
    };
    for (const Case& c : cases) {
        // A fresh model and fresh settings for each case keep one edit from leaking into the next.
        TuningModel model = defaultTuningModel();
        ControlSettings settings;
        c.edit(model, settings);
        const MapFileEncoding file = encodeMapFile(model, settings);
        ASSERT_TRUE(file.ok) << c.what << ": " << file.message;
        const Bytes stored(file.bytes.begin() + c.offset,
                           file.bytes.begin() + c.offset + c.stored.size());
        EXPECT_EQ(stored, c.stored) << c.what;
        // Starting from the other values makes sure `look` reads what the bytes gave and not a
        // default that happens to be equal.
        const MapFileOpen open =
            decodeMapFile(file.bytes, "edge.txt", otherModel(), otherSettings());
        ASSERT_TRUE(open.ok) << c.what << ": " << open.error;
        EXPECT_EQ(c.look(open.map), c.shown) << c.what;
    }
}

// A file that holds only the whole part of the transfer-case ratio, times 100, opens as that
// whole number.
TEST(MapFile, TransferCaseAsWholePartOpensAsThatNumber) {
    Bytes bytes = startUpFile();
    // The pair stands for 0 * 255 + 200, which is 2.00 after the division by 100.
    bytes[619] = 0;
    bytes[620] = 200;
    const MapFileOpen open = decodeMapFile(bytes, "old.txt", defaultTuningModel(), {});
    ASSERT_TRUE(open.ok) << open.error;
    EXPECT_EQ(open.map.settings.transferCaseRatio, "2");
}

// Decimals survive the whole way through a file on disk.
TEST(MapFile, DecimalsSurviveSaveAndOpen) {
    TempFolder folder;
    const std::string path = folder.file("ratios.txt");
    // The texts include ones that binary floating point cannot hold exactly. 2.01 times 100 may
    // land just under 201, so cutting instead of rounding could store 200. 652.79 is the top of
    // the range, with both bytes at their largest, 255 and 254.
    const char* const texts[] = {"2.01", "2.10", "0.75", "3.35", "1.42", "652.79"};
    for (const char* t : texts) {
        ControlSettings settings;
        settings.finalDriveRatio = t;
        settings.transferCaseRatio = t;
        ASSERT_TRUE(saveMapFile(path, defaultTuningModel(), settings).ok()) << t;
        const MapFileOpen open = openMapFile(path, defaultTuningModel(), ControlSettings{});
        ASSERT_TRUE(open.ok) << open.error;
        // The expected text passes through the same formatting as an open, so "2.10" is compared
        // as "2.1" and a lost trailing zero does not count as an error.
        const std::string expected = formatFloat(std::stof(t));
        EXPECT_EQ(open.map.settings.finalDriveRatio, expected) << t;
        EXPECT_EQ(open.map.settings.transferCaseRatio, expected) << t;
    }
}

// A choice byte with no entry keeps the selection the page had and is named afterwards.
TEST(MapFile, ChoiceOutsideItsItemsIsLeft) {
    struct Case {
        unsigned offset;
        uint8_t byte;
        int ControlSettings::*index;
        const char* named;  // how the message names the setting
    };
    const Case cases[] = {
        {377, 13, &ControlSettings::enginePulsesIndex,
         "\"Number of pulses per rev X2\" on Main Setup"},
        {379, 25, &ControlSettings::tyreWidthIndex, "\"Tire Size (mm)\" on Main Setup"},
        {380, 14, &ControlSettings::rimSizeIndex, "\"Rim Size\" on Main Setup"},
        {381, 255, &ControlSettings::aspectRatioIndex, "\"Aspect Ratio %\" on Main Setup"},
        {384, 20, &ControlSettings::speedPulsesIndex, "\"Pulses Per Revolution\" on Main Setup"},
    };
    for (const Case& c : cases) {
        Bytes bytes = startUpFile();
        bytes[c.offset] = c.byte;
        const MapFileOpen open = decodeMapFile(bytes, "odd.txt", otherModel(), otherSettings());
        ASSERT_TRUE(open.ok) << c.named << ": " << open.error;
        // otherSettings() selects entry 5 in these lists. The result must be that 5 and not the
        // default, which shows that the selection was kept and not reset.
        EXPECT_EQ(open.map.settings.*c.index, otherSettings().*c.index) << c.named;
        // Exactly one problem: the bad byte does not stop the decode, and the remaining fields
        // raise no complaints of their own.
        ASSERT_EQ(open.map.problems.size(), 1u) << c.named;
        EXPECT_EQ(open.map.problems[0].offset, c.offset);
        const std::string text = mapFileProblemsText(open.map, "odd.txt");
        EXPECT_NE(text.find(c.named), std::string::npos) << text;
        EXPECT_NE(text.find("keeps its selection"), std::string::npos) << text;
    }
    // The last entry of each list is taken.
    Bytes bytes = startUpFile();
    // Entries count from 0, so 24 is the last of 25 tyre widths and the 25 in the table above is
    // the first value outside the list.
    bytes[379] = 24;
    const MapFileOpen open = decodeMapFile(bytes, "last.txt", otherModel(), otherSettings());
    ASSERT_TRUE(open.ok);
    EXPECT_EQ(open.map.settings.tyreWidthIndex, 24);
    EXPECT_TRUE(open.map.problems.empty());
}

// Files that are not a map are refused with a message naming them; nothing is decoded.
TEST(MapFile, OpenRefusesWhatIsNoMap) {
    const Bytes map = startUpFile();
    // Changes a copy, so every case starts from the same good map and differs from it in a single
    // byte.
    const auto withByte = [&](unsigned at, uint8_t v) {
        Bytes b = map;
        b[at] = v;
        return b;
    };
    // The listing has at least a digit and a line break for each byte, so it is at least 1242
    // bytes long. A test for files shorter than 621 bytes would not catch it.
    const std::string listing = mapFileListing(map);
    struct Case {
        const char* what;
        Bytes bytes;
        const char* says;
    };
    // The last three cases have the right length and fail on one value. The lock-up byte takes 0
    // or 1. The low half of a base-255 pair is a remainder and ends at 254, so 255 cannot come
    // from a save.
    const Case cases[] = {
        {"620 bytes", Bytes(map.begin(), map.end() - 1), "holds 620 bytes"},
        {"0 bytes", {}, "is empty"},
        {"a controller memory image", Bytes(1026, 0), "memory image"},
        {"far too long", Bytes(kMapFileReadLimit + 1, 0), "holds 65537 bytes"},
        {"its own listing", Bytes(listing.begin(), listing.end()), "is not a PC map file"},
        {"lock-up byte 2", withByte(378, 2), "byte 378"},
        {"A650E byte 49", withByte(538, 49), "byte 538"},
        {"pair low byte 255", withByte(620, 255), "byte 620"},
    };
    TempFolder folder;
    const std::string path = folder.file("not a map.txt");
    for (const Case& c : cases) {
        // The bytes go through a real file because the size limit applies to reading; a direct
        // call of decodeMapFile() would leave that step out.
        writeBytes(path, c.bytes);
        const MapFileOpen open = openMapFile(path, otherModel(), otherSettings());
        EXPECT_FALSE(open.ok) << c.what;
        EXPECT_NE(open.error.find("'" + path + "'"), std::string::npos) << open.error;
        EXPECT_NE(open.error.find(c.says), std::string::npos) << c.what << ": " << open.error;
        EXPECT_NE(open.error.find("nothing was changed"), std::string::npos) << open.error;
    }
    const MapFileOpen missing = openMapFile(folder.file("missing.txt"), {}, {});
    EXPECT_FALSE(missing.ok);
    // Just the first line is compared; the text after the line break is left open.
    EXPECT_EQ(missing.error.substr(0, missing.error.find('\n')),
              "Cannot open file '" + folder.file("missing.txt") + "'.");
}

// Bytes beyond the 621 of the map are ignored, and the user is told.
TEST(MapFile, LongerFileOpensAndIgnoresTheRest) {
    Bytes bytes = startUpFile();
    // 700 - 621 leaves 79 bytes of filler, and this is the count that the message has to give.
    bytes.resize(700, 0xAA);
    const MapFileOpen open = decodeMapFile(bytes, "long.txt", otherModel(), otherSettings());
    ASSERT_TRUE(open.ok) << open.error;
    EXPECT_EQ(open.map.ignoredBytes, 79u);
    EXPECT_EQ(open.map.model.economyMap, defaultTuningModel().economyMap);
    // The result keeps the whole content as read, including the tail that the decoded map ignores.
    EXPECT_EQ(open.bytes.size(), 700u);
    const std::string text = mapFileProblemsText(open.map, "long.txt");
    EXPECT_NE(text.find("79 bytes after the 621"), std::string::npos) << text;
}

// Save reads every field first; a text that is not one plain number refuses the save, names the
// field and what it takes, and writes nothing (an existing file keeps its content).
TEST(MapFile, SaveRefusesFieldsThatAreNoNumbers) {
    using Edit = std::function<void(TuningModel&, ControlSettings&)>;
    // `caption` and `lines` are compared in full, so changing the wording of a message means
    // changing this table too.
    struct Case {
        const char* what;
        Edit edit;
        const char* caption;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"whole number",
         [](TuningModel&, ControlSettings& s) { s.gearUpRpm = "65O0"; },
         "ERROR",
         {"Gear up when RPM > on Main Setup: \"65O0\" is not a whole number; use digits only, "
          "from 0 to 65279."}},
        {"decimal with a blank",
         [](TuningModel&, ControlSettings& s) { s.gearRatios[2] = " 1.42"; },
         "Message",
         {"Gear ratio 3rd on Main Setup: \" 1.42\" is not a number; use digits with at most "
          "one point, from 0 to 652.79."}},
        {"decimal comma",
         [](TuningModel&, ControlSettings& s) { s.gearRatios[0] = "2,5"; },
         "Message",
         {"Gear ratio 1st on Main Setup: \"2,5\" is not a number; use a point for decimals, "
          "e.g. 2.5"}},
        {"empty decimal",
         [](TuningModel&, ControlSettings& s) { s.gearRatios[0] = ""; },
         "Message",
         {"Gear ratio 1st on Main Setup is empty; type a number from 0 to 652.79."}},
        {"two points",
         [](TuningModel&, ControlSettings& s) { s.finalDriveRatio = "3.7.1"; },
         "Message",
         {"Final Drive Ratio on Main Setup: \"3.7.1\" is not a number; use digits with at most "
          "one point, from 0 to 652.79."}},
        {"point in a whole number",
         [](TuningModel&, ControlSettings& s) { s.gearUpRpm = "3.7"; },
         "ERROR",
         {"Gear up when RPM > on Main Setup: \"3.7\" is not a whole number; use digits only, "
          "from 0 to 65279."}},
        {"negative A650E value",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift32Pwm100) = "-5"; },
         "ERROR",
         {"3->2 PWM@ 100% TPS on A650E: \"-5\" is below 0; use a whole number from 0 to 255."}},
        {"two fields, the whole number sets the caption",
         [](TuningModel&, ControlSettings& s) {
             // Both fields are bad, and both are reported in one attempt. The lines do not follow
             // the order of these edits: the RPM at byte 371 comes before the ratio at byte 619.
             // One bad whole number is enough for the caption "ERROR"; decimals alone give
             // "Message".
             s.transferCaseRatio = "x";
             s.minRpmAfterGearUp = "1200rpm";
         },
         "ERROR",
         {"Min RPM after gear up on Main Setup: \"1200rpm\" is not a whole number; use digits "
          "only, from 0 to 65279.",
          "Transfer Case Ratio on Main Setup: \"x\" is not a number; use digits with at most "
          "one point, from 0 to 652.79."}},
    };
    TempFolder folder;
    const std::string path = folder.file("map.txt");
    const Bytes before = {1, 2, 3};
    for (const Case& c : cases) {
        // Puts the old content back for every case, so that an earlier case cannot hide a write by
        // a later one.
        writeBytes(path, before);
        TuningModel model = defaultTuningModel();
        ControlSettings settings;
        c.edit(model, settings);
        const MapFileSave save = saveMapFile(path, model, settings);
        EXPECT_EQ(save.failure, MapFileSave::Failure::BadField) << c.what;
        EXPECT_EQ(save.caption, c.caption) << c.what;
        std::string expected;
        for (const std::string& line : c.lines) expected += line + "\n";
        expected += "The map was not saved.";
        EXPECT_EQ(save.message, expected) << c.what;
        EXPECT_EQ(readBytes(path), before) << c.what;
        // The folder must hold the target alone; a temporary file left by the refused save would
        // appear here.
        EXPECT_EQ(folder.names(), std::vector<std::string>{"map.txt"}) << c.what;
    }
    // With the target gone, the next refusal shows that a bad field also does not create a new,
    // empty file.
    fs::remove(path);
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
    settings.finalDriveRatio = "3.2.6x";
    EXPECT_FALSE(saveMapFile(path, model, settings).ok());
    EXPECT_FALSE(fs::exists(path)) << "a refused save created the file";
}

// Values that would come back changed are refused too, rather than cut to 8 bits.
TEST(MapFile, SaveRefusesValuesTheFileCannotHold) {
    using Edit = std::function<void(TuningModel&, ControlSettings&)>;
    struct Case {
        const char* what;
        Edit edit;
        const char* says;
    };
    // These texts are proper numbers, yet the layout has no room for them. 65280 would need 256 as
    // the high half of its pair, 700 gives 70000, and 2.17 as a 2->1 ratio gives 217 - 255, which
    // is below 0.
    const Case cases[] = {
        {"RPM above 65279", [](TuningModel&, ControlSettings& s) { s.gearUpRpm = "65280"; },
         "\"Gear up when RPM >\" on Main Setup holds \"65280\"; a map file keeps 0 to 65279."},
        {"ratio above 652.79", [](TuningModel&, ControlSettings& s) { s.finalDriveRatio = "700"; },
         "\"Final Drive Ratio\" on Main Setup holds \"700\"; a map file keeps 0 to 652.79."},
        {"A650E value above 255",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift12Pwm0) = "256"; },
         "\"1->2 PWM@ 0% TPS\" on A650E holds \"256\"; a map file keeps 0 to 255."},
        {"A650E ratio above 2.55",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift23Ratio) = "2.56"; },
         "\"2->3 Ratio\" on A650E holds \"2.56\"; a map file keeps 0 to 2.55."},
        {"A650E 2->1 ratio below 2.55",
         [](TuningModel&, ControlSettings& s) { s.a650eText(A::Shift21Ratio) = "2.17"; },
         "\"2->1 Ratio\" on A650E holds \"2.17\"; a map file keeps 2.55 to 5.10."},
        {"choice without selection", [](TuningModel&, ControlSettings& s) { s.rimSizeIndex = -1; },
         "\"Rim Size\" on Main Setup has no selection."},
        {"shift point beyond 255 km/h",
         [](TuningModel& m, ControlSettings&) {
             // 1280 / 5 is 256, one more than a byte can hold; cut to 8 bits, the point would come
             // back at x 0.
             m.sportMap[3][1] = {1280, 100};
         },
         "\"Sport Map\" on Sport Map, line 3: the point (1280, 100) lies outside"},
        {"missing curve point", [](TuningModel& m, ControlSettings&) { m.ch7DutyCurve.pop_back(); },
         "\"Channel 7 duty curve\" on PWM Solenoids holds 4 points; a map file keeps 5."},
        {"missing map line", [](TuningModel& m, ControlSettings&) { m.rpmMap.pop_back(); },
         "\"RPM Map\" on RPM Shift does not hold 2 lines of 6 points."},
        {"mask beyond 8 bits", [](TuningModel& m, ControlSettings&) { m.solenoids.ebMask4 = 256; },
         "holds 256; a map file keeps 0 to 255."},
    };
    for (const Case& c : cases) {
        TuningModel model = defaultTuningModel();
        ControlSettings settings;
        c.edit(model, settings);
        const MapFileEncoding file = encodeMapFile(model, settings);
        EXPECT_FALSE(file.ok) << c.what;
        // No partial result is handed out, so a caller that overlooks `ok` has no half-filled map
        // to write.
        EXPECT_TRUE(file.bytes.empty()) << c.what;
        EXPECT_NE(file.message.find(c.says), std::string::npos)
            << c.what << "\nexpected to contain: " << c.says << "\nactual: " << file.message;
        // A value out of range gets its own wording. The message for texts that are not numbers
        // would mislead here, since these texts are numbers.
        EXPECT_EQ(file.message.find(kNonNumericMessage), std::string::npos) << c.what;
    }
}

// The target exists beforehand with content and permissions of its own. The content has to go and
// the permissions have to stay, which a newly created file put in its place would not give by
// itself.
TEST(MapFile, SaveReplacesTheTargetAndKeepsItsPermissions) {
    TempFolder folder;
    const std::string path = folder.file("map.txt");
    writeBytes(path, {9, 9, 9});
    // 0640 differs from the usual 0644 of a new file, so permissions that were not carried over
    // are noticed.
    chmod(path.c_str(), 0640);
    const MapFileSave save = saveMapFile(path, defaultTuningModel(), ControlSettings{});
    ASSERT_TRUE(save.ok()) << save.message;
    EXPECT_EQ(readBytes(path), savedStartUpFile());
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"map.txt"});

    // Through a symbolic link the file it names is replaced and the link stays.
    const std::string link = folder.file("link.txt");
    fs::create_symlink(path, link);
    // The old content is put back through the real path, so the comparison below can succeed only
    // if the save through the link wrote the file again.
    writeBytes(path, {1});
    ASSERT_TRUE(saveMapFile(link, defaultTuningModel(), ControlSettings{}).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(path), savedStartUpFile());
}

TEST(MapFile, SaveThatCannotWriteLeavesTheTargetAsItWas) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string path;
    };
    // The first path has no folder to write into, and the second already belongs to a folder. The
    // save must fail on both without creating the missing folder or replacing the existing one.
    const Case cases[] = {
        {"missing folder", folder.file("no such folder/map.txt")},
        {"a folder in the way", folder.file("taken")},
    };
    fs::create_directory(folder.file("taken"));
    for (const Case& c : cases) {
        const MapFileSave save = saveMapFile(c.path, defaultTuningModel(), ControlSettings{});
        EXPECT_EQ(save.failure, MapFileSave::Failure::CannotWrite) << c.what;
        EXPECT_EQ(save.message.substr(0, save.message.find('\n')),
                  "Cannot save current contents in file '" + c.path + "'.")
            << c.what;
    }
    EXPECT_TRUE(fs::is_directory(folder.file("taken")));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"taken"});
}

// A disk that fills up halfway through the write (a file-size limit stands in for it): the old
// map stays whole and no temporary file is left.
TEST(MapFile, SaveInterruptedByAFullDiskKeepsTheOldMap) {
    TempFolder folder;
    const std::string path = folder.file("map.txt");
    // The old map has the full size and a constant value, so a file that was cut short or partly
    // overwritten differs from it.
    const Bytes old(kMapFileSize, 7);
    writeBytes(path, old);
    // The size limit holds for a whole process. Setting it in a child keeps it away from the
    // parent, which goes on to run the other tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills a process that writes past its limit. With the signal
        // ignored, the write returns an error instead, and the save has to handle it as it would a
        // full disk.
        signal(SIGXFSZ, SIG_IGN);
        // 300 is less than the 621 bytes of the classic part, so the write breaks off in the
        // middle of the map.
        const rlimit limit{300, 300};
        setrlimit(RLIMIT_FSIZE, &limit);
        const MapFileSave save = saveMapFile(path, defaultTuningModel(), ControlSettings{});
        // A failed expectation in the child would not reach the parent, so the result travels as
        // the exit status. _exit() also skips destructors; a normal return would run the one of
        // TempFolder and delete the folder the parent still has to look at.
        _exit(save.failure == MapFileSave::Failure::CannotWrite ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Checked first because the exit status means nothing if a signal ended the child.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report the failed write";
    EXPECT_EQ(readBytes(path), old);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"map.txt"});
}

// Covers the text itself first, with a line break after the last number too and nothing at all for
// no bytes, and then the same text written to disk.
TEST(MapFile, ListingHasOneLinePerByte) {
    EXPECT_EQ(mapFileListing({0, 7, 255, 13}), "0\n7\n255\n13\n");
    EXPECT_EQ(mapFileListing({}), "");
    TempFolder folder;
    const Bytes bytes = startUpFile();
    const std::string path = folder.file(kMapListingFileName);
    ASSERT_TRUE(writeMapFileListing(bytes, path).ok);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), kMapFileSize);
    EXPECT_EQ(lines[0], std::to_string(bytes[0]));
    // Line index equals file offset, so this is the lock-up byte, which is 0 because the box is
    // not ticked at start-up.
    EXPECT_EQ(lines[378], "0");
    // The folder "none" does not exist, so the write fails and the result has to carry the
    // message.
    const ListingWrite failed = writeMapFileListing(bytes, folder.file("none/PC MAP.txt"));
    EXPECT_FALSE(failed.ok);
    EXPECT_NE(failed.message.find("Cannot save current contents in file"), std::string::npos);
}

// Putting an opened map in place runs the Solenoids page's rules for a map file: CH1..CH8 follow
// the file, a line-pressure channel gives up its cells, CH9 stays as it was.
TEST(MapFile, ApplyingAnOpenedMapFollowsTheSolenoidRules) {
    TuningModel saved = defaultTuningModel();
    // Bit n - 1 of a mask stands for channel n: 0x01 is CH1, 0x20 is CH6 and 0x40 is CH7.
    saved.solenoids.driveMask1 = 0x01;     // CH1 in 1st
    saved.solenoids.linePressMask = 0x20;  // CH6 line pressure
    saved.solenoids.accPressMask = 0x40;   // CH7 accumulator
    ControlSettings savedSettings;
    // Only the tick is set here, not the model's own flag. The checks at the end expect both,
    // since opening the file fills in the two from one byte.
    savedSettings.lockupTicked = true;
    const MapFileEncoding file = encodeMapFile(saved, savedSettings);
    ASSERT_TRUE(file.ok) << file.message;

    TuningModel model = defaultTuningModel();
    // The classic bytes have no CH9 column. This mask and the ticked cell below stand for what is
    // on the page before the open, and both must survive it.
    model.solenoids.channel9MaskA = 0x05;
    ControlSettings settings;
    SolenoidTableState table;
    table.cell(SolenoidRow::Park, 9).ticked = true;
    // Decoding takes the current model and settings as the source for whatever the bytes do not
    // hold, and delivers its result in open.map. The page state changes with applyOpenedMap(),
    // which is why that call has to follow.
    const MapFileOpen open = decodeMapFile(file.bytes, "solenoids.txt", model, settings);
    ASSERT_TRUE(open.ok) << open.error;
    applyOpenedMap(open.map, model, settings, table);

    EXPECT_EQ(model.solenoids.driveMask1, 0x01);
    EXPECT_EQ(model.solenoids.linePressMask, 0x20);
    EXPECT_EQ(model.solenoids.channel9MaskA, 0x05);
    EXPECT_TRUE(table.cell(SolenoidRow::Drive1, 1).ticked);
    EXPECT_TRUE(table.cell(SolenoidRow::LinePress, 6).ticked);
    // Channel 6 now carries line pressure, so its cell in the 1st gear row can no longer be used.
    EXPECT_FALSE(table.cell(SolenoidRow::Drive1, 6).enabled);
    EXPECT_EQ(table.pwmPage(6).caption, pwmCaptionLinePressure);
    EXPECT_EQ(table.pwmPage(6).layout, PwmLayout::LinePressure);
    EXPECT_EQ(table.pwmPage(7).caption, pwmCaptionAccumulatorPressure);
    EXPECT_TRUE(table.cell(SolenoidRow::Park, 9).ticked);
    EXPECT_TRUE(settings.lockupTicked);
    EXPECT_TRUE(model.lockupEnabled);
    // Applying a map also raises this flag, although the tyre values in this file are the start-up
    // ones.
    EXPECT_TRUE(model.tyreSettingsChanged);
}

}  // namespace
