#!/usr/bin/env python3
"""Seed corpus for fuzz_content: page content streams inflated from small corpus PDFs, plus a few
hand-written streams with inline images and unbalanced syntax.

Usage: python3 seeds_fuzz_content.py CORPUS_DIR OUT_DIR
"""
import os
import re
import sys
import zlib

MAX_SOURCE = 512 * 1024   # only small files are searched
MAX_SEED = 8192           # bytes of content per seed
MAX_SEEDS = 60

STREAM = re.compile(rb"<<(.{0,400}?)>>\s*stream\r?\n", re.S)
CONTENT_HINTS = (b" Tf", b" Tj", b" re", b" cm", b"BT", b" Do")


def pdfs(corpus):
    out = []
    for root, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".pdf"):
                out.append(os.path.join(root, name))
    return sorted(out)


def content_streams(data):
    for m in STREAM.finditer(data):
        head, start = m.group(1), m.end()
        end = data.find(b"endstream", start)
        if end < 0:
            continue
        raw = data[start:end]
        if b"/FlateDecode" in head and b"/DecodeParms" not in head:
            try:
                raw = zlib.decompressobj().decompress(raw, MAX_SEED * 4)
            except zlib.error:
                continue
        elif b"/Filter" in head:
            continue
        if any(h in raw[:MAX_SEED] for h in CONTENT_HINTS):
            yield raw[:MAX_SEED]


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: seeds_fuzz_content.py CORPUS_DIR OUT_DIR")
    corpus, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    seeds, seen = {}, set()
    for path in pdfs(corpus):
        if len(seeds) >= MAX_SEEDS or os.path.getsize(path) > MAX_SOURCE:
            continue
        with open(path, "rb") as f:
            data = f.read()
        for stream in content_streams(data):
            if stream not in seen and len(seeds) < MAX_SEEDS:
                seen.add(stream)
                seeds[f"content-{len(seeds):03d}"] = stream
                break  # one per file, so that many files contribute

    seeds["inline-image"] = b"q 10 0 0 10 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x00\xff\x80\x10 EI Q\n"
    seeds["inline-no-ei"] = b"BI /W 4 /H 4 /F /AHx ID 0011 2233 "
    seeds["unbalanced"] = b"BT /F1 12 Tf (a\\) b [ << /K [1 2 >> ET ) ] Tj 1 2 3"
    seeds["deep"] = b"[" * 500 + b"] " * 500 + b"TJ\n"

    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
