// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of every notebook page. What the window does for all pages alike goes through these
// hooks: the calibration in and out of the controls, the graphs, the live read-outs, the unit
// labels, the marks of a compared map file, the Read/Stop label and page changes. The window
// keeps a list of pages and never reaches into a page's controls.

#include <wx/colour.h>
#include <wx/string.h>
#include <wx/weakref.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "live/live_frame.h"
#include "model/field_table.h"

class wxButton;
class wxGauge;
class wxTextCtrl;
class wxWindow;
class CurveGraphPanel;
class ReadoutField;
class EditListener;
struct ControlSettings;
struct LoadedMap;
struct MapDiffItem;
struct TuningModel;

/** Every tool tip the layouts give, by control, whether tips are switched on or not. */
using LayoutToolTips = std::map<wxWindow*, wxString>;

/** How a compared difference is marked: the layouts' tool tips, and whether tips are on. */
struct DifferenceTips {
    const LayoutToolTips& layout;
    bool shown;
};

class Page {
public:
    /** `window` is the page's panel in the main notebook. */
    explicit Page(wxWindow* window);
    virtual ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    wxWindow* window() const { return m_window; }

    /** Reads the settings held by this page's controls into the struct; the rest stays as
     *  given. */
    virtual void readInto(ControlSettings& into) const { readSettings(into); }
    /** Writes those settings back into the controls without raising their events. */
    virtual void writeFrom(const ControlSettings& from) { writeSettings(from); }
    /** The control that holds a setting of this page, or nullptr. */
    wxWindow* settingControl(const FieldRow& row) const;
    /** A load, an open or an undo replaced the calibration: the controls that follow the model
     *  and the solenoid table show the new one. */
    virtual void showCalibration() {}
    /** The solenoid table changed while the rest of the calibration stayed. */
    virtual void showSolenoidTable() {}
    /** What a load from the controller found besides the calibration. */
    virtual void showControllerReport(const LoadedMap&) {}
    /** Whether the page's control events may change the calibration (an undo step). */
    virtual bool editsCalibration() const { return true; }

    /** The page's draggable graphs. */
    virtual std::vector<CurveGraphPanel*> graphPanels() const { return {}; }
    /** Every graph draws `other` thinly in grey under its own lines; nullptr for none. */
    void setComparison(const TuningModel* other);
    /** Every graph reports its edits to `listener`, named by `pageName`. */
    void setEditListener(EditListener* listener, const std::string& pageName);

    /** One live frame (or replayed row): the graphs' marks and the readings the page keeps.
     *  Runs on every page for every frame. */
    virtual void showLive(const LiveValues&, const LiveReadouts&) {}
    /** Writes `readouts` into the page's read-out controls; only what changed is written, so an
     *  unchanged field is not redrawn. */
    void showReadouts(const LiveReadouts& readouts);

    /** Live data stopped (Stop Reading, a replay ended, the line lost): the read-outs show
     *  nothing, the gauges 0 and the fields the layout's colours. */
    void clearReadouts();
    /** Live data stopped: the graphs drop their live marks. */
    virtual void clearLive() {}
    /** A replay started (true) or ended. Replayed rows are shown, never taken as readings of
     *  the controller. */
    virtual void showReplaying(bool /*replaying*/) {}

    /** A read-out control and what it shows. */
    template <class Control, class Which>
    struct Readout {
        Control* control;
        Which which;
    };
    const std::vector<Readout<ReadoutField, LiveReadout>>& readoutTexts() const {
        return m_readoutTexts;
    }
    const std::vector<Readout<wxGauge, LiveGauge>>& readoutGauges() const {
        return m_readoutGauges;
    }
    const std::vector<Readout<ReadoutField, LiveBlink>>& readoutColours() const {
        return m_readoutColours;
    }

    /** The page's "Read/Stop" button, if it has one, says `label`. */
    void setReadStopLabel(const wxString& label);
    /** Runs `readStop` when the page's "Read/Stop" button is pressed. */
    void onReadStop(const std::function<void()>& readStop);

    /** Writes the unit labels for metric or, when the argument is true, imperial units. */
    virtual void relabelUnits(bool /*imperial*/) {}

    /** Tints the page's fields whose value differs from the compared file's, with the other
     *  value in their tool tip. */
    virtual void markDifferences(const std::vector<MapDiffItem>&, const DifferenceTips&) {}
    /** Gives the tinted fields back their colours and the layout's tool tips. */
    void clearDifferences(const DifferenceTips& tips);

    /** The main notebook now shows another page, or this one (the argument is its index). */
    virtual void notebookPageChanged(int /*index*/) {}

protected:
    /** Whether the part of the page to repaint shows any of the page's own drawing. A read-out
     *  or a graph that repaints itself exposes only its own rectangle: the page's paint handler
     *  need not draw its axes again. */
    bool exposesPage() const;
    /** Binds every setting the field table places in this page's controls; readSettings and
     *  writeSettings then carry them between the controls and a ControlSettings. */
    void bindSettings(FieldPage page);
    void readSettings(ControlSettings& into) const;
    void writeSettings(const ControlSettings& from) const;
    /** The page's text field `name` shows `readout`; a field the page draws itself takes its
     *  place. */
    void bindReadout(const char* name, LiveReadout readout);
    /** The read-out that took the place of the text field `name`. */
    ReadoutField* readoutField(const char* name) const;
    /** The page's gauge `name` shows `gauge`. */
    void bindReadoutGauge(const char* name, LiveGauge gauge);
    /** The page's read-out `name` (bound first) takes the colour of the blinking `pair`. */
    void bindReadoutColour(const char* name, LiveBlink pair);
    /** The button `name` is the page's "Read/Stop". */
    void bindReadStop(const char* name);
    /** The tinting of markDifferences for pages whose fields are compared: every difference
     *  that names a control of this page. */
    void tintDifferences(const std::vector<MapDiffItem>& differences, const DifferenceTips& tips);
    /** Tints one control, its tool tip naming the compared file's value. */
    void tintControl(wxWindow* control, const std::string& comparedValue,
                     const DifferenceTips& tips);

private:
    /** A tinted field and the background it had. */
    struct Tinted {
        wxWeakRef<wxWindow> window;
        bool ownColour;
        wxColour colour;
    };

    /** A setting and the control that holds it. */
    struct BoundSetting {
        const FieldRow* row;
        wxWindow* control;
    };

    wxWindow* m_window;
    std::vector<BoundSetting> m_settings;
    std::vector<Readout<ReadoutField, LiveReadout>> m_readoutTexts;
    std::vector<Readout<wxGauge, LiveGauge>> m_readoutGauges;
    std::vector<Readout<ReadoutField, LiveBlink>> m_readoutColours;
    wxButton* m_readStop = nullptr;
    std::vector<Tinted> m_tinted;
};

/** The notebook's pages in tab order. */
using PageList = std::vector<std::unique_ptr<Page>>;
