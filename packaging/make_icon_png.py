#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the program icon as PNG files for the desktop's icon theme.

The picture and its sizes are those of tools/windows/make_icon.py (the same drawing as the
window's run-time icon in src/app/app_icon.cpp); this script only lays the images out as an
icon theme expects them:

    make_icon_png.py OUTDIR     writes OUTDIR/NxN/apps/tcu-tuner.png for every size
"""

import os
import sys

# Imported from the source tree, which gets no byte-code cache.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools",
                                "windows"))
import make_icon  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for size in make_icon.SIZES:
        folder = os.path.join(sys.argv[1], "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "tcu-tuner.png")
        with open(path + ".tmp", "wb") as f:
            f.write(make_icon.png(size, make_icon.render(size)))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
