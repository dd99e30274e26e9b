// SPDX-License-Identifier: GPL-3.0-or-later
// The extension block after the classic 621 bytes of a PC map file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/map_file.h"
#include "model/solenoid_table_rules.h"
#include "transfers/send_plan.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Settings the classic layout has no room for, all away from their start-up values.
ControlSettings unusualSettings() {
    ControlSettings s;
    s.converterTeethIndex = 8;  // "18"
    s.a650eText(A650eField::Slope21) = "1234";
    s.a650eText(A650eField::Slope12) = "99";
    s.a650eText(A650eField::Slope32) = "2559";
    s.overdriveGearIndex = 4;
    s.momentarySignal = true;
    s.transferCaseRatio = "2.5";
    return s;
}

// Whether `a` and `b` hold the same value for every setting the block keeps in a control.
bool sameBlockSettings(const ControlSettings& a, const ControlSettings& b) {
    for (const FieldRow* row : extensionFields()) {
        if (!sameSetting(*row, a, b)) return false;
    }
    return true;
}

struct SavedMap {
    SavedMap() {
        path = (std::filesystem::temp_directory_path() /
                ("map-extension-" + std::to_string(::getpid()) + ".txt"))
                   .string();
    }
    ~SavedMap() { std::filesystem::remove(path); }
    Bytes bytes() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void write(const Bytes& b) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::string path;
};

// A file opened over the start-up calibration, as a freshly started window opens it.
struct Opened {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
    SolenoidTableState table;
    MapFileOpen open;
};
Opened openFresh(const std::string& path) {
    Opened o;
    o.open = openMapFile(path, o.model, o.settings);
    if (o.open.ok) applyOpenedMap(o.open.map, o.model, o.settings, o.table);
    return o;
}

}  // namespace

TEST(MapExtension, SaveKeepsWhatTheClassicLayoutCannotHoldAndOpenRestoresIt) {
    TuningModel model = defaultTuningModel();
    SolenoidTableState table;
    ASSERT_TRUE(clickSolenoidCell(table, model.solenoids, SolenoidRow::Park, 9, true));
    rebuildSolenoidMasks(table, model.solenoids);
    const ControlSettings settings = unusualSettings();
    SavedMap file;
    ASSERT_TRUE(saveMapFile(file.path, model, settings).ok());

    // The classic bytes stay exactly as they were; the block follows them.
    const Bytes bytes = file.bytes();
    const MapFileEncoding classic = encodeMapFile(model, settings);
    ASSERT_GT(bytes.size(), kMapFileSize);
    EXPECT_TRUE(std::equal(classic.bytes.begin(), classic.bytes.end(), bytes.begin()));
    EXPECT_EQ(std::string(bytes.begin() + kMapFileSize, bytes.begin() + kMapFileSize + 4), "TCUX");

    const Opened o = openFresh(file.path);
    ASSERT_TRUE(o.open.ok) << o.open.error;
    EXPECT_EQ(o.open.map.extension.state, MapExtension::State::Valid);
    EXPECT_TRUE(sameBlockSettings(o.settings, settings));
    EXPECT_EQ(o.settings.transferCaseRatio, "2.5");
    EXPECT_EQ(o.model.solenoids.channel9MaskA, model.solenoids.channel9MaskA);
    EXPECT_EQ(o.model.solenoids.channel9MaskB, model.solenoids.channel9MaskB);
    EXPECT_EQ(o.model.solenoids.channel9MaskC, model.solenoids.channel9MaskC);
    EXPECT_TRUE(o.table.cell(SolenoidRow::Park, 9).ticked);
    EXPECT_EQ(keptSettingsText(o.open.map), "");
    EXPECT_EQ(mapFileProblemsText(o.open.map, file.path), "");
}

