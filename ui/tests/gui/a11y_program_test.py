"""The accessibility checker in the real program under a private Xvfb: the rail and the empty
tab before a check, the options dialog's counts, a check of an untagged reportlab file with its
notice, counts, red category and findings, the row menu, the report written through the scripted
file dialog and read by xmllint, Fix and Skip Rule chosen from the row menu, the undescribed
figure's page as qpdf reads it, and Set Alternate Text on the tagged report with its preview
against mutool's drawing of the same region (also rotated by qpdf); screenshots of each in both
themes are kept in FOLVEX_SHOTS when that names a folder."""
import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, mean_difference, png_rgba, pnm_rgb, retype,
                            start_with_scripted_dialogs, theme_shots, wait_for_one,
                            wait_for_widget, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "xmllint", "tidy", "mutool", "pdfinfo"))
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
TITLED = """import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.setTitle('Site plan')
for i in range(4):
    c.drawString(72, 720, 'Page %d of the plan' % (i + 1))
    if i != 2:
        c.linkURL('https://example.com/', (72, 700, 200, 715))
    c.showPage()
c.save()
"""
RED = (0xD7, 0x37, 0x3F)
# The tagged report's first figure: its picture is painted by `100 0 0 50 72 560 cm` on a
# 612 x 792 page, so it covers x 72 to 172 and y 560 to 610 in the page's own space.
FIGURE = (72, 560, 172, 610)


def qpdf_objects(path):
    """The file's pages (their object references, in order) and its objects by reference, as
    qpdf --json=2 reads them."""
    doc = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True,
                                    check=True).stdout)
    objects = {k[4:]: v.get("value") for k, v in doc["qpdf"][1].items() if k.startswith("obj:")}
    return [p["object"] for p in doc["pages"]], objects


