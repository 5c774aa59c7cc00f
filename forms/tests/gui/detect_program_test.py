"""Detecting form fields in the real program under a private Xvfb: a flat form drawn by
ghostscript gets its fields from form.detect in one undo step, shown with their frames on the
page, and edit.undo takes them away; a page of words only detects nothing and leaves nothing to
undo; a reportlab form's tall box under its caption is detected. Screenshots of both themes go
to FOLVEX_SHOTS when that names a folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import ProgramDisplay, frames_drawn, keep_screenshot, wait_until  # noqa: E402

DISPLAY = ProgramDisplay()
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# The flat form of the engine's detection tests.
FLAT_FORM = os.path.join(HERE, "..", "..", "..", "engine", "tests", "flat_form.ps")
# The flat forms the engine's detection tests draw with reportlab.
REPORTLAB_FLAT_FORM = os.path.join(HERE, "..", "..", "..", "engine", "tests",
                                   "reportlab_flat_form.py")
WORDS_ONLY = b"""%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 14 scalefont setfont
72 700 moveto (A letter with words and no form) show
showpage
"""


def ghostscript_pdf(folder, name, program):
    """The PDF ghostscript draws from the PostScript text, or from the file of that name."""
    if isinstance(program, str):
        with open(program, "rb") as f:
            program = f.read()
    source = os.path.join(folder, name + ".ps")
    with open(source, "wb") as f:
        f.write(program)
    out = os.path.join(folder, name + ".pdf")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + out, source], check=True)
    return out


class DetectFields(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-detect-")
        self.addCleanup(shutil.rmtree, self.folder)

    def shot(self, c, name):
        frames_drawn(c)
        keep_screenshot(c, SHOTS, name)

    def open(self, c, path):
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("path") == path
                   or any(d["path"] == path and d["active"]
                          for d in c.call("ui.state")["documents"]),
                   waiting_for=f"{path} open in front")

    def notice(self, c):
        return c.call("ui.state").get("notice")

    def undo_enabled(self, c):
        return next(e["enabled"] for e in c.call("ui.commands")["commands"]
                    if e["id"] == "edit.undo")

    def test_detect_adds_the_fields_in_one_step_and_undo_removes_them(self):
        form = ghostscript_pdf(self.folder, "flat", FLAT_FORM)
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, form)
            for theme in ("light", "dark"):
                c.call("ui.set", {"key": "theme", "value": theme})
                wait_until(lambda: c.call("ui.state")["theme"] == theme.capitalize(),
                           waiting_for=f"the {theme} theme")
                self.shot(c, f"detect-before-{theme}.png")
                self.assertEqual(c.call("ui.command", {"id": "form.detect"}),
                                 {"ran": "form.detect"})
                wait_until(lambda: self.notice(c) == "Detected 7 form fields",
                           waiting_for="the detection toast")
                self.assertTrue(self.undo_enabled(c))
                self.shot(c, f"detect-fields-{theme}.png")
                self.assertEqual(c.call("ui.command", {"id": "edit.undo"}), {"ran": "edit.undo"})
                wait_until(lambda: self.notice(c) == "Undid Detect form fields",
                           waiting_for="the undo toast")
                # One step: after it there is nothing left to undo.
                wait_until(lambda: not self.undo_enabled(c), waiting_for="nothing to undo")
                self.shot(c, f"detect-undone-{theme}.png")

    def test_a_tall_box_under_its_caption_is_detected(self):
        form = os.path.join(self.folder, "tall.pdf")
        subprocess.run(["/usr/bin/python3", REPORTLAB_FLAT_FORM, form, "tall"], check=True)
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, form)
            self.assertEqual(c.call("ui.command", {"id": "form.detect"}),
                             {"ran": "form.detect"})
            # The rule beside "Name:" and the 80-point box under "Address:"; the frame with no
            # caption is left alone.
            wait_until(lambda: self.notice(c) == "Detected 2 form fields",
                       waiting_for="the detection toast")
            for theme in ("light", "dark"):
                c.call("ui.set", {"key": "theme", "value": theme})
                wait_until(lambda: c.call("ui.state")["theme"] == theme.capitalize(),
                           waiting_for=f"the {theme} theme")
                self.shot(c, f"detect-tall-box-{theme}.png")

    def test_a_page_without_shapes_detects_nothing(self):
        letter = ghostscript_pdf(self.folder, "letter", WORDS_ONLY)
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, letter)
            self.assertEqual(c.call("ui.command", {"id": "form.detect"}), {"ran": "form.detect"})
            wait_until(lambda: self.notice(c) == "No form fields were detected",
                       waiting_for="the nothing-found toast")
            self.assertFalse(self.undo_enabled(c))
            self.assertEqual([d["dirty"] for d in c.call("ui.state")["documents"]], [False])


if __name__ == "__main__":
    unittest.main()
