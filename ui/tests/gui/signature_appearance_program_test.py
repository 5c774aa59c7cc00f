"""A signed signature field whose widget brings its own appearance, given with its box's corners
in the wrong order, in the real program under a private Xvfb: the page shows that appearance as
mutool draws it (no stand-in mark of ours, nothing clipped away), and copying the page's text
gives the words pdftotext and mutool read. The window's page and mutool's drawing of it are kept
side by side (FOLVEX_SHOTS)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen, Session, Xvfb, frames_drawn, mean_difference,  # noqa: E402
                            mutool_rgb, png_rgba, theme_shots, write_objects)
from folvex_control import wait_until as until  # noqa: E402

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

APPEARANCE = b"0 0 1 RG 0.5 0.5 59 19 re S BT /F1 8 Tf 4 6 Td (My signature) Tj ET"
CONTENT = b"BT /F1 12 Tf 72 700 Td (Signed below) Tj ET"
OBJECTS = [
    b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >>"
    b" >> /Contents 4 0 R /Annots [6 0 R] >>",
    b"<< /Length %d >>\nstream\n%s\nendstream" % (len(CONTENT), CONTENT),
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 /Rect [72 600 192 640]"
    b" /P 3 0 R /V 7 0 R /AP << /N 8 0 R >> >>",
    b"<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
    b" /ByteRange [0 10 20 10] /Contents <3082> /M (D:20261201000000Z) >>",
    b"<< /Type /XObject /Subtype /Form /BBox [0 20 60 0] /Resources << /Font << /F1 5 0 R >> >>"
    b" /Length %d >>\nstream\n%s\nendstream" % (len(APPEARANCE), APPEARANCE),
]


def setUpModule():
    global XVFB
    if not os.path.exists(PROGRAM):
        raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
    for tool in ("pdftotext", "mutool", "xclip"):
        if not shutil.which(tool):
            raise RuntimeError(f"{tool} is missing: run scripts/install-deps")
    XVFB = Xvfb()


def tearDownModule():
    XVFB.stop()


def blue_pixels(rows, x0, y0, x1, y1, channels):
    """Pixels of the frame's blue inside [x0, x1) × [y0, y1) of rows of `channels` bytes each."""
    count = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            r, g, b = row[channels * x:channels * x + 3]
            count += b > 160 and r < 120 and g < 120
    return count


class SignatureAppearance(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp(prefix="folvex-sig-appearance-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.pdf = os.path.join(folder, "signed-widget.pdf")
        write_objects(self.pdf, OBJECTS)
        self.words = subprocess.run(["pdftotext", "-raw", self.pdf, "-"], capture_output=True,
                                    check=True).stdout.decode().split()
        self.assertEqual(self.words, ["Signed", "below", "My", "signature"])
        theirs = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", self.pdf],
                                capture_output=True, check=True).stdout.decode().split()
        self.assertEqual(theirs, self.words)

    def test_the_widgets_own_appearance_shows_and_reads(self):
        with Session([PROGRAM, "--control", "{control}"], xvfb=XVFB) as s:
            c = s.client
            c.call("ui.open", {"path": self.pdf})
            until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"))
            c.call("ui.set", {"key": "zoom", "value": "100"})
            frames_drawn(c, 3)
            page = PageOnScreen(c)

            # The page as drawn in the window beside mutool's drawing at the same size.
            x0, y0 = page.at(0, 792)
            x1, y1 = page.at(612, 0)
            width, height = x1 - x0, y1 - y0
            reference = mutool_rgb(self.pdf, 1, width, height)

            def page_shot():
                frames_drawn(c, 3)
                return png_rgba(c.screenshot([x0, y0, x1, y1])[1])

            # The appearance's frame fills the widget's rectangle, as mutool draws it.
            wx0, wy0 = page.at(72, 640)
            wx1, wy1 = page.at(192, 600)
            box = (wx0 - x0 - 2, wy0 - y0 - 2, wx1 - x0 + 2, wy1 - y0 + 2)
            rw, _, rgb = reference
            rows = [rgb[3 * rw * y:3 * rw * (y + 1)] for y in range(reference[1])]
            self.assertGreater(blue_pixels(rows, *box, 3), 100)

            # The page and its widget may reach the screen in separate frames on a busy machine:
            # the wait is for both, the page as mutool draws it and the frame in the widget.
            def drawn_like_mutool():
                shot = page_shot()
                return shot if mean_difference(shot, reference) < 6 and \
                    blue_pixels(shot[2], *box, 4) > 100 else None
            shot = until(drawn_like_mutool,
                         waiting_for="the page and its widget drawn as mutool draws them")

            if SHOTS:
                os.makedirs(SHOTS, exist_ok=True)
                with open(os.path.join(SHOTS, "signed-widget-mutool.ppm"), "wb") as f:
                    f.write(b"P6 %d %d 255\n" % (rw, reference[1]) + rgb)
            theme_shots(c, SHOTS, "signed-widget")

            # Copying the page's text gives the outside readers' words.
            def copied():
                c.call("ui.key", {"key": "A", "modifiers": ["command"]})
                c.call("ui.key", {"key": "C", "modifiers": ["command"]})
                r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"],
                                   capture_output=True, timeout=30,
                                   env={**os.environ, "DISPLAY": XVFB.display})
                return r.stdout if r.returncode == 0 and r.stdout else None
            text = until(copied, waiting_for="the copied text on the clipboard")
            self.assertEqual(text.decode("utf-8").split(), self.words)


if __name__ == "__main__":
    unittest.main()
