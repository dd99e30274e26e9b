#pragma once
// RPM Shift page: the RPM shift graph with the axes around it, its read-outs and its transfer.

#include <functional>
#include <memory>

class wxButton;
class wxGauge;
class wxPaintEvent;
class wxString;
class wxTextCtrl;
class wxWindow;
class RpmMapPanel;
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
    std::unique_ptr<RpmMapPanel> m_panel;
};
