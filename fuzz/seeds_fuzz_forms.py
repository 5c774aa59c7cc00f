#!/usr/bin/env python3
"""Seed corpus for fuzz_forms: small corpus PDFs with form fields or widgets, plus hand-written
forms (inherited attributes, native format scripts, button actions, /Kids and /Parent cycles,
adopted widgets, tab orders).

Usage: python3 seeds_fuzz_forms.py CORPUS_DIR OUT_DIR
"""
import os
import sys

from seeds_fuzz_open import pdfs

MAX_SIZE = 72 * 1024  # bytes per corpus seed (the smallest signed form is 68 KB)
MAX_CORPUS_SEEDS = 20


def pdf(objects):
    """A whole file from (number, body) pairs, with a classic cross-reference table."""
    out = b"%PDF-1.7\n"
    offsets = {}
    for num, body in objects:
        offsets[num] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (num, body.encode("latin-1"))
    size = max(offsets) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return out


def form(fields, annots, more, tabs=""):
    return pdf([(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /DA (/Helv 0 Tf 0 g) >> >>" % fields),
                (2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
                (3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] %s >>" % (annots, tabs))]
               + more)


def js(code):
    return "<< /S /JavaScript /JS (%s) >>" % code.replace("(", "\\(").replace(")", "\\)")


HAND_WRITTEN = [
    form("10 0 R", "11 0 R 12 0 R",
         [(10, "<< /T (a) /FT /Tx /Ff 4096 /MaxLen 10 /Q 1.0 /Kids [11 0 R 12 0 R] >>"),
          (11, "<< /T (b) /Parent 10 0 R /Rect [100 700 200 720] /MaxLen -1 /AA << /F %s /K %s /V %s >> >>"
           % (js('AFNumber_Format(2, 0, 2, 0, "$", true);'), js("AFNumber_Keystroke(2);"),
              js("AFRange_Validate(true, 0, true, 100);"))),
          (12, "<< /T (c) /Parent 10 0 R /Rect [100 650 200 670] /V (3/7/21) /AA << /F %s /C %s >> >>"
           % (js('AFDate_FormatEx("mm/dd/yyyy");'), js('AFSimple_Calculate("SUM", "a.b");')))],
         "/Tabs /R"),
    form("10 0 R", "13 0 R 14 0 R",
         [(10, "<< /T (group) /Kids [11 0 R 10 0 R] >>"),
          (11, "<< /T (radio) /FT /Btn /Ff 49152 /V /1 /Opt [(Yes) (No)] /Kids [13 0 R 14 0 R] >>"),
          (13, "<< /Subtype /Widget /Parent 11 0 R /Rect [0 0 10 10] /AS /0 /MK << /R 90 >> /AP << /N << /0 15 0 R /Off 15 0 R >> >> >>"),
          (14, "<< /Subtype /Widget /Parent 11 0 R /Rect [20 0 30 10] /AS /Off /AP << /N << /Off 15 0 R /1 15 0 R >> >> >>"),
          (15, "<< /Length 0 >>\nstream\n\nendstream")], "/Tabs /C"),
    form("10 0 R", "10 0 R 11 0 R",
         [(10, "<< /T (push) /FT /Btn /Ff 65536 /Rect [0 0 10 10] /A %s >>"
           % js('this.resetForm(["a", "b"]); app.alert("\\u00e9\\uD83D\\uDE00");')),
          (11, "<< /Subtype /Widget /T (adopted) /FT /Ch /Ff 131072 /Parent 12 0 R /Rect [0 0 1 1] /Opt [(x) [(e) (d)] [(only)] 5] >>"),
          (12, "<< /T (top) /Parent 11 0 R >>")]),
    form("10 0 R", "10 0 R",
         [(10, "<< /T (hide) /FT /Btn /Ff 65536 /Rect [0 0 1 1] /A << /S /Hide /T [10 0 R] /H false /Next << /S /SetOCGState /State [/ON 10 0 R] >> >> >>")]),
]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    corpus, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    chosen = []
    for path in pdfs(corpus):
        if os.path.getsize(path) > MAX_SIZE:
            continue
        with open(path, "rb") as f:
            data = f.read()
        if b"/AcroForm" in data or b"/Widget" in data:
            chosen.append(data)
    seeds = HAND_WRITTEN + chosen[:MAX_CORPUS_SEEDS]
    for i, data in enumerate(seeds):
        with open(os.path.join(out, "seed%02d.pdf" % i), "wb") as dst:
            dst.write(data)


if __name__ == "__main__":
    main()
