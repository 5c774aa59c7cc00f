#!/usr/bin/env python3
"""Seed corpus of fuzz_filters: raw stream data of corpus files, each behind the selector bytes
that fuzz_filters.cpp reads (see the comment at its top).

usage: seeds_fuzz_filters.py CORPUS_DIR OUT_DIR
"""
import base64
import json
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

MAX_SEEDS = 60
CORPUS_SEEDS = 42  # the rest are made by wrapping some of them
MAX_DATA = 4096  # bytes of stream data per seed: longer streams are cut (a cut stream is a seed too)

KINDS = {"/FlateDecode": 0, "/Fl": 0, "/LZWDecode": 1, "/LZW": 1, "/ASCIIHexDecode": 2,
         "/AHx": 2, "/ASCII85Decode": 3, "/A85": 3, "/RunLengthDecode": 4, "/RL": 4}
# Indexes into the selector tables of fuzz_filters.cpp.
PREDICTORS = {1: 0, 2: 3, 10: 4, 11: 5, 12: 6, 13: 7, 14: 8, 15: 9}
BITS = {8: 0, 1: 2, 2: 3, 4: 4, 16: 5}
COLUMNS = {1: 0, 2: 1, 3: 2, 4: 3, 5: 4, 7: 5, 8: 6, 16: 7, 17: 8, 31: 9, 100: 10, 255: 11,
           256: 12, 1000: 13, 4096: 14, 65535: 15, 6: 30, 12: 31}
COLORS = {1: 0, 3: 2, 4: 3, 2: 4, 255: 5}


def step(kind, parms):
    p = parms if isinstance(parms, dict) else {}
    early = 0 if p.get("/EarlyChange") == 0 else 1
    pred = PREDICTORS.get(p.get("/Predictor", 1), 0)
    bits = BITS.get(p.get("/BitsPerComponent", 8), 0)
    cols = COLUMNS.get(p.get("/Columns", 1), 0)
    colors = COLORS.get(p.get("/Colors", 1), 0)
    return bytes([kind | early << 7, pred | bits << 4, cols | colors << 5])


def header(steps, strict):
    # Limit selector 10: 1 KiB << 10 = 1 MiB, the largest the target allows.
    count = len(steps)
    steps = steps + [bytes([0, 0, 0])] * (3 - count)
    return bytes([(count - 1) | (4 if strict else 0) | 10 << 3]) + b"".join(steps)


def objects_of(pdf):
    proc = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", "--decode-level=none",
                           "--json-stream-data=inline", pdf],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if proc.returncode not in (0, 3):
        return {}
    try:
        return json.loads(proc.stdout)["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return {}


def streams(objects):
    for obj in objects.values():
        s = obj.get("stream") if isinstance(obj, dict) else None
        if not s or "data" not in s:
            continue
        d = s.get("dict", {})
        names = d.get("/Filter")
        names = [names] if isinstance(names, str) else names
        if not isinstance(names, list) or not 1 <= len(names) <= 3:
            continue
        if not all(n in KINDS for n in names):
            continue
        parms = d.get("/DecodeParms")
        parms = [parms] * len(names) if isinstance(parms, dict) else parms
        parms = parms if isinstance(parms, list) else [None] * len(names)
        parms = (parms + [None] * 3)[: len(names)]
        steps = [step(KINDS[n], p) for n, p in zip(names, parms)]
        yield tuple(names), steps, base64.b64decode(s["data"])


def main():
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    pdfs = sorted(os.path.join(root, f) for root, _, files in os.walk(corpus)
                  for f in files if f.endswith(".pdf"))
    seeds = []
    seen_shapes = {}
    with ThreadPoolExecutor(max_workers=3) as pool:
        listed = list(pool.map(objects_of, pdfs))
    for objects in listed:
        for names, steps, data in streams(objects):
            # A few of each kind of chain and parameters, so the seeds stay varied.
            shape = (names, tuple(steps))
            if len(seeds) >= CORPUS_SEEDS or seen_shapes.get(shape, 0) >= 10:
                continue
            seen_shapes[shape] = seen_shapes.get(shape, 0) + 1
            seeds.append(header(steps, len(seeds) % 2 == 0) + data[:MAX_DATA])
    # The other decoders rarely appear in the corpus: wrap some Flate data in them (the chain
    # then starts with the wrapper, as an ASCII wrapper filter does in PDF files).
    flate = [s for s in seeds if s[1] & 7 == 0][:8]
    for i, seed in enumerate(flate):
        data = seed[10:][:1024]
        inner = seed[1:4]
        hexed = data.hex().encode() + b">"
        a85 = base64.a85encode(data) + b"~>"
        seeds.append(header([bytes([2, 0, 0]), inner], i % 2 == 0) + hexed)
        seeds.append(header([bytes([3, 0, 0]), inner], i % 2 == 1) + a85)
    runs = bytes([2]) + b"abc" + bytes([0xFE]) + b"x" + bytes([0x80])
    seeds.append(header([bytes([4, 0, 0])], True) + runs)
    for i, seed in enumerate(seeds[:MAX_SEEDS]):
        with open(os.path.join(out, f"seed-{i:03}"), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
