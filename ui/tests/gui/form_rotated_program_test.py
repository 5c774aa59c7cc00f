"""Filling a text field on a page turned a quarter (/Rotate 90, written by qpdf) in the real
program under a private Xvfb. The field stands upright on the screen; its editor lies across it at
the field's full length, so the whole value shows while it is typed (the focused TextInput's
rectangle, ui.inspect), and the saved file holds the value (qpdf --json=2)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, keep_screenshot, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FORM_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reportlab_tab_form.py")
NAME = (72, 680, 272, 700)  # the "name" field of the form, in page space
COMMENTS = (72, 490, 272, 550)  # its multi-line "comments", at most 100 characters


def acroform(path):
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f["value"] for f in j["acroform"]["fields"]}


class FormRotated(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-form-rotated-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        plain = os.path.join(self.folder, "plain.pdf")
        subprocess.run(["/usr/bin/python3", FORM_SCRIPT, plain], check=True)
        self.path = os.path.join(self.folder, "turned.pdf")
        subprocess.run(["qpdf", plain, self.path, "--rotate=+90"], check=True)

    def start(self):
        s = DISPLAY.start()
        c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)
        c.call("ui.open", {"path": self.path})
        # At this zoom the turned page fits the view's width: it stands centred, with no sideways
        # scroll left by the zoom change to push the editor against the view's edge.
        c.call("ui.set", {"key": "zoom", "value": "75"})
        x0, y0, x1, y1 = self.settled_page(c)
        self.assertGreater(x1 - x0, y1 - y0, "the page is shown turned")
        return c

    def settled_page(self, c):
        """The first page's screen rectangle once it has stopped moving: the zoom and the panels
        that open with a form's document can still move it after it first shows."""
        last = [None]

        def settled():
            now = (((c.call("ui.state")["active"] or {}).get("pages_on_screen")
                    or [{}])[0]).get("rect")
            frames_drawn(c, 3)
            was, last[0] = last[0], now
            return now if now is not None and now == was else None

        return wait_until(settled, 60, "the page settled on the screen")

    def field_on_screen(self, c, rect):
        """The screen rectangle of a field given by its page rectangle, from where the page is."""
        x0, y0, x1, _ = self.settled_page(c)
        scale = (x1 - x0) / 792
        # Turned clockwise, page point (x, y) shows at (y, x) from the page's top-left corner.
        fx0, fy0, fx1, fy1 = rect
        return x0 + fy0 * scale, y0 + fx0 * scale, x0 + fy1 * scale, y0 + fx1 * scale, scale

    def open_editor(self, c, name, rect, text):
        """Clicks the field given by its page rectangle, types; then checks the editor against
        the field where it is on the screen once the editor is open."""
        *field, scale = self.field_on_screen(c, rect)
        self.assertGreater(field[3] - field[1], field[2] - field[0], "the field stands upright")
        c.call("ui.click", {"x": (field[0] + field[2]) / 2, "y": (field[1] + field[3]) / 2})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] == name, 30, "the focus")
        c.call("ui.type", {"text": text})
        frames_drawn(c, 3)
        editor = wait_until(lambda: next((w for w in c.find(name, "TextInput")
                                          if w.get("value") == text), None),
                            30, "the typed text in the editor")
        # The view may have scrolled the focused field into sight: compare with where it is now.
        *field, scale = self.field_on_screen(c, rect)
        ex0, ey0, ex1, ey1 = editor["rect"]
        fx0, _, fx1, _ = rect
        self.assertGreaterEqual(ex1 - ex0, (fx1 - fx0) * scale - 1, "as long as the field")
        self.assertLess(ey1 - ey0, ex1 - ex0, "lying across")
        self.assertAlmostEqual((ex0 + ex1) / 2, (field[0] + field[2]) / 2, delta=2)
        self.assertAlmostEqual((ey0 + ey1) / 2, (field[1] + field[3]) / 2, delta=2)

    def save(self, c):
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return acroform(self.path)

    def test_the_editor_lies_across_an_upright_field_at_its_full_length(self):
        c = self.start()
        self.open_editor(c, "name", NAME, "Rotated Name")
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            keep_screenshot(c, SHOTS, f"form-rotated-editor-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        c.call("ui.key", {"key": "Enter", "modifiers": []})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30, "the commit")
        frames_drawn(c, 3)
        self.assertEqual(self.save(c)["name"], "u:Rotated Name")

    def test_a_multi_line_field_is_edited_across_in_its_lines(self):
        c = self.start()
        text = "First line of the comments\nand a second one"
        self.open_editor(c, "comments", COMMENTS, text)
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            keep_screenshot(c, SHOTS, f"form-rotated-lines-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        c.call("ui.key", {"key": "Tab", "modifiers": []})  # commits; Enter is a new line here
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] != "comments", 30,
                   "the commit")
        frames_drawn(c, 3)
        self.assertEqual(self.save(c)["comments"], "u:" + text)

if __name__ == "__main__":
    unittest.main()
