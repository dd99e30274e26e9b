// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/control_settings.h"

#include "model/field_table.h"

namespace {

// Both ends are included when the step lands on `last`. The step must be positive, or the loop
// would not end normally.
std::vector<std::string> numberItems(int first, int last, int step) {
    std::vector<std::string> items;
    for (int v = first; v <= last; v += step) items.push_back(std::to_string(v));
    return items;
}

}  // namespace

const std::vector<std::string>& tyreWidthItems() {
    // Typed out because the widths have no even step. Selections are stored as indices, so
    // inserting an item would shift the meaning of those after it: index 1 is "140" now. Built on
    // the first call and kept, so the returned reference stays valid.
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
    return kA650eFieldTable;
}

// Compares the text of the names in page order and returns the first match, which serves as an
// index into ControlSettings::a650e.
int a650eFieldIndex(const std::string& control) {
    const auto& fields = a650eFields();
    for (int i = 0; i < a650eFieldCount; ++i) {
        if (control == fields[i].control) return i;
    }
    return -1;
}

ControlSettings::ControlSettings() {
    // The array has no initialiser of its own, so without this loop a fresh ControlSettings would
    // hold empty texts.
    for (int i = 0; i < a650eFieldCount; ++i) a650e[i] = a650eFields()[i].defaultText;
}

// Every member is a setting of the field table.
bool ControlSettings::operator==(const ControlSettings& o) const {
    // A member without a row in the field table would not be compared, and a change to it would go
    // unnoticed by the undo steps and the modified mark.
    for (const FieldRow& row : fieldTable()) {
        if (!sameSetting(row, *this, o)) return false;
    }
    return true;
}

std::string gearRatioControl(int gear) {
    return gearRatioField(gear).control;
}
