"""The accessibility checker in the real program under a private Xvfb: the rail and the empty
tab before a check, the options dialog's counts, a check of an untagged reportlab file with its
notice, counts, red category and findings, the row menu, the report written through the scripted
file dialog and read by xmllint, and Set Alternate Text on the tagged report; screenshots of each
in both themes are kept in FOLVEX_SHOTS when that names a folder."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, png_rgba, start_with_scripted_dialogs, theme_shots,
                            wait_for_one, wait_for_widget, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "xmllint", "tidy"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "a11y",
                      "tests", "tagged_report.py")
UNTAGGED = """import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
for i in range(25):
    c.drawString(72, 720, 'Page %d of the plan' % (i + 1))
    c.linkURL('https://example.com/', (72, 700, 200, 715))
    c.showPage()
c.save()
"""
RED = (0xD7, 0x37, 0x3F)


class Accessibility(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-a11y-")

    def state(self):
        return self.c.call("ui.state")

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.state()["documents"]),
                   waiting_for="the document to open")

    def labels(self):
        return [w.get("label", "") for w in self.c.widgets(limit=100000)]

    def test_check_report_menu_and_findings(self):
        source = os.path.join(self.folder, "Plan.PDF.pdf")
        subprocess.run(["/usr/bin/python3", "-c", UNTAGGED, source], check=True)
        self.open(source)
        self.assertFalse(self.c.find("Accessibility Checker"))
        self.c.call("ui.set", {"key": "panel", "value": "accessibility"})
        wait_for_widget(self.c, "This document hasn't been checked yet.")
        theme_shots(self.c, SHOTS, "a11y-empty")

        self.c.call("ui.command", {"id": "a11y.check"})
        wait_until(lambda: self.state()["dialog"] == "AccessibilityOptions",
                   waiting_for="the options dialog")
        wait_for_widget(self.c, "Checking Options (31 of 32 in all categories)")
        theme_shots(self.c, SHOTS, "a11y-options")
        self.c.click_widget("Select All", "Button")
        wait_for_widget(self.c, "Checking Options (32 of 32 in all categories)")
        self.c.click_widget("Start Checking", "Button")
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")
        wait_for_widget(self.c, "Bookmarks - Failed", "Button")
        failed = [label for label in self.labels() if label.endswith(" - Failed")]
        n = len(failed)
        self.assertGreater(n, 1)
        self.assertEqual(self.state()["notice"],
                         f"The checker found {n} problems which may prevent the document from "
                         "being fully accessible.")
        wait_for_widget(self.c, f"{n} issues")
        self.assertTrue(self.c.find("Accessibility Checker"))

        # The failing category's header is drawn in the fixed red.
        header = next(w for w in self.c.widgets(limit=100000)
                      if w.get("label", "").startswith("Document ("))
        _, png = self.c.screenshot()
        width, _, rows = png_rgba(png)
        x0, y0, x1, y1 = [int(v) for v in header["rect"]]
        reds = sum(1 for y in range(y0, y1) for x in range(x0, x1)
                   if all(abs(a - b) <= 24 for a, b in zip(rows[y][4 * x:4 * x + 3], RED)))
        self.assertGreater(reds, 5, header)
        theme_shots(self.c, SHOTS, "a11y-results")

        self.c.click_widget("Bookmarks - Failed", "Button")
        wait_for_widget(self.c, "25 pages and no bookmarks")
        theme_shots(self.c, SHOTS, "a11y-findings")

        # The row menu: Fix is not offered on Bookmarks; Explain shows the help text.
        row = wait_for_one(self.c, "Bookmarks - Failed", "Button")
        x0, y0, x1, y1 = row["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": "secondary"})
        fix = wait_for_one(self.c, "Fix", "MenuItem")
        self.assertFalse(fix["enabled"])
        theme_shots(self.c, SHOTS, "a11y-menu")
        self.c.click_widget("Explain", "MenuItem")
        wait_until(lambda: not self.c.find("Fix", "MenuItem"), waiting_for="the menu to close")
        wait_until(lambda: any("bookmark" in label.lower() and len(label) > 60
                               for label in self.labels()), waiting_for="the explanation")
        theme_shots(self.c, SHOTS, "a11y-explained")

        # The report goes into the folder the dialog answers, named without both endings.
        out = os.path.join(self.folder, "out")
        os.mkdir(out)
        answer_next_dialog(self.script, [out])
        self.c.click_widget("Report", "Button")
        page = os.path.join(out, "Plan Accessibility Report.html")
        wait_until(lambda: os.path.exists(page), waiting_for="the report")
        lint = subprocess.run(["xmllint", "--html", "--noout", page], capture_output=True,
                              text=True)
        self.assertEqual((lint.returncode, lint.stderr), (0, ""))
        tidy = subprocess.run(["tidy", "-q", "-e", page], capture_output=True, text=True)
        self.assertLess(tidy.returncode, 2, tidy.stderr)  # 2: errors; 1: warnings only
        with open(page, encoding="utf-8") as f:
            self.assertTrue(re.search(r"\d{4}-\d\d-\d\d", f.read()))
        with open(self.log, encoding="utf-8") as f:
            self.assertEqual(len(f.read().splitlines()), 1)

    def test_alternate_text_dialog(self):
        source = os.path.join(self.folder, "report.pdf")
        subprocess.run(["/usr/bin/python3", WRITER, source], check=True)
        self.open(source)
        self.c.call("ui.command", {"id": "a11y.alt_text"})
        wait_until(lambda: self.state()["dialog"] == "AltText", waiting_for="the dialog")
        wait_for_widget(self.c, "Figure 1 of 3 on page 1")
        self.assertFalse(self.c.widget("Previous figure", "Button")["enabled"])
        self.assertTrue(self.c.widget("Next figure", "Button")["enabled"])
        frames_drawn(self.c, 3)
        theme_shots(self.c, SHOTS, "a11y-alt-text")
        self.c.click_widget("Cancel", "Button")
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")
        self.assertFalse(any(d["dirty"] for d in self.state()["documents"]))


if __name__ == "__main__":
    unittest.main()
