#include "model/control_settings.h"

namespace {

std::vector<std::string> numberItems(int first, int last, int step) {
    std::vector<std::string> items;
    for (int v = first; v <= last; v += step) items.push_back(std::to_string(v));
    return items;
}

}  // namespace

const std::vector<std::string>& tyreWidthItems() {
    static const std::vector<std::string> items = {
        "135", "140", "145", "155", "160", "165", "175", "185", "195", "205", "215", "225", "230",
        "235", "240", "245", "250", "255", "265", "275", "285", "295", "305", "315", "325"};
    return items;
}

const std::vector<std::string>& rimSizeItems() {
    static const auto items = numberItems(10, 23, 1);
    return items;
}

const std::vector<std::string>& aspectRatioItems() {
    static const auto items = numberItems(30, 95, 5);
    return items;
}

const std::vector<std::string>& speedPulsesItems() {
    static const auto items = numberItems(1, 20, 1);
    return items;
}

const std::vector<std::string>& enginePulsesItems() {
    static const auto items = numberItems(1, 13, 1);
    return items;
}

const std::vector<std::string>& converterTeethItems() {
    static const auto items = numberItems(10, 20, 1);
    return items;
}

const std::vector<std::string>& overdriveGearItems() {
    static const auto items = numberItems(2, 7, 1);
    return items;
}

const std::array<A650eFieldInfo, a650eFieldCount>& a650eFields() {
    static const std::array<A650eFieldInfo, a650eFieldCount> fields = {{
        {"ID_TEXTCTRL61", "38"},   {"ID_TEXTCTRL69", "50"},  {"ID_TEXTCTRL39", "50"},
        {"ID_TEXTCTRL40", "2.19"},  // 1->2
        {"ID_TEXTCTRL71", "38"},   {"ID_TEXTCTRL55", "50"},  {"ID_TEXTCTRL68", "50"},
        {"ID_TEXTCTRL34", "2.17"},  // 2->3
        {"ID_TEXTCTRL70", "38"},   {"ID_TEXTCTRL64", "50"},  {"ID_TEXTCTRL73", "50"},
        {"ID_TEXTCTRL66", "3.35"},  // 2->1
        {"ID_TEXTCTRL74", "38"},   {"ID_TEXTCTRL75", "50"},  {"ID_TEXTCTRL76", "50"},
        {"ID_TEXTCTRL63", "2.17"},                           // 3->2
        {"ID_TEXTCTRL77", "38"},   {"ID_TEXTCTRL78", "50"},  // TPS < 10 %, 2->1
        {"ID_TEXTCTRL79", "38"},   {"ID_TEXTCTRL80", "50"},  // TPS < 10 %, 3->2
        {"ID_TEXTCTRL67", "1500"}, {"ID_TEXTCTRL82", "250"}, {"ID_TEXTCTRL83", "250"},  // slopes
    }};
    return fields;
}

int a650eFieldIndex(const std::string& control) {
    const auto& fields = a650eFields();
    for (int i = 0; i < a650eFieldCount; ++i) {
        if (control == fields[i].control) return i;
    }
    return -1;
}

ControlSettings::ControlSettings() {
    for (int i = 0; i < a650eFieldCount; ++i) a650e[i] = a650eFields()[i].defaultText;
}

bool ControlSettings::operator==(const ControlSettings& o) const {
    return maxRpmAfterGearDown == o.maxRpmAfterGearDown &&
           minRpmAfterGearUp == o.minRpmAfterGearUp && gearDownRpm == o.gearDownRpm &&
           gearUpRpm == o.gearUpRpm && tyreWidthIndex == o.tyreWidthIndex &&
           rimSizeIndex == o.rimSizeIndex && aspectRatioIndex == o.aspectRatioIndex &&
           speedPulsesIndex == o.speedPulsesIndex && finalDriveRatio == o.finalDriveRatio &&
           transferCaseRatio == o.transferCaseRatio && gearRatios == o.gearRatios &&
           enginePulsesIndex == o.enginePulsesIndex &&
           converterTeethIndex == o.converterTeethIndex && lockupTicked == o.lockupTicked &&
           a650eTicked == o.a650eTicked && a650e == o.a650e &&
           overdriveGearIndex == o.overdriveGearIndex && momentarySignal == o.momentarySignal;
}

std::string gearRatioControl(int gear) {
    return "ID_TEXTCTRL" + std::to_string(10 + gear);
}
