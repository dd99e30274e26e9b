// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Economy Map and Sport Map pages: one class for both, told apart by their control names. Both
// graphs share the window's GraphEditState: one selection and one speed-axis scroll ("<<",
// ">>"). A drag on either page writes the line help and the RPM into both pages.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "graphs/shift_map_editor.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxChoice;
class wxGauge;
class wxPaintEvent;
class wxStaticText;
class wxString;
class wxTextCtrl;
class wxWindow;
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
    /** Live read-outs: speed, gear, TPS, the "S2", "S3" and "S4" indicators, the gear lever,
     *  the engine speed and "TC". */
    const char* liveSpeed;
    const char* liveGear;
    const char* liveTps;
    const char* drivingMode;
    const char* overdrive;
    const char* lowRange;
    const char* gearLever;
    const char* liveRpm;
    const char* torqueConverter;
};
extern const ShiftMapControls kEconomyMapControls;
extern const ShiftMapControls kSportMapControls;

class ShiftMapPage : public Page {
public:
    /** Builds the page over its layout. The other shift-map page and Main Setup (gear ratios,
     *  tyre and final drive) must already be loaded into the same notebook; a gear ratio that
     *  does not read as a number is reported through the link's notifier. */
    ShiftMapPage(wxWindow* page, TuningModel& model, const ShiftMapControls& names,
                 GraphEditState& edit, LinkAccess link);
    ~ShiftMapPage() override;

    /** The scroll of the speed axis in km/h, shared with the other shift-map page. */
    int speedOffset() const;
    void setSpeedOffset(int offset);

    /** Writes the speed caption and the three speed labels for the unit choice and the
     *  current scroll. */
    void relabelUnits(bool imperial) override;
    /** The vehicle's operating point from live data (km/h, throttle percent). The graph marks
     *  it from the first one on and repaints when it moved. */
    void setLive(int liveSpeed, int liveTps);
    void showLive(const LiveValues& values, const LiveReadouts& readouts) override;
    void clearLive() override;
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const override;

private:
    /** The three speed labels of one page. */
    using SpeedLabels = std::array<wxStaticText*, 3>;

    void onPagePaint(wxPaintEvent& event);
    void scrollTo(int offset);
    void showDrag(const ShiftDragResult& result);
    /** "Transfer": connects first if needed, then sends the page's map. */
    void onTransfer();
    /** The ratio the RPM read-out uses; see ShiftMapEditor::GearRatioReader. */
    std::optional<float> readGearRatio(int gear);
    void writeSpeedLabels(const SpeedLabels& labels) const;

    wxWindow* m_page;
    TuningModel& m_model;
    GraphEditState& m_edit;
    LinkAccess m_link;
    ShiftMapKind m_kind;
    wxStaticText* m_speedCaption;
    SpeedLabels m_speedLabels{};
    SpeedLabels m_otherSpeedLabels{};        ///< the other shift-map page's
    std::array<wxTextCtrl*, 2> m_helpBoxes;  ///< both pages' INFO BOX
    std::array<wxTextCtrl*, 2> m_rpmFields;  ///< both pages' RPM read-out
    wxTextCtrl* m_tpsReadout;
    wxTextCtrl* m_speedReadout;
    std::array<wxTextCtrl*, 8> m_gearRatios{};               ///< Main Setup, 1st .. 8th gear
    std::array<std::optional<float>, 8> m_lastGoodRatios{};  ///< the last that read as a number
    wxChoice* m_tyreWidth;  ///< Main Setup tyre choices, final drive
    wxChoice* m_rimSize;
    wxChoice* m_aspectRatio;
    wxTextCtrl* m_finalDrive;
    wxButton* m_scrollLeft;
    wxButton* m_scrollRight;
    wxButton* m_transfer;
    wxGauge* m_gauge;
    std::unique_ptr<ShiftMapPanel> m_panel;
    bool m_hasLive = false;
    int m_liveSpeed = 0;
    int m_liveTps = 0;
};
