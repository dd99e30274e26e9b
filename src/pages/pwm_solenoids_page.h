// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PWM Solenoids page: the inner notebook of channels 6 to 9, each with its TPS and duty graph,
// "Make Digital" box and transfer, and the page's progress gauge.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxCheckBox;
class wxGauge;
class wxNotebook;
class wxWindow;
class PwmTpsPanel;
class CurveGraphPanel;
class PwmDutyPanel;
struct GraphEditState;
struct TuningModel;

class PwmSolenoidsPage : public Page {
public:
    PwmSolenoidsPage(wxWindow* page, TuningModel& model, GraphEditState& graphEdit,
                     LinkAccess link);
    ~PwmSolenoidsPage() override;

    /** Ticks each "Make Digital" box by its bit of makeDigitalBits, as after a load. */
    void showMakeDigital();
    void showCalibration() override { showMakeDigital(); }
    /** The live throttle position that channel 6's and 7's graphs mark; they repaint when it
     *  changed. */
    void setLiveTps(std::optional<int> liveTps);
    void showLive(const LiveValues& values, const LiveReadouts& readouts) override;
    void clearLive() override { setLiveTps(std::nullopt); }
    /** The page's draggable graphs. */
    std::vector<CurveGraphPanel*> graphPanels() const override;

private:
    struct Channel {
        int number;  // 6 .. 9
        wxWindow* page;
        std::unique_ptr<PwmTpsPanel> tpsGraph;
        std::unique_ptr<PwmDutyPanel> dutyGraph;
        wxCheckBox* makeDigital;
        wxButton* transfer;
    };

    void onMakeDigital(const Channel& channel);
    /** A channel's "Transfer". Channel 6 connects first if needed; 7 to 9 do not. */
    void onTransfer(int channel);

    TuningModel& m_model;
    LinkAccess m_link;
    wxNotebook* m_channelBook;
    std::array<Channel, 4> m_channels{};  // channels 6 to 9
    wxGauge* m_gauge;
    std::optional<int> m_liveTps;  ///< none while no live data come
};
