#!/usr/bin/env python3
"""Lists the filtered streams of PDF files with qpdf, for the filter tests.

usage: qpdf_streams.py OUTDIR PDF...

For every stream whose /Filter is a name or an array of names, writes one line to standard output:
    PDF <TAB> OBJECT <TAB> RAW <TAB> DECODED <TAB> CHAIN
RAW is a file holding the stream's raw bytes (qpdf decrypts but does not decode); DECODED is a
file holding qpdf's decoded bytes, or "-" when qpdf could not or would not decode the stream;
CHAIN is "Name,Predictor,Colors,BitsPerComponent,Columns,EarlyChange" per filter, joined by ";".
"""
import json
import math
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

DEFAULTS = {"/Predictor": 1, "/Colors": 1, "/BitsPerComponent": 8, "/Columns": 1, "/EarlyChange": 1}


def qpdf_json(pdf, level, prefix):
    cmd = ["qpdf", "--json=2", "--json-key=qpdf", f"--decode-level={level}",
           "--json-stream-data=file", f"--json-stream-prefix={prefix}", pdf]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if proc.returncode not in (0, 3):  # 3: done, with warnings
        return None
    try:
        return json.loads(proc.stdout)["qpdf"][1]
    except (ValueError, KeyError, IndexError):
        return None


def param(d, key):
    v = d.get(key) if isinstance(d, dict) else None
    if isinstance(v, bool):
        return DEFAULTS[key]
    if isinstance(v, int):
        return v
    if isinstance(v, float) and math.isfinite(v) and v == int(v):
        return int(v)
    return DEFAULTS[key]


def chain(d):
    f = d.get("/Filter")
    if isinstance(f, str):
        names = [f]
    elif isinstance(f, list):
        names = f
    else:
        return None
    if not names or not all(isinstance(n, str) and n.startswith("/") for n in names):
        return None  # references or other values: not what these tests compare
    parms = d.get("/DecodeParms")
    if isinstance(parms, dict):
        parms = [parms]
    if not isinstance(parms, list):
        parms = []
    out = []
    for i, name in enumerate(names):
        if name == "/Crypt":
            return None  # decrypted by the security handler, not a decoding step
        p = parms[i] if i < len(parms) and isinstance(parms[i], dict) else {}
        out.append(",".join([name[1:]] + [str(param(p, k)) for k in DEFAULTS]))
    return ";".join(out)


def both(outdir, index, pdf):
    raw = qpdf_json(pdf, "none", os.path.join(outdir, f"{index}-raw"))
    if raw is None:
        return None, None
    return raw, qpdf_json(pdf, "specialized", os.path.join(outdir, f"{index}-dec")) or {}


def main():
    outdir, pdfs = sys.argv[1], sys.argv[2:]
    with ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda a: both(outdir, *a), enumerate(pdfs)))
    for pdf, (raw, dec) in zip(pdfs, results):
        if raw is None:
            continue
        for key, obj in raw.items():
            stream = obj.get("stream") if isinstance(obj, dict) else None
            if not stream or "datafile" not in stream:
                continue
            c = chain(stream.get("dict", {}))
            if c is None:
                continue
            decoded = "-"
            other = dec.get(key, {}).get("stream")
            if other and "datafile" in other and "/Filter" not in other.get("dict", {}):
                decoded = other["datafile"]
            print("\t".join([pdf, key, stream["datafile"], decoded, c]))


if __name__ == "__main__":
    main()
