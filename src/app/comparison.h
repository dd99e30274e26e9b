// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Compare with map file..." and "Stop comparing": another map file opened read-only. Every
// graph draws its lines in grey under the current ones, and the page fields whose value
// differs are tinted, with the other value in their tool tip.

#include <memory>
#include <string>

#include "pages/page.h"

class wxFrame;
class wxMenu;
class CalibrationSession;
class MessageLog;
class ToolTips;
struct TuningModel;

class Comparison {
public:
    /** The comparison's summary goes into `status`'s comparison field. */
    Comparison(wxFrame* frame, CalibrationSession& session, const PageList& pages,
               const ToolTips& tips, MessageLog& status);
    ~Comparison();

    /** Appends "Compare with map file..." and "Stop comparing" and binds them. */
    void appendMenuItems(wxMenu* file);
    /** "Compare with map file...": asks for a file, then compareWithMapFile. */
    void onCompareWithMapFile();
    /** Compares the calibration on screen with the map file at `path`; nothing of the
     *  calibration changes. A file that cannot be used is reported with its name and any
     *  comparison shown before stays; false then. */
    bool compareWithMapFile(const std::string& path);
    /** "Stop comparing": the graphs lose the grey lines, the fields their tint and tool tip. */
    void stopComparing();
    /** Tints the fields that differ now; the edit history runs it after every edit, step,
     *  undo, open and load. */
    void refresh();
    /** The compared file's calibration, or nullptr while not comparing. */
    const TuningModel* comparedModel() const;

private:
    struct Compared;
    void setOnGraphs(const TuningModel* other);
    void clearTints();

    wxFrame* m_frame;
    CalibrationSession& m_session;
    const PageList& m_pages;
    const ToolTips& m_tips;
    MessageLog& m_status;
    std::unique_ptr<Compared> m_compared;
};
