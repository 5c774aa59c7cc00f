#!/usr/bin/env python3
"""Seed corpus of fuzz_docking: stored workspaces and docking commands written here (the docking
form needs nothing from the PDF corpus), plus deeply nested and malformed text.

usage: seeds_fuzz_docking.py CORPUS_DIR OUT_DIR
"""
import json
import os
import sys


def tabs(*panels, active=0):
    return {"Tabs": {"active": active, "panels": list(panels)}}


def split(first, second, size=None, axis="Horizontal"):
    return {"Split": {"axis": axis, "first": first, "second": second,
                      "size": size or {"Ratio": 0.5}}}


DEFAULT = {"hidden": [], "layout": {"floating": [], "root": split(
    tabs("tools"), split(tabs("canvas"), tabs("inspector"), {"FixedSecond": 330.0}),
    {"FixedFirst": 272.0})}}

WORKSPACES = [
    DEFAULT,
    {},
    {"hidden": []},
    [DEFAULT["layout"], []],
    {"layout": {"floating": [{"panels": ["tools", "inspector"], "active": 1,
                              "rect": [10, 20, 300, 400]}], "root": tabs("canvas")}},
    {"layout": {"floating": [], "root": split(
        {"Stack": {"entries": [{"panel": "tools", "open": False, "height": 120},
                               {"panel": "inspector", "open": True, "height": None}]}},
        tabs("canvas"), axis="Vertical")}},
    {"layout": {"floating": [], "root": split(tabs("canvas"), tabs("inspector"))},
     "hidden": [["tools", {"anchor": "canvas", "placement": {"Split": "Left"},
                           "size": {"FixedFirst": 272.0}, "sibling": ["canvas", "inspector"],
                           "stack": [True, None], "floating": None}]]},
    {"layout": {"floating": [], "root": tabs("canvas")},
     "hidden": [["tools", [None, "inspector", {"Tab": {"before": None}}, None, None, []]],
                ["inspector", {"floating": [1, 2, 300, 200], "placement": {"Tab": {}}}]]},
]

COMMANDS = [
    {"operation": "open", "panel": "tools"},
    {"operation": "close", "panel": "inspector"},
    {"operation": "close", "panel": "canvas"},
    {"operation": "activate", "panel": "inspector"},
    {"operation": "float", "panel": "tools", "rect": [10, 10, 300, 400]},
    {"operation": "move", "panel": "inspector", "target": "canvas", "zone": "left"},
    {"operation": "move", "panel": "inspector", "target": "tools", "before": "tools"},
    {"operation": "move", "panel": "tools", "target": "inspector", "zone": "center",
     "before": None},
    {"operation": "moveFloating", "panel": "tools", "rect": [0, 0, 10, 10]},
    {"operation": "resizeSplit", "path": [True], "size": {"FixedSecond": 400}},
    {"operation": "setStackOpen", "panel": "tools", "open": False},
    {"operation": "resizeStack", "panel": "tools", "height": None},
    {"action": {"Move": {"panel": "tools", "anchor": "inspector",
                         "placement": {"Split": "Bottom"}}}},
    {"action": {"Float": {"panel": "inspector", "rect": [5, 5, 260, 300]}}},
    {"action": {"Open": {"panel": "tools", "anchor": None}}},
    {"action": {"OpenAt": {"panel": "tools", "anchor": "canvas",
                           "placement": {"Tab": {"before": "canvas"}}}}},
    {"action": {"ResizeStack": {"panel": "inspector", "height": 5}}},
]


def main():
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    seeds = [json.dumps(w) for w in WORKSPACES]
    # The last byte of a seed selects the side panels' state and the reset flag.
    for c in COMMANDS:
        for tail in (" ", "#"):
            seeds.append(json.dumps(c) + tail)
    deep = "".join('{"Split":{"axis":"Horizontal","size":{"Ratio":0.5},"second":'
                   '{"Tabs":{"panels":[],"active":0}},"first":' for _ in range(70))
    seeds.append('{"layout":{"floating":[],"root":' + deep)
    seeds.append("[" * 5000)
    seeds.append('{"operation": "move", "panel": "tools", "target": ')
    for i, s in enumerate(seeds):
        with open(os.path.join(out, "seed%03d.json" % i), "w") as f:
            f.write(s)


if __name__ == "__main__":
    main()
