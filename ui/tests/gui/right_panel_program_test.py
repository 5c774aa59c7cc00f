"""The right panel through the real program under a private Xvfb: the Bookmarks tab on a
generated file (three levels, roman page labels, four kinds of destination, titles with accented
and dotted or dotless capitals, a bookmark without destination and one past the last page)
against what mutool reads of the same file; the filter, the row menu's edits as mutool reads the
saved file, the header's counts and Close; the Search tab against pdftotext's words. Screenshots
of both tabs in both themes and at three widths are kept for a person to look at."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, write_objects  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("mutool", "pdftotext", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

PAGE_COUNT = 10
# (depth, title, destination) in document order; a destination names a zero-based page.
BOOKMARKS = [
    (0, "Introduction", ("XYZ", 0)),
    (1, "ÉTÉ", ("Fit", 1)),
    (2, "İstanbul", ("FitH", 2)),
    (2, "ılık", ("FitR", 3)),
    (1, "Without destination", None),
    (0, "Chapter two", ("XYZ", 4)),
    (1, "Weather notes", ("Fit", 5)),
    (0, "Past the end", ("XYZ", 40)),
    (0, "Appendix", ("FitH", 9)),
]
WORDS = ["alpha", "beta", "Gamma", "gamma", "gammas", "delta"]


def pdf_text(text):
    """A text string in UTF-16BE with its byte order mark, as hexadecimal."""
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode() + b">"


def page_words(i):
    """Page i's lines: page 4 (index 3) holds "gamma" three times."""
    base = [WORDS[(i + k) % len(WORDS)] for k in range(6)]
    if i == 3:
        base += ["gamma", "gamma", "Gamma gamma"]
    return [" ".join(base[k:k + 3]) for k in range(0, len(base), 3)]


def outline_file(path, bookmarks=BOOKMARKS, pages=PAGE_COUNT):
    """Pages labelled i, ii, … with lines of words, and the bookmarks as a tree."""
    objects = {}
    page_ids = [10 + 2 * i for i in range(pages)]
    for i, pid in enumerate(page_ids):
        content = b"BT /F1 14 Tf 72 720 Td\n" + b"".join(
            b"(%s) Tj 0 -24 Td\n" % line.encode() for line in page_words(i)) + b"ET"
        objects[pid] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                        b"<< /F1 3 0 R >> >> /Contents %d 0 R >>" % (pid + 1))
        objects[pid + 1] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    # The tree: parents by depth, children lists.
    first = 10 + 2 * pages
    ids = [first + k for k in range(len(bookmarks))]
    parent = []
    stack = []
    for k, (depth, _, _) in enumerate(bookmarks):
        del stack[depth:]
        parent.append(stack[-1] if stack else None)
        stack.append(k)
    children = {None: []}
    for k in range(len(bookmarks)):
        children.setdefault(parent[k], []).append(k)
    outlines_id = 4

    def ref(k):
        return b"%d 0 R" % (outlines_id if k is None else ids[k])

    for k, (depth, title, dest) in enumerate(bookmarks):
        sibs = children[parent[k]]
        at = sibs.index(k)
        d = b"<< /Title %s /Parent %s" % (pdf_text(title), ref(parent[k]))
        if at > 0:
            d += b" /Prev %s" % ref(sibs[at - 1])
        if at + 1 < len(sibs):
            d += b" /Next %s" % ref(sibs[at + 1])
        kids = children.get(k, [])
        if kids:
            d += b" /First %s /Last %s /Count %d" % (ref(kids[0]), ref(kids[-1]), len(kids))
        if dest:
            kind, page = dest
            target = b"%d 0 R" % page_ids[page] if page < pages else b"%d" % page
            view = {"XYZ": b"/XYZ 0 700 0", "Fit": b"/Fit", "FitH": b"/FitH 500",
                    "FitR": b"/FitR 50 50 300 300"}[kind]
            d += b" /Dest [%s %s]" % (target, view)
        objects[ids[k]] = d + b" >>"
    top = children[None]
    objects[outlines_id] = b"<< /Type /Outlines /First %s /Last %s /Count %d >>" % (
        ref(top[0]), ref(top[-1]), len(top))
    objects[1] = (b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageLabels << /Nums "
                  b"[0 << /S /r >>] >> >>")
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % p for p in page_ids), pages)
    top_id = max(objects)
    write_objects(path, [objects.get(n, b"null") for n in range(1, top_id + 1)])


def mutool_outline(path):
    """(depth, title, page number or None) per bookmark as mutool shows the outline."""
    out = subprocess.run(["mutool", "show", path, "outline"], capture_output=True, text=True,
                         check=True).stdout
    rows = []
    for line in out.splitlines():
        m = re.match(r'^(\t*)\S+\s+"(.*)"\t(-?\d+|#.*)', line) or re.match(r'^(\t*)\S+\s+"(.*)"', line)
        if not m:
            continue
        rows.append((len(m.group(1)), m.group(2)))
    return rows
