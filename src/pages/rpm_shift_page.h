#pragma once
// RPM Shift page: the RPM shift graph with the axes around it, its read-outs and its transfer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/point.h"

class wxButton;
class wxGauge;
class wxPaintEvent;
class wxString;
class wxTextCtrl;
class wxWindow;
class RpmMapPanel;
class CurveGraphPanel;
struct GraphEditState;
struct RpmDragResult;
struct TuningModel;

class RpmShiftPage {
public:
    /** The graph shares `edit` (selection, pick) with the shift-map graphs. */
    RpmShiftPage(wxWindow* page, TuningModel& model, GraphEditState& edit);
    ~RpmShiftPage();

    void setReadStopLabel(const wxString& label);
    /** Runs `transfer` when the page's "Transfer" button is pressed. */
    void onTransfer(std::function<void()> transfer);
    /** Runs `readStop` when the page's "Read/Stop" button is pressed. */
    void onReadStop(std::function<void()> readStop);
    /** The live engine speed as its read-out shows it and the live throttle percent. The graph
     *  marks the operating point from the first one on and repaints when it moved. */
    void setLive(const std::string& rpmText, int liveTps);
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const;

private:
    void onPagePaint(wxPaintEvent& event);
    void showDrag(const RpmDragResult& result);

    wxWindow* m_page;
    TuningModel& m_model;
    wxTextCtrl* m_rpmReadout;
    wxTextCtrl* m_tpsReadout;
    wxButton* m_readStop;
    wxButton* m_transfer;
    wxGauge* m_gauge;
    std::optional<Point> m_liveDot;  ///< the graph reads it at each paint
    std::unique_ptr<RpmMapPanel> m_panel;
};
