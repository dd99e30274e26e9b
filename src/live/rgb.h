// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A colour as three 0..255 components, for the read-outs and traces the pages draw.

struct Rgb {
    unsigned char red = 0, green = 0, blue = 0;
    bool operator==(const Rgb& o) const {
        return red == o.red && green == o.green && blue == o.blue;
    }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
