#include "model/numeric_fields.h"

#include <sstream>

#include "model/notifier.h"

const char* const kNonNumericMessage =
    "ERROR non-numeric value found in box for numeric input only!";

namespace {

bool onlyNumericCharacters(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',')) return false;
    }
    return true;
}

template <typename T>
T extractLeading(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // Stream semantics: no digits give 0, an out-of-range number gives the type's limit.
    T value{};
    in >> value;
    return value;
}

}  // namespace

int parseCheckedInt(const std::string& text, Notifier& notifier) {
    if (!onlyNumericCharacters(text)) {
        notifier.showMessage(kNonNumericMessage, "ERROR");
        return 0;
    }
    return extractLeading<int>(text);
}

float parseCheckedFloat(const std::string& text, Notifier& notifier) {
    if (!onlyNumericCharacters(text)) {
        notifier.showMessage(kNonNumericMessage, "Message");
        return 0.0f;
    }
    return extractLeading<float>(text);
}

std::string formatInt(int value) {
    return std::to_string(value);
}

std::string formatFloat(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << static_cast<double>(value);
    return out.str();
}
