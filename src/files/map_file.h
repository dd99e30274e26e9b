// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The PC map file: the whole calibration and the settings of the Main Setup and A650E pages as
// 621 bytes at fixed offsets, with no header, length or checksum. Graph points are stored in
// their units (km/h, %, rpm, half pixels) and come back on the grid of their unit; decimal
// settings are stored as whole hundredths.
//
// Save:  rebuildSolenoidMasks(table, model.solenoids);   // the masks follow the ticks
//        MapFileSave s = saveMapFile(path, model, settings);
//        failed with BadField -> message box (s.message, s.caption); CannotWrite -> error log.
// Open:  MapFileOpen o = openMapFile(path, model, settings);
//        !o.ok -> error log (o.error), nothing changed;
//        writeMapFileListing(o.bytes);                   // "PC MAP.txt"
//        applyOpenedMap(o.map, model, settings, table);  // then write the controls back
//        if (!o.map.problems.empty()) show mapFileProblemsText(o.map, path).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/map_extension.h"
#include "model/control_settings.h"
#include "model/field_table.h"
#include "model/tuning_model.h"
#include "platform/atomic_file.h"

struct SolenoidTableState;

/** Length of a map file. */
constexpr std::size_t kMapFileSize = 621;
/** Files longer than this are not read at all: no map file is anywhere near it. */
constexpr std::size_t kMapFileReadLimit = 64 * 1024;
/** The listing of the opened file's bytes, written into the working directory. */
extern const char* const kMapListingFileName;  // "PC MAP.txt"

/** One stretch of the file and what it holds. */
struct MapFileEntry {
    const char* label;    ///< what the user knows it as, e.g. "Final Drive Ratio"
    const char* control;  ///< control, or the key of a setting the model holds ("economyMap")
    unsigned offset;
    unsigned length;
    const FieldRow* field;  ///< the setting
};
/** Every stretch of the file in order: the file places of the field table, which follow each
 *  other without gaps up to 621. */
std::vector<MapFileEntry> mapFileLayout();

// ---------------------------------------------------------------------------------------------
// Saving

/** The 621 bytes of a model and the page settings, or why they cannot be formed. */
struct MapFileEncoding {
    bool ok = false;
    std::vector<uint8_t> bytes;  ///< 621 bytes when ok, empty otherwise
    std::string message;         ///< why not: the numeric-input message and the fields
    std::string caption;         ///< caption of that message box
};

/** Checks every field, then forms the file. A text field that is not a number refuses the whole
 *  file with the numeric-input message followed by a line naming each such field (caption
 *  "ERROR" when a whole-number field is among them, "Message" otherwise). A value the file
 *  cannot hold (an RPM above 65279, a ratio above 652.79, an A650E value above 255, an A650E
 *  2->1 ratio outside 2.55 to 5.1, a choice without selection, a point off its byte range) or a
 *  graph list not of the standard shape refuses it too, naming the field. The solenoid masks
 *  are taken as they stand in `model.solenoids`. */
MapFileEncoding encodeMapFile(const TuningModel& model, const ControlSettings& settings);

/** The bytes Save Map To PC writes: the classic 621 bytes, then the extension block; empty when
 *  a field cannot be stored (encodeMapFile says why). */
std::vector<uint8_t> savedMapFileBytes(const TuningModel& model, const ControlSettings& settings);

/** Outcome of a save. */
struct MapFileSave {
    enum class Failure { None, BadField, CannotWrite };
    Failure failure = Failure::None;
    std::string message;  ///< BadField: for a message box; CannotWrite: for the error log
    std::string caption;  ///< BadField only
    bool ok() const { return failure == Failure::None; }
};

/** The path a map file is saved under: `path` with ".txt" added when its file name has no
 *  extension, so that the open dialog, which lists ".txt" files, shows it. */
std::string mapFileSavePath(const std::string& path);

/** encodeMapFile, then writes the bytes to `path` through a temporary file in the same folder
 *  that replaces the target only once complete. On BadField nothing is written; on CannotWrite
 *  ("Cannot save current contents in file '<path>'." and the system's reason on the next line)
 *  the target is as it was. */
