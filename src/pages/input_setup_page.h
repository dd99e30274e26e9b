// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Input Setup page: the four selector calibration wizards (Start/SKIP, Set, reading gauge and
// prompt each) and the overdrive settings, which live only in their controls. Each press gives
// the texts to show and the bytes to write; the page shows the texts and sends the bytes as one
// operation on the link.

#include <array>
#include <optional>

#include "model/control_settings.h"
#include "pages/link_access.h"
#include "pages/page.h"
#include "transfers/selector_wizard.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxStaticText;
class wxWindow;
struct TuningModel;

class InputSetupPage : public Page {
public:
    InputSetupPage(wxWindow* page, TuningModel& model, LinkAccess link);

    /** The last raw reading of selector 1..4 (0 to 255) that came from the controller's live
     *  data (0 until one came). */
    int selectorReading(int selector) const;
    /** Keeps the selectors' readings for "Set"; replayed rows are not readings. */
    void showLive(const LiveValues& values, const LiveReadouts& readouts) override;
    /** Live data stopped: "Set" waits for a reading from the next start of live data. */
    void clearLive() override;
    /** While a replay runs "Set" writes nothing and says it needs live data. */
    void showReplaying(bool replaying) override { m_replaying = replaying; }
    /** The wizard step of selector 1..4; -1 while its wizard is not running. */
    int selectorStep(int selector) const;

private:
    struct Selector {
        wxButton* start;
        wxButton* set;
        wxGauge* reading;
        wxStaticText* prompt;
        int step = -1;
        int lastReading = 0;
        /** The reading "Set" records: one that arrived since the wizard's Start and since live
         *  data last started. */
        std::optional<int> sinceStart;
    };

    void onPress(int selector, WizardButton button);

    TuningModel& m_model;
    LinkAccess m_link;
    std::array<Selector, 4> m_selectors{};
    wxChoice* m_overdriveGear;
    wxCheckBox* m_momentarySignal;
    bool m_replaying = false;
};
