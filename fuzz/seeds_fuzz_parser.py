#!/usr/bin/env python3
"""Seed corpus for fuzz_parser: indirect objects cut out of small corpus PDFs, a few tiny whole
files, and deeply nested input.

Usage: python3 seeds_fuzz_parser.py CORPUS_DIR OUT_DIR
"""
import os
import re
import sys

MAX_CHUNK = 4096        # bytes per object seed
MAX_OBJECT_SEEDS = 50
MAX_WHOLE_FILE = 3072   # bytes for a whole-file seed
MAX_WHOLE_FILES = 4
MAX_SOURCE = 256 * 1024  # only small files are cut up

OBJECT = re.compile(rb"(?<![0-9])[0-9]+[ \t\r\n]+[0-9]+[ \t\r\n]+obj\b.*?\bendobj\b", re.S)


def pdfs(corpus):
    out = []
    for root, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".pdf"):
                out.append(os.path.join(root, name))
    return sorted(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: seeds_fuzz_parser.py CORPUS_DIR OUT_DIR")
    corpus, out_dir = sys.argv[1], sys.argv[2]
    os.makedirs(out_dir, exist_ok=True)
    seeds = {}

    # Per file, the objects of different shapes (a stream, a dictionary, an array, ...), taken
    # round-robin across files so that every kind of file contributes.
    per_file = []
    whole = []
    for path in pdfs(corpus):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) <= MAX_WHOLE_FILE and len(whole) < MAX_WHOLE_FILES:
            whole.append((path, data))
        if len(data) > MAX_SOURCE:
            continue
        chunks, shapes = [], set()
        for m in OBJECT.finditer(data):
            chunk = m.group(0)
            if len(chunk) > MAX_CHUNK:
                continue
            body = chunk[chunk.find(b"obj") + 3:].lstrip()
            shape = (body[:2], b"stream" in chunk)
            if shape in shapes:
                continue
            shapes.add(shape)
            chunks.append(chunk)
        if chunks:
            per_file.append(chunks)
    taken = 0
    while taken < MAX_OBJECT_SEEDS and any(per_file):
        for chunks in per_file:
            if chunks and taken < MAX_OBJECT_SEEDS:
                chunk = chunks.pop(0)
                if chunk not in seeds.values():
                    seeds[f"object-{taken:03d}"] = chunk
                    taken += 1
    for i, (_, data) in enumerate(whole):
        seeds[f"file-{i}"] = data

    # Nesting far past the parser's limit, in arrays, dictionaries and a trailer.
    seeds["deep-arrays"] = b"1 0 obj\n" + b"[" * 2000 + b"]" * 2000 + b"\nendobj\n"
    seeds["deep-dicts"] = b"1 0 obj\n" + b"<</A " * 600 + b">>" * 600 + b"\nendobj\n"
    seeds["deep-trailer"] = b"trailer\n" + b"<<" * 1500 + b"=" + b">>" * 1500 + b"\n"
    seeds["stream-no-length"] = b"3 0 obj\n<< /Filter /FlateDecode >>\nstream\r\nxyz\r\nendstream\nendobj\n"

    for name, data in seeds.items():
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
