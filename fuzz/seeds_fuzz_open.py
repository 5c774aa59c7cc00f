#!/usr/bin/env python3
"""Seed corpus for fuzz_open: small whole PDF files of the corpus, the damaged ones first (they
reach the repair code), then well-formed ones with cross-reference streams and object streams.

Usage: python3 seeds_fuzz_open.py CORPUS_DIR OUT_DIR
"""
import os
import sys

MAX_SIZE = 20 * 1024  # bytes per seed
MAX_SEEDS = 40


def pdfs(corpus):
    out = []
    for root, _, names in os.walk(corpus):
        for name in names:
            if name.lower().endswith(".pdf"):
                out.append(os.path.join(root, name))
    return sorted(out)


def rank(path):
    name = os.path.basename(path)
    damaged = name.startswith(("bad", "issue-", "xref-", "append-", "damaged-", "object-stream"))
    return (0 if damaged else 1, os.path.getsize(path), name)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    small = [p for p in pdfs(corpus) if os.path.getsize(p) <= MAX_SIZE]
    # Half damaged, half other small files, so both the chain and the rebuild are seeded.
    damaged = [p for p in sorted(small, key=rank) if rank(p)[0] == 0]
    others = [p for p in sorted(small, key=rank) if rank(p)[0] == 1]
    chosen = damaged[: MAX_SEEDS // 2] + others[: MAX_SEEDS - min(len(damaged), MAX_SEEDS // 2)]
    for i, path in enumerate(chosen[:MAX_SEEDS]):
        with open(path, "rb") as src, open(os.path.join(out, "seed%02d.pdf" % i), "wb") as dst:
            dst.write(src.read())


if __name__ == "__main__":
    main()
