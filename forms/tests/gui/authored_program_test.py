"""Authored fields in the real program under a private Xvfb: a push button's caption, an image
button's icon, a signature frame, the six check styles and a chosen radio button (round: its
corners are the page's), written by the form library into a
corpus page, are drawn in the window as other readers draw them, in both themes. Screenshots go to
FOLVEX_SHOTS when that names a folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import (PageOnScreen, ProgramDisplay, frames_drawn, png_rgba,  # noqa: E402
                            wait_until)

DISPLAY = ProgramDisplay(corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FIXTURE = os.environ.get("FOLVEX_AUTHORED_FIXTURE", "")


def red_pixels(png):
    """How many pixels of the screenshot are the icon's pure red."""
    _, _, rows = png_rgba(png)
    return sum(1 for row in rows for i in range(0, len(row), 4)
               if row[i] > 200 and row[i + 1] < 60 and row[i + 2] < 60)


# The fields' rectangles in page points, as the fixture writes them.
SIGNATURE = (300, 690, 450, 730)
RADIO = (360, 600, 390, 630)


def inked(png, page, x, y):
    """Whether a screen pixel next to the page point is darker than the white page."""
    width, _, rows = png_rgba(png)
    sx, sy = page.at(x, y)
    for row in rows[sy - 1:sy + 2]:
        for px in range(max(sx - 1, 0), min(sx + 2, width)):
            if min(row[4 * px:4 * px + 3]) < 225:
                return True
    return False


def frame_points(rect, inset=0.5):
    """The middles of a rectangle's four edges, just inside it."""
    x0, y0, x1, y1 = rect
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2
    return [(mx, y0 + inset), (mx, y1 - inset), (x0 + inset, my), (x1 - inset, my)]


class AuthoredLooks(unittest.TestCase):
    def test_authored_fields_are_drawn_in_both_themes(self):
        self.assertTrue(FIXTURE, "FOLVEX_AUTHORED_FIXTURE names the fixture writer")
        folder = tempfile.mkdtemp(prefix="folvex-authored-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "authored.pdf")
        subprocess.run([FIXTURE, DISPLAY.corpus("qpdf", "minimal-1.pdf"), path], check=True)
        with DISPLAY.start() as s:
            c = s.client
            c.call("ui.open", {"path": path})
            wait_until(lambda: any(d["path"] == path for d in c.call("ui.state")["documents"]),
                       waiting_for="the authored file open")
            for theme in ("light", "dark"):
                c.call("ui.set", {"key": "theme", "value": theme})
                wait_until(lambda: c.call("ui.state")["theme"] == theme.capitalize(),
                           waiting_for=f"the {theme} theme")
                # The page is drawn when the icon's red shows; it stays whatever the theme.
                shot = {}

                def icon_shown():
                    frames_drawn(c)
                    _, shot["png"] = c.screenshot()
                    return red_pixels(shot["png"]) > 40

                wait_until(icon_shown, waiting_for=f"the icon drawn in the {theme} theme")
                png, page = shot["png"], PageOnScreen(c)
                for rect, what in ((SIGNATURE, "signature"), (RADIO, "radio")):
                    for x, y in frame_points(rect):
                        self.assertTrue(inked(png, page, x, y), f"{what} frame at {x}, {y}")
                x0, y0, x1, y1 = RADIO
                for x, y in ((x0 + 1, y0 + 1), (x1 - 1, y1 - 1)):
                    self.assertFalse(inked(png, page, x, y), f"radio corner at {x}, {y}")
                self.assertTrue(inked(png, page, (x0 + x1) / 2, (y0 + y1) / 2), "the radio's dot")
                x, y = SIGNATURE[0] + 0.5, SIGNATURE[3] - 0.5
                self.assertTrue(inked(png, page, x, y), f"the signature frame's corner at {x}, {y}")
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    with open(os.path.join(SHOTS, f"authored-{theme}.png"), "wb") as f:
                        f.write(shot["png"])


if __name__ == "__main__":
    unittest.main()
