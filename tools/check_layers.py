#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a source file includes a layer above its own.

Layers, lowest first: platform, model, math, link, transfers, files, live, graphs, pages, app.
The wx halves of graphs (*_panel.*, wx_conversions.h) sit above the rest of graphs; the
simulator and tcu-cli sit on the core and never include graph editors, panels, pages or app.
"""
import pathlib
import re
import sys

ORDER = ["platform", "model", "math", "link", "transfers", "files", "live", "graphs",
         "graphs-wx", "pages", "app"]
CORE_TOP = ORDER.index("live")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path: str):
    parts = path.split("/")
    if parts[0] == "src":
        parts = parts[1:]
    if len(parts) < 2 or parts[0] not in ORDER:
        return None
    if parts[0] == "graphs" and ("_panel." in parts[-1] or parts[-1] == "wx_conversions.h"):
        return "graphs-wx"
    return parts[0]


def main(root: str) -> int:
    base = pathlib.Path(root)
    problems = []
    for source in sorted(base.glob("src/**/*.[ch]*")) + sorted(base.glob("sim/*.[ch]*")) + \
            sorted(base.glob("cli/*.[ch]*")):
        rel = source.relative_to(base).as_posix()
        own = layer_of(rel)
        ceiling = ORDER.index(own) if own else CORE_TOP
        for target in INCLUDE.findall(source.read_text(encoding="utf-8")):
            theirs = layer_of(target)
            if theirs is None:
                continue
            if theirs == "graphs" and own is None:
                problems.append(f"{rel}: includes the graph editor {target}")
            elif ORDER.index(theirs) > ceiling:
                problems.append(f"{rel}: {own or 'core user'} includes {theirs} ({target})")
    for p in problems:
        print(p)
    print(f"{len(problems)} include(s) from a lower layer to a higher one")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
