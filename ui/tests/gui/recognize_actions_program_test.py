"""Text recognition and the Action Wizard in the real program under a private Xvfb, file dialogs
scripted. A three-page scan (pictures of a few large words, made by reportlab and pdftoppm) is
recognised from the Recognize Text dialog: the notice counts the pages, the saved file's words are
found by pdftotext and its pages draw the same pixels in mutool; undo and a save leave no text.
In the wizard an action "Stamp and number" is made (the clash message on the way), run over two
corpus files into the folder of one, checked with cmp, pdftotext and qpdf, and stored in the
settings document after quitting. Screenshots of both dialogs in both themes go to
FOLVEX_SHOTS."""
import filecmp
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, choose,  # noqa: E402
                            click_and_type, frames_drawn, retype,
                            start_with_scripted_dialogs, stored_settings, theme_shots,
                            wait_for_one, wait_until)
from panel_steps import open_document  # noqa: E402

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext", "pdftoppm", "mutool", "compare", "cmp"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down

PAGES = [["Harvest", "bread", "river"], ["Winter", "maps", "roads"], ["Quiet", "fields", "hills"]]

SCAN_SCRIPT = """
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.utils import ImageReader
kind, out = sys.argv[1], sys.argv[2]
pages = [line.split() for line in sys.argv[3].split("|")]
c = canvas.Canvas(out, pagesize=(300, 200))
for n, words in enumerate(pages):
    if kind == "text":
        c.setFont("Helvetica-Bold", 30)
        for i, w in enumerate(words):
            c.drawString(30, 150 - i * 45, w)
    else:
        c.drawImage(ImageReader(words[0]), 0, 0, width=300, height=200)
    c.showPage()
c.save()
"""


def run(*argv):
    return subprocess.run(argv, check=True, capture_output=True, text=True).stdout


def words_of(path):
    return run("pdftotext", path, "-").split()


def packed_text(path, page):
    return "".join(run("pdftotext", "-f", str(page), "-l", str(page), path, "-").split())