def shown_region(rotated):
    """FIGURE on the shown page from its top-left corner (x, y, width, height in points): as
    drawn, or turned a quarter clockwise, where the page's bottom edge becomes its left one."""
    x0, y0, x1, y1 = FIGURE
    if rotated:
        return y0, x0, y1 - y0, x1 - x0
    return x0, 792 - y1, x1 - x0, y1 - y0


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

    def start_checking(self, all_rules=False):
        """Opens the options from the command, ticks every rule when asked (the one rule left
        out by default is a Document one), starts the check and waits for its notice."""
        self.c.call("ui.command", {"id": "a11y.check"})
        wait_until(lambda: self.state()["dialog"] == "AccessibilityOptions",
                   waiting_for="the options dialog")
        if all_rules:
            self.c.click_widget("Select All", "Button")
            wait_for_widget(self.c, "Checking Options (32 of 32 in all categories)")
        self.c.click_widget("Start Checking", "Button")
        wait_until(lambda: self.state()["dialog"] is None and (self.state()["notice"] or "")
                   .startswith("The checker found"), waiting_for="the check's notice")

    def choose_from_row_menu(self, row, entry):
        """Right-clicks the rule's row and chooses the entry from its menu."""
        x0, y0, x1, y1 = wait_for_one(self.c, row, "Button")["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": "secondary"})
        item = wait_for_one(self.c, entry, "MenuItem")
        self.assertTrue(item["enabled"], entry)
        self.c.click_widget(entry, "MenuItem")
        wait_until(lambda: not self.c.find(entry, "MenuItem"), waiting_for="the menu to close")

    def undo_step(self, label):
        """The last edit is the one undo step `label`: undone, then redone."""
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == f"Undid {label}", waiting_for="the undo")
        self.c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.state()["notice"] == f"Redid {label}", waiting_for="the redo")

    def issues(self):
        return next(label for label in self.labels()
                    if label.endswith(" issues") or label.endswith(" issue"))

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

    def test_fix_and_skip_rule_from_the_row_menu(self):
        source = os.path.join(self.folder, "Plan.pdf")
        subprocess.run(["/usr/bin/python3", "-c", TITLED, source], check=True)
        self.open(source)
        self.start_checking()
        wait_for_widget(self.c, "Title - Failed", "Button")  # a title, but not shown as one

        # Fix on the title: Properties on Description, and the rule still failed while they
        # show; Escape changes nothing, OK sets the title in one step and checks again.
        self.choose_from_row_menu("Title - Failed", "Fix")
        wait_until(lambda: self.state()["dialog"] == "Properties(Description)",
                   waiting_for="Properties on Description")
        self.assertTrue(self.c.find("Title - Failed", "Button"))
        theme_shots(self.c, SHOTS, "a11y-title-fix")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="Properties to close")
        wait_for_widget(self.c, "Title - Failed", "Button")
        self.choose_from_row_menu("Title - Failed", "Fix")
        wait_until(lambda: self.state()["dialog"] == "Properties(Description)",
                   waiting_for="Properties on Description")
        self.c.click_widget("OK", "Button")
        wait_for_widget(self.c, "Title - Passed", "Button")
        wait_until(lambda: (self.state()["notice"] or "").startswith("Title - Passed. "),
                   waiting_for="the notice of the fix")
        theme_shots(self.c, SHOTS, "a11y-title-fixed")
        self.undo_step("Change document properties")

        # Fix on the language asks for it: Properties on Advanced, nothing changed yet; Escape
        # leaves it failed, a language typed is not applied before OK, and OK applies it, checks
        # again and says so.
        self.choose_from_row_menu("Primary language - Failed", "Fix")
        wait_until(lambda: self.state()["dialog"] == "Properties(Advanced)",
                   waiting_for="Properties on Advanced")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="Properties to close")
        wait_for_widget(self.c, "Primary language - Failed", "Button")
        self.choose_from_row_menu("Primary language - Failed", "Fix")
        wait_until(lambda: self.state()["dialog"] == "Properties(Advanced)",
                   waiting_for="Properties on Advanced")
        self.assertEqual(retype(self.c, "Language", "en-US"), "en-US")
        frames_drawn(self.c, 2)
        self.assertTrue(self.c.find("Primary language - Failed", "Button"))
        theme_shots(self.c, SHOTS, "a11y-language-fix")
        self.c.click_widget("OK", "Button")
        wait_for_widget(self.c, "Primary language - Passed", "Button")
        wait_until(lambda: (self.state()["notice"] or "").startswith(
            "Primary language - Passed. "), waiting_for="the notice of the language fix")
        theme_shots(self.c, SHOTS, "a11y-language-fixed")

        # Fix on the tab order: one step, then Passed.
        wait_for_widget(self.c, "Tab order - Failed", "Button")
        self.choose_from_row_menu("Tab order - Failed", "Fix")
        wait_for_widget(self.c, "Tab order - Passed", "Button")
        self.undo_step("Set tab order")

        # Skip Rule: Skipped at once and one issue fewer; Check again keeps it skipped, Start
        # Checking evaluates it again.
        before = int(self.issues().split()[0])
        self.choose_from_row_menu("Tagged PDF - Failed", "Skip Rule")
        wait_for_widget(self.c, "Tagged PDF - Skipped", "Button")
        self.assertEqual(self.issues(), f"{before - 1} issue" + ("s" if before - 1 != 1 else ""))
        self.c.click_widget("Check again", "Button")
        wait_until(lambda: self.state()["notice"] == f"The checker found {before - 1} problems "
                   "which may prevent the document from being fully accessible.",
                   waiting_for="the second check")
        wait_for_widget(self.c, "Tagged PDF - Skipped", "Button")
        self.start_checking()
        wait_for_widget(self.c, "Tagged PDF - Failed", "Button")

        # Saved: the title shown as the window's title, and every page with annotations read in
        # structure order.
        saved = os.path.join(self.folder, "saved.pdf")
        answer_next_dialog(self.script, [saved])
        self.c.call("ui.command", {"id": "file.save_as"})
        wait_until(lambda: os.path.exists(saved) and not any(
            d["dirty"] for d in self.state()["documents"]), waiting_for="the save")
        info = subprocess.run(["pdfinfo", saved], capture_output=True, text=True, check=True)
        self.assertIn("Title:           Site plan", info.stdout)
        pages, objects = qpdf_objects(saved)
        catalog = next(v for v in objects.values()
                       if isinstance(v, dict) and v.get("/Type") == "/Catalog")
        preferences = catalog["/ViewerPreferences"]
        if isinstance(preferences, str):
            preferences = objects[preferences]
        self.assertIs(preferences.get("/DisplayDocTitle"), True)
        self.assertEqual(catalog.get("/Lang"), "u:en-US")
        with_annotations = [p for p in pages if objects[p].get("/Annots")]
        self.assertEqual(len(with_annotations), 3)
        self.assertEqual([objects[p].get("/Tabs") for p in with_annotations], ["/S"] * 3)

    def test_undescribed_figure_named_by_its_page(self):
        source = os.path.join(self.folder, "report.pdf")
        subprocess.run(["/usr/bin/python3", WRITER, source], check=True)
        pages, objects = qpdf_objects(source)
        undescribed = [pages.index(v["/Pg"]) + 1 for v in objects.values()
                       if isinstance(v, dict) and v.get("/S") == "/Figure" and "/Alt" not in v]
        self.assertEqual(len(undescribed), 1)
        self.open(source)
        self.start_checking(all_rules=True)
        self.c.click_widget("Figures alternate text - Failed", "Button")
        finding = wait_until(lambda: [label for label in self.labels()
                                      if label.startswith("Figure element on page")],
                             waiting_for="the figure's finding")
        self.assertEqual(len(finding), 1, finding)
        self.assertTrue(finding[0].startswith(f"Figure element on page {undescribed[0]}:"),
                        finding)
        self.c.click_widget(finding[0], "Button")
        wait_until(lambda: self.state()["active"]["page"] == undescribed[0],
                   waiting_for="the figure's page")

    def preview_against_mutool(self, path, rotated):
        """The dialog's preview of the first figure, as the screen shows it, next to mutool's
        drawing of the same region of the page at the same scale."""
        x, y, w, h = shown_region(rotated)
        scale = min(380 / w, 220 / h)  # the preview fills 380 x 220 pixels as far as it can
        preview = wait_for_one(self.c, "Figure preview", "Label")
        frames_drawn(self.c, 2)
        x0, y0, x1, y1 = [round(v) for v in preview["rect"]]
        self.assertLessEqual(abs((x1 - x0) - w * scale), 1.5, preview)
        self.assertLessEqual(abs((y1 - y0) - h * scale), 1.5, preview)
        width, _, rows = png_rgba(self.c.screenshot()[1])
        shot = [row[4 * x0:4 * x1] for row in rows[y0:y1]]
        page = subprocess.run(["mutool", "draw", "-q", "-c", "rgb", "-F", "pnm", "-r",
                               str(72 * scale), "-o", "-", path, "1"],
                              capture_output=True, check=True).stdout
        pw, ph, rgb = pnm_rgb(page)
        left, top = int(x * scale), int(y * scale)
        cw, ch = x1 - x0, y1 - y0
        crop = b"".join(rgb[3 * ((top + r) * pw + left):3 * ((top + r) * pw + left + cw)]
                        for r in range(ch))
        difference = mean_difference((cw, ch, shot), (cw, ch, crop))
        self.assertLess(difference, 8, (rotated, difference))
        # The figure is not one flat colour, so a region in the wrong place would differ.
        self.assertGreater(max(crop) - min(crop), 100)

    def test_alternate_text_preview_is_the_figure_as_mutool_draws_it(self):
        source = os.path.join(self.folder, "report.pdf")
        subprocess.run(["/usr/bin/python3", WRITER, source], check=True)
        rotated = os.path.join(self.folder, "turned.pdf")
        subprocess.run(["qpdf", "--rotate=+90", source, rotated], check=True)
        for path, turned in ((source, False), (rotated, True)):
            with self.subTest(rotated=turned):
                self.open(path)
                self.c.call("ui.command", {"id": "a11y.alt_text"})
                wait_for_widget(self.c, "Figure 1 of 3 on page 1")
                self.preview_against_mutool(path, turned)
                self.c.click_widget("Cancel", "Button")
                wait_until(lambda: self.state()["dialog"] is None,
                           waiting_for="the dialog to close")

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
