// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Main Setup page: keeps gearCount, lockupEnabled, the tyre values and the pulses per
// revolution in step with the page's controls; everything else stays in the controls. The
// port field, Connect/Disconnect and the user-interface options act on the whole window: the
// page binds them to the actions the frame gives it. "Transfer" and the throttle calibration
// buttons run on the link through the window's link runner.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/control_settings.h"
#include "pages/link_access.h"
#include "pages/page.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxGauge;
class wxRadioButton;
class wxString;
class wxTextCtrl;
class wxWindow;
class PortPicker;
struct TuningModel;

/** What the page's window-wide controls do; the frame supplies them. */
struct MainSetupActions {
    std::function<void()> connect;
    std::function<void()> disconnect;
    std::function<void(bool imperial)> selectUnits;
    std::function<void(bool enable)> enableTips;
    /** "Load Map": Load Map From Chip. */
    std::function<void()> loadMap;
};

class MainSetupPage : public Page {
public:
    /** `firstPorts` are offered at the top of the port drop-down; the first of them (the
     *  demo's simulator) fills the port field. */
    MainSetupPage(wxWindow* page, TuningModel& model, MainSetupActions actions, LinkAccess link,
                  const std::vector<std::string>& firstPorts = {});
    ~MainSetupPage() override;

    /** Reads the page's controls into a plain struct (A650E and Input Setup values are left as
     *  given in `into`, they live on other pages). */
    void readInto(ControlSettings& into) const override;
    /** Writes a struct back into the controls without raising their events. */
    void writeFrom(const ControlSettings& from) override;
    /** Ticks the gear-count button of the model's gear count. */
    void showCalibration() override;
    /** The firmware version the load read. */
    void showControllerReport(const LoadedMap& loaded) override;
    void markDifferences(const std::vector<MapDiffItem>& differences,
                         const DifferenceTips& tips) override;

    /** The port field's text as typed. */
    std::string portText() const;
    /** Puts a port name into the port field without raising its events. */
    void setPortText(const std::string& port);
    /** Fills the port field as at start: the demo's port; else the remembered one; else the one
     *  USB serial adapter when exactly one is plugged in; else nothing, and the user picks. */
    void showStartPort();
    PortPicker& portPicker() { return *m_portPicker; }

    /** Ticks the gear-count button of `gearCount` (3 to 8) without raising its event; another
     *  count leaves the buttons as they are. */
    void showGearCount(int gearCount);
    /** The firmware version field, e.g. "Version 1.6". */
    void showFirmwareVersion(const std::string& text);

private:
    void onA650eClicked(bool ticked);
    /** "Transfer": checks every field, then connects first if needed and sends. */
    void onTransfer();
    /** "0% TPS" (zero) or "100% TPS". */
    void onThrottle(bool zero);

    TuningModel& m_model;
    MainSetupActions m_actions;
    LinkAccess m_link;
    std::array<wxRadioButton*, 6> m_gearButtons{};  // "3 Speed" .. "8 Speed"
    wxChoice* m_speedPulses;
    wxTextCtrl* m_portField;
    std::unique_ptr<PortPicker> m_portPicker;
    std::string m_demoPort;
    wxButton* m_transfer;
    wxButton* m_loadMap;
    wxGauge* m_gauge;
    wxTextCtrl* m_firmwareVersion;
};