class RecognizeAndActions(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-recognize-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def click(self, label, role="Button"):
        wait_for_one(self.c, label, role, clickable=True)
        self.c.click_widget(label, role)

    def scan(self):
        """The three pictures as pages of a scan, and the words they show."""
        source, scan = self.path("source.pdf"), self.path("scan.pdf")
        script = self.path("make.py")
        with open(script, "w") as f:
            f.write(SCAN_SCRIPT)
        run("/usr/bin/python3", script, "text", source, "|".join(" ".join(p) for p in PAGES))
        run("pdftoppm", "-r", "200", "-gray", "-png", source, self.path("page"))
        pngs = sorted(p for p in os.listdir(self.folder) if re.fullmatch(r"page-\d+\.png", p))
        self.assertEqual(len(pngs), 3, pngs)
        run("/usr/bin/python3", script, "image", scan, "|".join(self.path(p) for p in pngs))
        return scan

    def same_pixels(self, a, b):
        for page in (1, 2, 3):
            pa, pb = self.path(f"a{page}.png"), self.path(f"b{page}.png")
            run("mutool", "draw", "-r", "36", "-o", pa, a, str(page))
            run("mutool", "draw", "-r", "36", "-o", pb, b, str(page))
            diff = subprocess.run(["compare", "-metric", "AE", pa, pb, "null:"], capture_output=True,
                                  text=True)
            self.assertEqual(diff.stderr.split()[0], "0", f"page {page}: {diff.stderr}")

    def test_a_scan_is_recognised_saved_and_undone(self):
        scan = self.scan()
        original = self.path("original.pdf")
        shutil.copy(scan, original)
        open_document(self.c, scan)
        self.c.call("ui.command", {"id": "ocr.recognize"})
        wait_until(lambda: self.state()["dialog"] == "RecognizeText", 30, "the dialog")
        wait_for_one(self.c, "Recognize text", "Button", clickable=True)
        theme_shots(self.c, SHOTS, "recognize-text")
        seen = set()

        def ended():
            notice = self.state()["notice"] or ""
            seen.add(notice)
            return notice.startswith("Recognized ")
        self.click("Recognize text")
        wait_until(ended, 120, "the recognition's end")
        progress = {n for n in seen if n.startswith("Recognizing text… page ")}
        self.assertTrue(progress, seen)
        self.assertTrue(progress <= {f"Recognizing text… page {d} of 3" for d in (1, 2, 3)}, seen)
        notice = self.state()["notice"]
        m = re.fullmatch(r"Recognized (\d+) words on 3 pages", notice)
        self.assertTrue(m, notice)
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not [d for d in self.state()["documents"] if d["active"]][0]["dirty"],
                   60, "the save")
        found = words_of(scan)
        self.assertEqual(int(m.group(1)), len(found))
        source = [w for p in PAGES for w in p]
        matched = sum(1 for w in source if w in found)
        self.assertGreaterEqual(matched * 100, len(source) * 98, (source, found))
        self.same_pixels(original, scan)
        run("qpdf", "--check", scan)
        # One undo takes the whole layer away.
        self.c.call("ui.command", {"id": "edit.undo"})
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: words_of(scan) == [], 60, "the text gone from the saved file")

    def test_a_range_typed_by_pointer_is_the_range_recognised(self):
        """From and To typed as a person does (a single click in the middle of the box, Ctrl+A,
        the number, Tab) are the pages recognised; a range the document can't give is refused
        where it is typed and recognises nothing, never every page."""
        scan = self.scan()
        open_document(self.c, scan)
        self.c.call("ui.command", {"id": "ocr.recognize"})
        wait_until(lambda: self.state()["dialog"] == "RecognizeText", 30, "the dialog")
        self.click("From", "CheckBox")
        for first, last, reason in (("3", "1", "Page 3 comes after page 1"),
                                    ("5", "1", "There is no page 5 (1\u20133)"),
                                    ("2", "3", None)):
            self.assertEqual(click_and_type(self.c, "From page", first), first)
            self.assertEqual(click_and_type(self.c, "To page", last), last)
            if reason:
                wait_for_one(self.c, reason, "Label")
                self.assertFalse(wait_for_one(self.c, "Recognize text", "Button")["enabled"])
                # A pointer click on the held-back button starts nothing.
                x0, y0, x1, y1 = wait_for_one(self.c, "Recognize text", "Button")["rect"]
                self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
                frames_drawn(self.c, 3)
                self.assertEqual(self.state()["dialog"], "RecognizeText")
                self.assertFalse((self.state()["notice"] or "").startswith("Recogni"))
                if first == "3":
                    theme_shots(self.c, SHOTS, "recognize-text-refused")
        self.click("Recognize text")
        wait_until(lambda: (self.state()["notice"] or "").startswith("Recognized "), 120,
                   "the recognition's end")
        self.assertRegex(self.state()["notice"], r"^Recognized \d+ words on 2 pages")
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not [d for d in self.state()["documents"] if d["active"]][0]["dirty"],
                   60, "the save")
        self.assertEqual(packed_text(scan, 1), "")
        for page in (2, 3):
            self.assertTrue(packed_text(scan, page), page)

    def test_an_action_is_made_run_over_files_and_stored(self):
        os.makedirs(self.path("a"))
        os.makedirs(self.path("b"))
        x, y = self.path("a/x.pdf"), self.path("b/y.pdf")
        shutil.copy(DISPLAY.corpus("qpdf", "minimal-1.pdf"), x)
        shutil.copy(DISPLAY.corpus("qpdf", "hybrid-xref.pdf"), y)
        self.c.call("ui.command", {"id": "actions.wizard"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        wait_for_one(self.c, "Prepare for Distribution", "Button")
        theme_shots(self.c, SHOTS, "action-wizard")
        self.click("New Action…")
        wait_for_one(self.c, "Action name:", "TextInput")
        # A built-in's name with a blank after it clashes.
        retype(self.c, "Action name:", "Add Page Numbers ")
        wait_until(lambda: self.c.find("An action with this name already exists."), 30,
                   "the clash message")
        self.assertFalse(wait_for_one(self.c, "Save", "Button")["enabled"])
        retype(self.c, "Action name:", "Stamp and number")
        for kind, field, text in (("Add watermark", "1. Add watermark", "DRAFT"),
                                  ("Add footer", "2. Add footer", "Page <<1>> of <<n>>")):
            choose(self.c, "Step to add", kind)
            self.click("Add Step")
            retype(self.c, field, text)
        theme_shots(self.c, SHOTS, "action-editor")
        self.click("Save")
        wait_for_one(self.c, "Stamp and number", "Button")
        frames_drawn(self.c, 3)
        answer_next_dialog(self.script, [x, y])
        answer_next_dialog(self.script, [self.path("a")])
        self.click("Start")
        wait_until(lambda: self.state()["notice"] == "Stamp and number: 2 files done", 120,
                   "the report")
        with open(DISPLAY.corpus("qpdf", "minimal-1.pdf"), "rb") as f, open(x, "rb") as g:
            self.assertEqual(f.read(), g.read())
        for out, pages in ((self.path("a/x (2).pdf"), 1), (self.path("a/y.pdf"), 30)):
            run("qpdf", "--check", out)
            text = packed_text(out, pages)
            self.assertIn("DRAFT", text)
            self.assertIn(f"Page{pages}of{pages}", text)
        self.assertTrue(filecmp.cmp(y, DISPLAY.corpus("qpdf", "hybrid-xref.pdf"), shallow=False))
        self.assertEqual(self.c.call("ui.quit", {})["quitting"], True)
        self.assertEqual(self.session.wait(), 0)
        self.assertEqual(stored_settings(self.session.home)["actions"],
                         [{"description": "", "name": "Stamp and number",
                           "steps": [["add_watermark", "DRAFT"],
                                     ["add_footer", "Page <<1>> of <<n>>"]]}])


if __name__ == "__main__":
    unittest.main()
