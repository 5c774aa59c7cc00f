"""A large file named on the command line, through the real program under a private Xvfb: page 1
is painted while the rest of the file's summary (its comments) is still being read, and the
comments arrive afterwards (the Comments panel is chosen for a file with comments once they are
in). The program holds the rest of the summary back until the test releases it, so the order is
the test's, not the threads'."""
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import RpcError, Session, png_rgba  # noqa: E402

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
PAGES = 6000
COMMENTS_PER_PAGE = 25  # on every page but the first: 149,975 comments


def write_big_pdf(path):
    """Page 1 is one red rectangle over most of the page; every later page carries comments."""
    objects = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    next_num = 3
    red = b"1 0 0 rg 50 50 512 692 re f"
    for p in range(PAGES):
        page, content = next_num, next_num + 1
        next_num += 2
        annots = []
        if p > 0:
            for a in range(COMMENTS_PER_PAGE):
                y = 40 + a * 28
                objects[next_num] = (b"<< /Type /Annot /Subtype /Text /Rect [40 %d 60 %d] "
                                     b"/Contents (note %d on page %d) /P %d 0 R >>"
                                     % (y, y + 20, a, p + 1, page))
                annots.append(b"%d 0 R" % next_num)
                next_num += 1
        body = red if p == 0 else b"0 0 1 rg 100 100 50 50 re f"
        objects[content] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(body), body)
        annot_entry = b" /Annots [" + b" ".join(annots) + b"]" if annots else b""
        objects[page] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R%s >>"
                         % (content, annot_entry))
        kids.append(b"%d 0 R" % page)
    objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % PAGES
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        out += b"%d 0 obj\n" % num + objects[num] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for num in range(1, size):
        out += b"%010d 00000 n \n" % offsets[num] if num in offsets else b"0000000000 65535 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


def red_share(png):
    width, height, rows = png_rgba(png)
    red = sum(1 for row in rows for x in range(width)
              if row[4 * x] > 200 and row[4 * x + 1] < 60 and row[4 * x + 2] < 60)
    return red / max(width * height, 1)


def page_one_red(c):
    """The share of page 1's red in a small region in the middle of the canvas."""
    _, png = c.screenshot([600, 380, 680, 460])
    return red_share(png)


class FirstPageBeforeTheSummary(unittest.TestCase):
    def test_page_one_is_painted_before_the_comments_are_read(self):
        if not os.path.exists(PROGRAM):
            raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
        with tempfile.TemporaryDirectory(prefix="folvex-first-page-") as folder:
            path = os.path.join(folder, "big.pdf")
            write_big_pdf(path)
            release = os.path.join(folder, "release-summary")
            with Session([PROGRAM, "--control", "{control}", path],
                         env={"FOLVEX_TEST_HOLD_SUMMARY": release}) as s:
                c = s.client
                # Opening and drawing this file takes seconds; the bound is for a loaded machine.
                deadline = time.monotonic() + 400
                state = None
                share = 0.0
                while time.monotonic() < deadline:
                    try:
                        state = c.call("ui.state")
                        if state["documents"]:
                            share = page_one_red(c)
                            if share > 0.9:
                                break
                    except RpcError:
                        pass  # the first frames build the fonts
                    time.sleep(0.05)
                self.assertTrue(state and state["documents"], "the file did not open")
                self.assertEqual(state["documents"][0]["pages"], PAGES)
                self.assertGreater(share, 0.9, "page 1 was not painted while the summary was held")
                # Held, the comments are not in: no panel has been chosen for them.
                self.assertIsNone(c.call("ui.state")["right_panel"],
                                  "the comments were in while the summary was held")
                with open(release, "w"):
                    pass
                # The rest arrives: the file's comments choose the Comments panel.
                panel = None
                while time.monotonic() < deadline:
                    panel = c.call("ui.state")["right_panel"]
                    if panel is not None:
                        break
                    time.sleep(0.2)
                self.assertEqual(panel, "Comments")
                # Page 1 is still the one painted.
                self.assertGreater(page_one_red(c), 0.9)


if __name__ == "__main__":
    unittest.main()