MapFileSave saveMapFile(const std::string& path, const TuningModel& model,
                        const ControlSettings& settings);

// ---------------------------------------------------------------------------------------------
// Opening

/** A value of the file that could not be used as it stands. */
struct MapFileProblem {
    std::string field;  ///< label and page, e.g. "Tire Size (mm)" on Main Setup
    unsigned offset;
    int byte;
    std::string message;
    const FieldRow* setting = nullptr;
};

/** What a map file holds, laid over the model and settings it was decoded against. */
struct MapFileContents {
    /** The current model with every part the file holds replaced: shift maps, gearCount,
     *  lockupEnabled, the 18 row masks (the CH9 column masks stay), the PWM and spare curves,
     *  rpmMap, makeDigitalBits and the oil curves; tyreSettingsChanged is set. Point lists take
     *  the standard shapes. */
    TuningModel model;
    /** The current settings with the RPM fields, choices 1 to 5, the ratios, the lock-up and
     *  A650E boxes and the A650E table replaced (the three A650E slopes, choices 6 and 7 and the
     *  momentary box are not in the file and stay). */
    ControlSettings settings;
    /** Choices whose stored entry does not exist (they keep their selection) and a gear count
     *  that no gear-count button shows. */
    std::vector<MapFileProblem> problems;
    /** Bytes after the 621 of the map that are not an extension block; they are not read. */
    std::size_t ignoredBytes = 0;
    /** The extension block after the classic bytes: the settings it restored into `model` and
     *  `settings`, or why it was ignored. */
    MapExtension extension;
};

/** Outcome of an open. */
struct MapFileOpen {
    bool ok = false;
    std::string error;           ///< why the file was refused, for the error log
    std::vector<uint8_t> bytes;  ///< the file as read, for the listing
    MapFileContents map;
};

/** Decodes the bytes of the file `fileName` against the current model and settings. Refused,
 *  with nothing decoded: fewer than 621 bytes; exactly 1026 bytes (a controller memory image);
 *  more than kMapFileReadLimit; bytes no saved map holds (a lock-up or A650E byte other than 0
 *  or 1, a pair whose low byte is 255), which marks a file of another kind. Longer files are
 *  read as a map followed by bytes that are ignored (counted in ignoredBytes). */
MapFileOpen decodeMapFile(const std::vector<uint8_t>& bytes, const std::string& fileName,
                          const TuningModel& model, const ControlSettings& settings);

/** Reads `path` and decodes it. A file that cannot be read gives "Cannot open file '<path>'."
 *  and the system's reason on the next line. */
MapFileOpen openMapFile(const std::string& path, const TuningModel& model,
                        const ControlSettings& settings);

/** Puts an opened map in place: the model and settings become the decoded ones, and the
 *  Solenoids page follows the file's masks (ticks CH1..CH8, the line function of CH6..CH8, the
 *  PWM captions). */
void applyOpenedMap(const MapFileContents& map, TuningModel& model, ControlSettings& settings,
                    SolenoidTableState& table);

/** One message for the user listing the problems and any ignored bytes; empty when there are
 *  none. */
std::string mapFileProblemsText(const MapFileContents& map, const std::string& fileName);

/** The settings that kept their current values because the file does not hold them (a classic
 *  file without an extension block, or a block without them), for the status bar; empty when
 *  the file held every setting. */
std::string keptSettingsText(const MapFileContents& map);

// ---------------------------------------------------------------------------------------------
// "PC MAP.txt"

/** Every byte as an unsigned decimal number, one number per line. */
std::string mapFileListing(const std::vector<uint8_t>& bytes);
/** Writes the listing to `path` (created or replaced). On failure `message` reads
 *  "Cannot save current contents in file '<path>'." and the system's reason. */
struct ListingWrite {
    bool ok = false;
    std::string message;
};
ListingWrite writeMapFileListing(const std::vector<uint8_t>& bytes,
                                 const std::string& path = kMapListingFileName);