// A classic file, a damaged block, a block of another version, a tail that is no block at all:
// the classic part always opens, the rest keeps its current values, and the user is told.
TEST(MapExtension, ClassicFilesAndBadBlocksOpenTheClassicPart) {
    const ControlSettings settings = unusualSettings();
    SavedMap file;
    ASSERT_TRUE(saveMapFile(file.path, defaultTuningModel(), settings).ok());
    const Bytes saved = file.bytes();
    const Bytes classic(saved.begin(), saved.begin() + kMapFileSize);

    struct Case {
        const char* what;
        Bytes bytes;
        const char* problem;  ///< in the problems text; "" for none
    };
    Bytes badCrc = saved, badVersion = saved, cut = saved;
    badCrc.back() ^= 1;
    badVersion[kMapFileSize + 4] = 9;
    cut.resize(saved.size() - 6);
    Bytes junk = classic;
    junk.insert(junk.end(), {1, 2, 3});
    const Case cases[] = {
        {"classic file", classic, ""},
        {"checksum", badCrc, "checksum does not match"},
        {"version", badVersion, "version 9"},
        {"cut short", cut, "cut short"},
        {"junk tail", junk, "The 3 bytes after the 621 of the map were ignored."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.write(c.bytes);
        const Opened o = openFresh(file.path);
        ASSERT_TRUE(o.open.ok) << o.open.error;
        EXPECT_TRUE(sameBlockSettings(o.settings, ControlSettings{}))
            << "the block's settings were taken";
        const std::string kept = keptSettingsText(o.open.map);
        EXPECT_NE(kept.find("Torque Converter Teeth on Main Setup"), std::string::npos) << kept;
        EXPECT_NE(kept.find("CH9 column on Solenoids"), std::string::npos) << kept;
        const std::string problems = mapFileProblemsText(o.open.map, file.path);
        if (*c.problem == '\0') {
            EXPECT_EQ(problems, "");
        } else {
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
            EXPECT_NE(problems.find(file.path), std::string::npos) << problems;
        }
    }
}

// The fits sent with the PWM and oil curves are worked out from the dots as drawn, which the
// classic bytes keep only to their step (the default duty curves' x of 3 and 5 come back as 2
// and 4): the file keeps such curves as drawn, so a map saved and opened again sends the bytes
// the window sent.
TEST(MapExtension, CurvesComeBackAsDrawnSoTheSendIsTheSame) {
    TuningModel model = defaultTuningModel();
    model.ch7TpsCurve[1] = {200, 151};
    model.ch9DutyCurve[3] = {9, 95};
    model.oilCalibrationCurves[1] = {41, 107};
    model.oilCompensationCurves[11] = {63, 133};
    model.spareCurve[2] = {81, 149};
    const ControlSettings settings;
    SavedMap file;
    ASSERT_TRUE(saveMapFile(file.path, model, settings).ok());
    const Opened o = openFresh(file.path);
    ASSERT_TRUE(o.open.ok) << o.open.error;
    EXPECT_EQ(mapFileProblemsText(o.open.map, file.path), "");
    for (const FieldRow& row : fieldTable()) {
        if (row.format == FieldFormat::Points) {
            EXPECT_EQ(o.model.*row.points, model.*row.points) << row.key;
        }
    }
    const StreamWrites sent = planSendAll(model, settings);
    const StreamWrites reopened = planSendAll(o.model, o.settings);
    ASSERT_TRUE(sent.ok && reopened.ok);
    for (unsigned a = 0; a < kControllerMemorySize; ++a)
        EXPECT_EQ(reopened.last[a], sent.last[a]) << "address " << a;

    // Curves on their steps add nothing: a calibration of such dots saves as before.
    const auto kept = [&](const TuningModel& m) {
        const Bytes b = savedMapFileBytes(m, settings);
        const std::string text(b.begin(), b.end());
        return text.find(".pixels") != std::string::npos;
    };
    EXPECT_TRUE(kept(model));
    TuningModel onSteps = o.model;
    for (const FieldRow& row : fieldTable()) {
        if (row.format != FieldFormat::Points) continue;
        for (Point& p : onSteps.*row.points) {
            p.x -= p.x % 2;
            p.y = row.file.encoding == Encoding::PwmPoint ? 300 - 3 * ((300 - p.y) / 3)
                                                          : p.y - p.y % 2;
        }
    }
    EXPECT_FALSE(kept(onSteps));

    // Another program that changed a dot in the classic part wins over the drawn dots.
    Bytes edited = file.bytes();
    const unsigned dutyX = fieldByKey("ch9DutyCurve")->file.offset + 2 * 3;
    edited[dutyX] = 20;
    file.write(edited);
    const Opened changed = openFresh(file.path);
    ASSERT_TRUE(changed.open.ok) << changed.open.error;
    EXPECT_EQ(changed.model.ch9DutyCurve[3], (Point{40, 96}));
    EXPECT_EQ(changed.model.ch7TpsCurve[1], model.ch7TpsCurve[1]) << "the other curves as drawn";
}

// A later version may add settings: an older reader skips the keys it does not know.
TEST(MapExtension, UnknownKeysAreSkipped) {
    TuningModel model = defaultTuningModel();
    ControlSettings settings;
    Bytes block = {'T', 'C', 'U', 'X', kMapExtensionVersion, 0, 0};
    const auto entry = [&block](const std::string& key, const std::string& value) {
        block.push_back(static_cast<uint8_t>(key.size()));
        block.insert(block.end(), key.begin(), key.end());
        block.push_back(static_cast<uint8_t>(value.size()));
        block.insert(block.end(), value.begin(), value.end());
    };
    entry("shiftDelay", "250");
    entry("torqueConverterTeeth", "12");
    block[5] = static_cast<uint8_t>(block.size() - 7);
    const uint32_t crc = crc32Of(block.data(), block.size());
    for (int shift = 0; shift < 32; shift += 8) block.push_back(static_cast<uint8_t>(crc >> shift));

    const MapExtension read = decodeMapExtension(block, model, settings);
    ASSERT_EQ(read.state, MapExtension::State::Valid) << read.problem;
    EXPECT_EQ(converterTeethItems()[static_cast<size_t>(settings.converterTeethIndex)], "12");
    EXPECT_EQ(read.restored.size(), 1u);
    EXPECT_EQ(read.missing.size(), extensionFields().size() - 1);
}

TEST(MapExtension, Crc32OfTheStandardCheckString) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32Of(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
}
