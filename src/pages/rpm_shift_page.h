// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// RPM Shift page: the RPM shift graph with the axes around it, its read-outs and its transfer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/point.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxGauge;
class wxPaintEvent;
class wxString;
class wxWindow;
class ReadoutField;
class RpmMapPanel;
class CurveGraphPanel;
struct GraphEditState;
struct RpmDragResult;
struct TuningModel;

class RpmShiftPage : public Page {
public:
    /** The graph shares `edit` (selection, pick) with the shift-map graphs. */
    RpmShiftPage(wxWindow* page, TuningModel& model, GraphEditState& edit, LinkAccess link);
    ~RpmShiftPage() override;

    /** The live engine speed as its read-out shows it and the live throttle percent. The graph
     *  marks the operating point from the first one on and repaints when it moved. */
    void setLive(const std::string& rpmText, int liveTps);
    void showLive(const LiveValues& values, const LiveReadouts& readouts) override;
    void clearLive() override;
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const override;

private:
    void onPagePaint(wxPaintEvent& event);
    void showDrag(const RpmDragResult& result);
    /** "Transfer": connects first if needed, then sends the table. */
    void onTransfer();

    wxWindow* m_page;
    TuningModel& m_model;
    LinkAccess m_link;
    ReadoutField* m_rpmReadout = nullptr;
    ReadoutField* m_tpsReadout = nullptr;
    wxButton* m_transfer;
    wxGauge* m_gauge;
    std::optional<Point> m_liveDot;  ///< the graph reads it at each paint
    std::unique_ptr<RpmMapPanel> m_panel;
};
