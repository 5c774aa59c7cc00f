"""A dynamic XFA form's click scripts in the real program under a private Xvfb: a FormCalc
button adds a row and fills it (the saved copy read back by pdftotext and qpdf, the new row seen
on the screen in both themes, the click undone as one "Run form script" step), and a JavaScript
button's message box becomes the toast."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot, png_rgba,  # noqa: E402
                            theme_shots, wait_until, write_xfa_pdf)
from xfa_layout_program_test import laid_out_notice  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
ADDED = "Second item"
SAID = "Thanks, the row is added"
ROW = 20  # every piece is 20 points high, stacked from the content area's top at (36, 36)


def piece_top(index):
    """The top (page points, y down) of the index-th piece of the laid-out form."""
    return 36 + index * ROW


def form_text():
    """A name, a JavaScript button that says something, rows of items and a FormCalc button
    that adds a row and fills its item, stacked top to bottom."""
    caption = "<caption><value><text>{}</text></value></caption>"
    return (
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
        "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"700\"/>"
        "</pageArea></pageSet>"
        "<field name=\"who\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
        "<ui><textEdit/></ui></field>"
        f"<field name=\"say\" w=\"80\" h=\"20\"><ui><button/></ui>{caption.format('Say')}"
        "<event activity=\"click\"><script contentType=\"application/x-javascript\">"
        f"xfa.host.messageBox(\"{SAID}\");</script></event></field>"
        "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\"/>"
        "<field name=\"item\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
        "<ui><textEdit/></ui></field></subform>"
        f"<field name=\"add\" w=\"80\" h=\"20\"><ui><button/></ui>{caption.format('Add')}"
        "<event activity=\"click\"><script contentType=\"application/x-formcalc\">"
        f"form1._row.addInstance(1).item = \"{ADDED}\"</script></event></field>"
        "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
        "<xfa:data><form1><who>Ada</who><row><item>First item</item></row></form1></xfa:data>"
        "</xfa:datasets></xdp:xdp>")


def fixture(path):
    spec = {"xfa": "stream", "packets": [{"name": None, "text": form_text()}],
            "needs_rendering": {"catalog": True}}
    write_xfa_pdf(spec, path)


def item_fields(path):
    """The saved copy's item fields as qpdf reads them: (value, widget /Rect) by name."""
    r = subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True)
    if r.returncode not in (0, 3):
        return {}
    read = json.loads(r.stdout)
    objects = read["qpdf"][1]

    def rect(field):
        widget = objects.get("obj:" + field.get("annotation", {}).get("object", ""), {})
        return widget.get("value", {}).get("/Rect")
    return {f["fullname"]: (f.get("value"), rect(f)) for f in read["acroform"]["fields"]
            if f["fullname"].startswith("item")}


class XfaScripts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-xfa-scripts-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        # The program opens and saves a copy; the fixture stays as written.
        original = os.path.join(self.folder, "form.pdf")
        fixture(original)
        self.path = os.path.join(self.folder, "copy.pdf")
        shutil.copyfile(original, self.path)
        s = DISPLAY.start()
        self.c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)
        self.c.call("ui.open", {"path": self.path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        self.assertEqual(laid_out_notice(self.c), (1, 4))
        frames_drawn(self.c, 3)

    def notice(self, text):
        return wait_until(lambda: (self.c.call("ui.state").get("notice") or "") == text,
                          waiting_for=lambda: f"the notice {text!r} (now "
                                              f"{self.c.call('ui.state').get('notice')!r})")

    def page(self):
        """The page's screen rectangle and its scale, once the page is on the screen."""
        wait_until(lambda: (self.c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, y1 = self.c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        return (x0, y0, x1, y1), (x1 - x0) / 612

    def at(self, x, y):
        (x0, y0, _, _), scale = self.page()
        return round(x0 + x * scale), round(y0 + y * scale)

    def click_piece(self, index, x=40):
        sx, sy = self.at(36 + x, piece_top(index) + ROW / 2)
        self.c.call("ui.click", {"x": sx, "y": sy})
        frames_drawn(self.c, 3)

    def row_pixels(self, index):
        """The screen's pixels over the index-th piece's first 300 points, as RGBA bytes."""
        (x0, _, _, _), scale = self.page()
        _, png = self.c.screenshot()
        width, height, rows = png_rgba(png)
        # The same number of rows for every piece, so that two pieces compare by their looks.
        _, top = self.at(36, piece_top(index))
        bottom = top + int(ROW * scale)
        left, right = round(x0 + 36 * scale), round(x0 + 336 * scale)
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)
        return b"".join(rows[y][left * 4:right * 4] for y in range(top, bottom))

    def test_a_formcalc_button_adds_a_filled_row_as_one_undoable_step(self):
        # Pieces: who 0, say 1, row 2, add 3; the click puts the new row at 3, the button at 4.
        before = self.row_pixels(3)
        self.click_piece(3)
        # The added row is laid out and drawn where the button was.
        wait_until(lambda: self.row_pixels(3) != before, 60, "the added row on the screen")
        wait_until(lambda: self.row_pixels(4) != self.row_pixels(5), 60,
                   "the button moved below the added row")
        theme_shots(self.c, SHOTS, "xfa-row-added")

        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: any(v == f"u:{ADDED}" for v, _ in item_fields(self.path).values()), 60,
                   lambda: f"the saved row (now {item_fields(self.path)!r})")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        items = item_fields(self.path)
        self.assertEqual(sorted(v for v, _ in items.values()), ["u:First item", f"u:{ADDED}"])
        (_, first), = [(v, rect) for v, rect in items.values() if v == "u:First item"]
        (_, added), = [(v, rect) for v, rect in items.values() if v == f"u:{ADDED}"]
        # The new row's widget is its own, one row below the first (PDF y goes up).
        self.assertIsNotNone(added)
        self.assertAlmostEqual(first[1] - added[1], ROW, delta=0.5)
        self.assertAlmostEqual(added[2] - added[0], 300, delta=0.5)
        text = subprocess.run(["pdftotext", "-layout", self.path, "-"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn(ADDED, text)
        self.assertLess(text.index("First item"), text.index(ADDED))

        self.c.call("ui.command", {"id": "edit.undo"})
        self.notice("Undid Run form script")
        frames_drawn(self.c, 3)
        keep_screenshot(self.c, SHOTS, "xfa-row-undone.png")
        wait_until(lambda: self.row_pixels(4) == self.row_pixels(5), 60,
                   "the button back in its place")

    def test_a_javascript_message_box_becomes_the_toast(self):
        self.click_piece(1)
        self.notice(SAID)


if __name__ == "__main__":
    unittest.main()
