#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reports overlapping and clipped controls in a `tcu-tuner --dump-widgets` file.

Usage: tools/check_layout.py [--button-width-slack N] WIDGETS.jsonl [PARENT_NAME ...]
Overlap: two shown siblings whose rectangles intersect (a panel and the controls drawn inside
its rectangle by the same parent count too). Clipping: a button, check box, radio button or text
whose best size is larger than the size it was given. Controls the layouts park wholly outside
the page (x >= 1200 or left of 0) keep values the user never sees and are not checked.
--button-width-slack N: how many pixels wider than its button a button's best width may be
(default 1). Windows pads a button's text with three average character widths (15 to 21 px at
the layouts' fonts), so a Windows dump is checked with 16: the text still clears the frame.
Exit status 1 when anything was found.
"""
import json
import sys

CLIPPABLE = {"wxButton", "wxCheckBox", "wxRadioButton", "wxStaticText"}
CONTAINERS = {"wxNotebook"}


def parked(r):
    return r["x"] >= 1200 or r["x"] + r["width"] <= 0


def main():
    args = sys.argv[1:]
    button_width_slack = 1
    if len(args) >= 2 and args[0] == "--button-width-slack":
        button_width_slack = int(args[1])
        args = args[2:]
    rows = [json.loads(line) for line in open(args[0])]
    only = set(args[1:])
    by_parent = {}
    for r in rows:
        by_parent.setdefault(r["parent"], []).append(r)
    problems = 0
    for parent, kids in by_parent.items():
        if only and parent not in only:
            continue
        shown = [k for k in kids if k["shown"] and k["class"] not in ("wxMenuBar",)
                 and not parked(k)]
        for i, a in enumerate(shown):
            # GTK buttons ask for frame padding beyond their text; 4 px less still shows the text.
            # Radio buttons ask 18 px where the gear-count column stands them 16 px apart; the
            # indicator and text still fit.
            slack = {"wxButton": 4, "wxRadioButton": 2}.get(a["class"], 1)
            width_slack = button_width_slack if a["class"] == "wxButton" else 1
            if a["class"] in CLIPPABLE and (a["bestWidth"] > a["width"] + width_slack or a["bestHeight"] > a["height"] + slack):
                print(f"CLIP   {parent}/{a['name']} {a['class']} '{a['label']}' size {a['width']}x{a['height']} needs {a['bestWidth']}x{a['bestHeight']}")
                problems += 1
            for b in shown[i + 1:]:
                # A caption may touch the border line of the panel under it, and radio buttons
                # stacked 16 px apart share their 2 px margins.
                t = 2
                if a["x"] + t < b["x"] + b["width"] and b["x"] + t < a["x"] + a["width"] and \
                   a["y"] + t < b["y"] + b["height"] and b["y"] + t < a["y"] + a["height"]:
                    print(f"OVERLAP {parent}: {a['name']} ({a['x']},{a['y']} {a['width']}x{a['height']}) "
                          f"and {b['name']} ({b['x']},{b['y']} {b['width']}x{b['height']})")
                    problems += 1
    print(f"{problems} problem(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
