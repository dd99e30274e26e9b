#pragma once
// Economy Map and Sport Map pages: one class for both, told apart by their control names. Both
// graphs share the window's GraphEditState: one selection and one speed-axis scroll ("<<",
// ">>"). A drag on either page writes the line help and the RPM into both pages.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "graphs/shift_map_editor.h"

class wxButton;
class wxChoice;
class wxGauge;
class wxPaintEvent;
class wxStaticText;
class wxString;
class wxTextCtrl;
class wxWindow;
class Notifier;
class ShiftMapPanel;
class CurveGraphPanel;
struct GraphEditState;
struct TuningModel;

/** Control names of one shift-map page. */
struct ShiftMapControls {
    ShiftMapKind kind;                       ///< the map the page edits
    const char* graph;                       ///< the map's graph panel
    const char* speedCaption;                ///< "Speed (km/h)" under the graph
    std::array<const char*, 3> speedLabels;  ///< left, middle and right speed labels
    const char* scrollLeft;                  ///< "<<"
    const char* scrollRight;                 ///< ">>"
    const char* helpBox;                     ///< INFO BOX text
    const char* tpsReadout;                  ///< TPS of the dragged dot
    const char* speedReadout;                ///< speed of the pointer
    const char* rpmReadout;                  ///< engine speed of the pointer
    const char* readStop;
    const char* transfer;
    const char* gauge;
};
extern const ShiftMapControls kEconomyMapControls;
extern const ShiftMapControls kSportMapControls;

class ShiftMapPage {
public:
    /** Builds the page over its layout. The other shift-map page and Main Setup (gear ratios,
     *  tyre and final drive) must already be loaded into the same notebook; a gear ratio that
     *  does not read as a number is reported through `notifier()`. */
    ShiftMapPage(wxWindow* page, TuningModel& model, const ShiftMapControls& names,
                 GraphEditState& edit, std::function<Notifier&()> notifier);
    ~ShiftMapPage();

    /** The scroll of the speed axis in km/h, shared with the other shift-map page. */
    int speedOffset() const;
    void setSpeedOffset(int offset);

    /** Writes the speed caption and the three speed labels for the model's unit choice and
     *  the current scroll. */
    void relabelUnits();
    void setReadStopLabel(const wxString& label);
    /** Runs `transfer` when the page's "Transfer" button is pressed. */
    void onTransfer(std::function<void()> transfer);
    /** Runs `readStop` when the page's "Read/Stop" button is pressed. */
    void onReadStop(std::function<void()> readStop);
    /** The vehicle's operating point from live data (km/h, throttle percent). The graph marks
     *  it from the first one on and repaints when it moved. */
    void setLive(int liveSpeed, int liveTps);
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const;

private:
    /** The three speed labels of one page. */
    using SpeedLabels = std::array<wxStaticText*, 3>;

    void onPagePaint(wxPaintEvent& event);
    void scrollTo(int offset);
    void showDrag(const ShiftDragResult& result);
    float readGearRatio(int gear);
    void writeSpeedLabels(const SpeedLabels& labels) const;

    wxWindow* m_page;
    TuningModel& m_model;
    GraphEditState& m_edit;
    std::function<Notifier&()> m_notifier;
    wxStaticText* m_speedCaption;
    SpeedLabels m_speedLabels{};
    SpeedLabels m_otherSpeedLabels{};        ///< the other shift-map page's
    std::array<wxTextCtrl*, 2> m_helpBoxes;  ///< both pages' INFO BOX
    std::array<wxTextCtrl*, 2> m_rpmFields;  ///< both pages' RPM read-out
    wxTextCtrl* m_tpsReadout;
    wxTextCtrl* m_speedReadout;
    std::array<wxTextCtrl*, 8> m_gearRatios{};  ///< Main Setup, 1st .. 8th gear
    wxChoice* m_tyreWidth;                      ///< Main Setup tyre choices, final drive
    wxChoice* m_rimSize;
    wxChoice* m_aspectRatio;
    wxTextCtrl* m_finalDrive;
    wxButton* m_scrollLeft;
    wxButton* m_scrollRight;
    wxButton* m_readStop;
    wxButton* m_transfer;
    wxGauge* m_gauge;
    std::unique_ptr<ShiftMapPanel> m_panel;
    bool m_hasLive = false;
    int m_liveSpeed = 0;
    int m_liveTps = 0;
};
