// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/pwm_solenoids_page.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/notebook.h>

#include "graphs/pwm_curve_panel.h"
#include "model/tuning_model.h"
#include "pages/xrc_lookup.h"
#include "transfers/transfers.h"

namespace {

// Channels 6 to 9: page, TPS graph, duty graph, "Make Digital", "Transfer".
const struct {
    const char* page;
    const char* tpsGraph;
    const char* dutyGraph;
    const char* makeDigital;
    const char* transfer;
} kChannels[] = {
    {"ID_PANEL24", "ID_PANEL29", "ID_PANEL30", "ID_CHECKBOX146", "ID_BUTTON17"},
    {"ID_5", "ID_PANEL31", "ID_PANEL32", "ID_CHECKBOX147", "ID_BUTTON10"},
    {"ID_PANEL26", "ID_PANEL33", "ID_PANEL34", "ID_CHECKBOX148", "ID_BUTTON15"},
    {"ID_PANEL23", "ID_PANEL27", "ID_PANEL28", "ID_CHECKBOX149", "ID_BUTTON18"},
};

// Bit of a channel in makeDigitalBits: 1 for channel 6 .. 8 for channel 9.
int makeDigitalBit(int channel) {
    return 1 << (channel - 6);
}

}  // namespace

PwmSolenoidsPage::PwmSolenoidsPage(wxWindow* page, TuningModel& model, GraphEditState& graphEdit,
                                   LinkAccess link)
    : Page(page),
      m_model(model),
      m_link(std::move(link)),
      m_channelBook(findControl<wxNotebook>(page, "ID_NOTEBOOK2")),
      m_gauge(findControl<wxGauge>(page, "ID_GAUGE8")) {
    for (size_t i = 0; i < m_channels.size(); ++i) {
        const auto& names = kChannels[i];
        const int number = 6 + static_cast<int>(i);
        Channel& c = m_channels[i];
        c.number = number;
        c.page = findControl<wxWindow>(page, names.page);
        c.tpsGraph = std::make_unique<PwmTpsPanel>(findControl<wxWindow>(page, names.tpsGraph),
                                                   model, graphEdit, number);
        c.dutyGraph = std::make_unique<PwmDutyPanel>(findControl<wxWindow>(page, names.dutyGraph),
                                                     model, graphEdit, number);
        c.makeDigital = findControl<wxCheckBox>(page, names.makeDigital);
        c.transfer = findControl<wxButton>(page, names.transfer);
        c.makeDigital->Bind(wxEVT_CHECKBOX, [this, &c](wxCommandEvent&) { onMakeDigital(c); });
        c.transfer->Bind(wxEVT_BUTTON, [this, number](wxCommandEvent&) { onTransfer(number); });
    }
}

PwmSolenoidsPage::~PwmSolenoidsPage() = default;

void PwmSolenoidsPage::onMakeDigital(const Channel& channel) {
    // The bit follows the box; setting or clearing it (rather than adding or subtracting its
    // value) keeps the other channels' bits intact when box and bits disagree.
    const int bit = makeDigitalBit(channel.number);
    if (channel.makeDigital->GetValue()) {
        m_model.makeDigitalBits |= bit;
    } else {
        m_model.makeDigitalBits &= ~bit;
    }
}

void PwmSolenoidsPage::onTransfer(int channel) {
    runTransfer(m_link, "Transfer PWM Channel " + std::to_string(channel),
                channel == 6 ? ConnectFirst::Yes : ConnectFirst::No,
                [model = m_model, channel](LinkContext& c) {
                    return transferPwmChannel(c, model, channel);
                });
}

void PwmSolenoidsPage::showMakeDigital() {
    for (const Channel& c : m_channels) {
        c.makeDigital->SetValue((m_model.makeDigitalBits & makeDigitalBit(c.number)) != 0);
    }
}

void PwmSolenoidsPage::setLiveTps(std::optional<int> liveTps) {
    if (liveTps == m_liveTps) return;
    // Only where the dot was and where it goes are repainted: the dot is 10 px wide (its pen
    // reaches further) on the bottom edge at twice the throttle percentage. Graphs of the channel
    // pages not shown are not painted, whatever is refreshed.
    auto dotRect = [](int tps) { return wxRect(2 * tps - 12, 285, 25, 25); };
    for (Channel& c : m_channels) {
        for (PwmCurvePanel* graph : {static_cast<PwmCurvePanel*>(c.tpsGraph.get()),
                                     static_cast<PwmCurvePanel*>(c.dutyGraph.get())}) {
            graph->setLiveTps(liveTps);
            if (m_liveTps) graph->window()->RefreshRect(dotRect(*m_liveTps), false);
            if (liveTps) graph->window()->RefreshRect(dotRect(*liveTps), false);
        }
    }
    m_liveTps = liveTps;
}

void PwmSolenoidsPage::showLive(const LiveValues& values, const LiveReadouts&) {
    setLiveTps(values.liveTps);
}

std::vector<CurveGraphPanel*> PwmSolenoidsPage::graphPanels() const {
    std::vector<CurveGraphPanel*> panels;
    for (const Channel& c : m_channels) {
        panels.push_back(c.tpsGraph.get());
        panels.push_back(c.dutyGraph.get());
    }
    return panels;
}
