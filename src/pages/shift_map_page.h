#pragma once
// Economy Map and Sport Map pages: one class for both, told apart by their control names. The
// speed-axis scroll ("<<", ">>") is one value that both pages share, and its labels follow the
// unit choice.

#include <array>
#include <memory>

class wxButton;
class wxGauge;
class wxStaticText;
class wxString;
class wxWindow;
struct TuningModel;

/** Control names of one shift-map page. */
struct ShiftMapControls {
    const char* graph;                       ///< the map's graph panel
    const char* speedCaption;                ///< "Speed (km/h)" under the graph
    std::array<const char*, 3> speedLabels;  ///< left, middle and right speed labels
    const char* scrollLeft;                  ///< "<<"
    const char* scrollRight;                 ///< ">>"
    const char* readStop;
    const char* transfer;
    const char* gauge;
};
extern const ShiftMapControls kEconomyMapControls;
extern const ShiftMapControls kSportMapControls;

/** Road-speed scroll of both shift-map graphs, in km/h. */
struct SpeedAxis {
    int offset = 0;
};

class ShiftMapPage {
public:
    ShiftMapPage(wxWindow* page, TuningModel& model, const ShiftMapControls& names,
                 std::shared_ptr<SpeedAxis> axis);

    /** The scroll of the speed axis in km/h, shared with the other shift-map page. */
    int speedOffset() const { return m_axis->offset; }
    void setSpeedOffset(int offset) { m_axis->offset = offset; }

    /** Writes the speed caption and the three speed labels for the model's unit choice and
     *  the current scroll. */
    void relabelUnits();
    void setReadStopLabel(const wxString& label);

private:
    TuningModel& m_model;
    std::shared_ptr<SpeedAxis> m_axis;
    wxWindow* m_graph;
    wxStaticText* m_speedCaption;
    std::array<wxStaticText*, 3> m_speedLabels{};
    wxButton* m_scrollLeft;
    wxButton* m_scrollRight;
    wxButton* m_readStop;
    wxButton* m_transfer;
    wxGauge* m_gauge;
};
