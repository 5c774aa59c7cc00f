"""The document dialogs of the hub in the real program under a private Xvfb: Document Properties
with its five tabs, Set Page Boxes, Split, Number pages, Replace, Extract and Rotate. Every file
is a copy, every change is saved through the scripted file dialog and read back with pdfinfo,
qpdf or mutool. Screenshots of each tab and dialog in the light and the dark theme go to
FOLVEX_SHOTS when that names a folder."""
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, choose,  # noqa: E402
                            click_and_type, frames_drawn, mutool_page, pdfinfo_pages, retype, saved_as,
                            start_with_scripted_dialogs, theme_shots, wait_for_one, wait_until,
                            write_objects, write_pdf)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
ENCRYPTED = "enc-R3,V2,U=view,O=master.pdf"
DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "mutool"),
                         corpus=("qpdf/" + ENCRYPTED, "qpdf/bad-xref.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
COLOURS = [(1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (0, 1, 1), (1, 0, 1), (0.5, 0, 0),
           (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0)]


def centre_colour(pnm):
    """The RGB of the middle pixel of a binary PPM."""
    fields = pnm.split(maxsplit=4)
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    at = ((height // 2) * width + width // 2) * 3
    return tuple(pixels[at:at + 3])


def run(*argv):
    return subprocess.run(argv, capture_output=True, text=True, check=False).stdout


class DocumentDialogs(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-doc-dialogs-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def ten(self, name, colours=COLOURS):
        path = self.path(name)
        write_pdf(path, [(300, 400, rgb) for rgb in colours])
        return path

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        self.opened(path)

    def opened(self, path):
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.c.call("ui.state")["documents"]),
                   waiting_for="the document to open")

    def save_as(self, name):
        return saved_as(self, name)

    def shots(self, name):
        """Screenshots in the light and the dark theme; the light theme is back afterwards."""
        theme_shots(self.c, SHOTS, name)

    def click(self, label, role="Button"):
        self.c.click_widget(label, role)
        frames_drawn(self.c)

    def choose(self, row, entry):
        choose(self.c, row, entry)

    def field(self, label):
        return wait_for_one(self.c, label, "TextInput")

    def retype(self, label, text):
        return retype(self.c, label, text)

    def renumber(self, label, text):
        """Types a number into a number field: its text is never empty, so the typing replaces
        the selected number and Enter ends it."""
        before = self.field(label)["value"]
        self.c.call("ui.focus", {"id": self.field(label)["id"]})
        wait_until(lambda: self.field(label).get("focused"), waiting_for=f"{label} focused")
        self.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        self.c.call("ui.type", {"text": text})
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: self.field(label)["value"] != before, waiting_for=f"{label} changed")
        frames_drawn(self.c)
        return self.field(label)["value"]

    def shown(self, label):
        return bool(self.c.find(label, "Label"))

    def dialog(self):
        return self.c.call("ui.state")["dialog"]

    def test_properties_tabs_become_one_step(self):
        doc = self.ten("ten.pdf")
        self.open(doc)
        self.c.call("ui.command", {"id": "file.properties"})
        self.field("Title")
        self.assertTrue(self.c.find("Close", "Button"))
        self.shots("properties-description")
        self.retype("Title", "Q3 report")
        wait_until(lambda: self.c.find("OK", "Button") and self.c.find("Cancel", "Button")
                   and not self.c.find("Close", "Button"), waiting_for="OK and Cancel")
        self.retype("Author", "Ada")
        self.click("Initial View", "Tab")
        self.choose("Page layout", "Two-Up (Facing)")
        self.choose("Magnification", "Fit Width")
        self.renumber("Open to page", "2")
        self.shots("properties-initial-view")
        self.click("Advanced", "Tab")
        self.click("Right Edge", "CheckBox")
        self.retype("Language", " de-CH ")
        self.shots("properties-advanced")
        self.click("Security", "Tab")
        self.shots("properties-security")
        self.click("Fonts", "Tab")
        self.assertTrue(self.shown("No fonts are referenced by the pages."))
        self.shots("properties-fonts")
        self.click("OK")
        wait_until(lambda: self.dialog() is None, waiting_for="the dialog to close")
        saved = self.save_as("props.pdf")
        info = run("pdfinfo", saved)
        self.assertRegex(info, r"Title:\s+Q3 report")
        self.assertRegex(info, r"Author:\s+Ada")
        catalog = json.loads(run("qpdf", "--json=2", "--json-key=qpdf", saved))
        objects = catalog["qpdf"][1]
        root = next(v["value"] for v in objects.values()
                    if isinstance(v, dict) and isinstance(v.get("value"), dict)
                    and v["value"].get("/Type") == "/Catalog")
        self.assertEqual(root["/PageLayout"], "/TwoPageLeft")
        self.assertIn("/OpenAction", root)
        self.assertEqual(root["/Lang"], "u:de-CH")
        prefs = root["/ViewerPreferences"]
        if isinstance(prefs, str):
            prefs = objects["obj:" + prefs]["value"]
        self.assertEqual(prefs["/Direction"], "/R2L")
        # One undo step takes every change back.
        self.c.call("ui.command", {"id": "edit.undo"})
        undone = self.save_as("undone.pdf")
        self.assertNotIn("Q3 report", run("pdfinfo", undone))
        self.assertNotIn("/TwoPageLeft", run("qpdf", "--json=2", "--json-key=qpdf", undone))
        # Protect from the Security tab of a plain file opens in the same frame.
        self.c.call("ui.command", {"id": "protect.properties"})
        self.click("Protect using password\u2026")
        wait_until(lambda: "Protect" in (self.dialog() or ""), waiting_for="Protect")

    def test_security_of_an_encrypted_file(self):
        for password, rows_allowed in (("view", False), ("master", True)):
            copy = self.path(f"enc-{password}.pdf")
            shutil.copyfile(DISPLAY.corpus("qpdf", ENCRYPTED), copy)
            self.c.call("ui.open", {"path": copy})
            field = lambda: wait_for_one(self.c, "Password", "PasswordInput")  # noqa: E731
            wait_until(lambda: field().get("focused"), waiting_for="the password field focused")
            self.c.call("ui.type", {"text": password})
            self.c.call("ui.key", {"key": "Enter"})
            self.opened(copy)
            self.c.call("ui.command", {"id": "protect.properties"})
            wait_for_one(self.c, "Opened with", "Label")
            if password == "view":
                self.assertTrue(self.shown("User password"))
                self.shots("properties-security-user")
                self.click("Description", "Tab")
                self.assertFalse(self.c.find("Title", "TextInput"), "read-only description")
                self.c.call("ui.key", {"key": "Escape"})
                continue
            self.assertTrue(self.shown("Owner password (no restrictions apply)"))
            self.assertFalse(self.shown("Not allowed"))
            self.shots("properties-security-owner")
            self.click("Remove security")
            wait_until(lambda: self.dialog() is None, waiting_for="the dialog to close")
            saved = self.save_as("plain.pdf")
            self.assertIn("File is not encrypted", run("qpdf", "--show-encryption", saved))

    def test_advanced_facts_and_repairs(self):
        copy = self.path("bad-xref.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "bad-xref.pdf"), copy)
        self.open(copy)
        self.c.call("ui.command", {"id": "file.properties"})
        self.click("Advanced", "Tab")
        info = run("pdfinfo", copy)
        version = re.search(r"PDF version:\s+(\S+)", info).group(1)
        self.assertTrue(self.shown(version))
        size = os.stat(copy).st_size
        self.assertTrue(any(f"({size} bytes)" in (w.get("label") or "")
                            for w in self.c.widgets(limit=100000)), size)
        width, height = (float(v) for v in re.search(r"Page size:\s+([\d.]+) x ([\d.]+)",
                                                      info).groups())
        self.assertTrue(self.shown(f"{width / 72:.2f} \u00d7 {height / 72:.2f} in"))
        self.assertFalse(self.shown("None"), "the file was repaired")
        self.click("Repair log")
        self.shots("properties-advanced-repairs")
        self.c.call("ui.key", {"key": "Escape"})

    def test_an_earlier_revision_opens_in_a_tab(self):
        doc = self.ten("revisions.pdf")
        self.open(doc)
        for _ in range(2):
            size = os.stat(doc).st_size
            self.c.call("ui.command", {"id": "page.rotate"})
            self.c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: os.stat(doc).st_size > size and not any(
                d["dirty"] for d in self.c.call("ui.state")["documents"]),
                waiting_for="an incremental save")
        self.c.call("ui.command", {"id": "file.properties"})
        self.click("Advanced", "Tab")
        wait_for_one(self.c, "3", "Label")
        self.assertTrue(self.c.find("View revision 2", "Button"))
        self.shots("properties-revisions")
        self.click("View revision 1")
        wait_until(lambda: len(self.c.call("ui.state")["documents"]) == 2,
                   waiting_for="the revision's tab")
        self.assertIsNone(self.dialog())

    def test_page_boxes(self):
        path = self.path("crop.pdf")
        pages = [b"<< /Type /Catalog /Pages 2 0 R >>",
                 b"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"]
        pages += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                  b"/CropBox [36 36 576 756] >>"] * 3
        write_objects(path, pages)
        self.open(path)
        self.c.call("ui.set", {"key": "page", "value": "3"})
        self.c.call("ui.command", {"id": "page.boxes"})
        for side in ("Top", "Bottom", "Left", "Right"):
            self.assertEqual(self.field(side)["value"], "0.500 in")
        self.shots("page-boxes")
        self.renumber("Top", "1")
        self.click("Current page (3)", "CheckBox")
        self.click("OK")
        saved = self.save_as("cropped.pdf")
        boxes = run("pdfinfo", "-box", "-f", "1", "-l", "3", saved)
        crops = re.findall(r"Page\s+(\d) CropBox:\s+([\d. ]+)", boxes)
        self.assertEqual([(p, " ".join(b.split())) for p, b in crops],
                         [("1", "36.00 36.00 576.00 756.00"), ("2", "36.00 36.00 576.00 756.00"),
                          ("3", "36.00 36.00 576.00 720.00")])

    def test_number_boxes_take_a_single_click_and_refuse_what_they_cannot_use(self):
        """Typed as a person types: a single pointer click in the middle of the box, Ctrl+A, the
        number, Tab. The number typed is the one the dialog uses; one it can't use is shown
        refused under its box and holds the dialog's button back."""
        doc = self.ten("ten.pdf")
        self.open(doc)
        self.c.call("ui.command", {"id": "page.split"})
        for typed, reason, files in (("0", "Enter a whole number from 1 to 10", None),
                                     ("11", "Enter a whole number from 1 to 10", None),
                                     ("5", None, "Creates 2 files from 10 pages.")):
            self.assertEqual(click_and_type(self.c, "Pages per file", typed), typed)
            if reason:
                wait_for_one(self.c, reason, "Label")
                self.assertFalse(wait_for_one(self.c, "Split", "Button")["enabled"], typed)
            else:
                wait_for_one(self.c, files, "Label")
                self.assertFalse(self.c.find("Enter a whole number", "Label"))
        out = self.path("halves")
        os.mkdir(out)
        answer_next_dialog(self.script, [out])
        self.click("Split")
        names = ["ten (pages 1-5).pdf", "ten (pages 6-10).pdf"]
        wait_until(lambda: sorted(os.listdir(out)) == sorted(names), waiting_for="two parts")
        self.assertEqual([pdfinfo_pages(os.path.join(out, n)) for n in names], [5, 5])
        # Replace: a backwards range of the original is refused, never turned into one page.
        seven = self.ten("seven.pdf", COLOURS[:7])
        answer_next_dialog(self.script, [seven])
        self.c.call("ui.command", {"id": "page.replace"})
        self.assertEqual(click_and_type(self.c, "First page to replace", "3"), "3")
        self.assertEqual(click_and_type(self.c, "Last page to replace", "1"), "1")
        wait_for_one(self.c, "Page 3 comes after page 1", "Label")
        self.assertFalse(wait_for_one(self.c, "OK", "Button")["enabled"])
        self.shots("replace-pages-refused")
        self.click("Cancel")
        wait_until(lambda: self.dialog() is None, waiting_for="the dialog to close")
        # Set Page Boxes: the margin typed (an inch off the top) is the one written.
        self.c.call("ui.command", {"id": "page.boxes"})
        self.assertEqual(click_and_type(self.c, "Top", "99999"), "99999")
        wait_for_one(self.c, "Enter a number from 0 to 10000", "Label")
        self.assertFalse(wait_for_one(self.c, "OK", "Button")["enabled"])
        self.shots("page-boxes-refused")
        self.assertEqual(click_and_type(self.c, "Top", "1"), "1.000 in")
        self.click("All", "CheckBox")
        self.click("OK")
        saved = self.save_as("cropped.pdf")
        boxes = run("pdfinfo", "-box", "-f", "1", "-l", "1", saved)
        crop = re.search(r"Page\s+1 CropBox:\s+([\d. ]+)", boxes).group(1)
        self.assertEqual(" ".join(crop.split()), "0.00 0.00 300.00 328.00")

    def test_split_by_size(self):
        # Ten pages of about 20,000 bytes each: a part of at most 0.05 MB holds two of them.
        path = self.path("heavy.pdf")
        pages = [b"<< /Type /Catalog /Pages 2 0 R >>",
                 b"<< /Type /Pages /Kids [%s] /Count 10 >>" % b" ".join(
                     b"%d 0 R" % (3 + 2 * i) for i in range(10))]
        for i in range(10):
            content = b"0 0 1 rg 0 0 300 400 re f\n" + b"% " + b"x" * 20000 + b"\n"
            pages.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents %d 0 R >>"
                         % (4 + 2 * i))
            pages.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        write_objects(path, pages)
        self.open(path)
        self.c.call("ui.command", {"id": "page.split"})
        self.click("File size", "CheckBox")
        self.renumber("At most", "0.05")
        wait_for_one(self.c, "Each file holds as many of the 10 pages as fit.", "Label")
        out = self.path("sized")
        os.mkdir(out)
        answer_next_dialog(self.script, [out])
        self.click("Split")
        wait_until(lambda: "Wrote" in (self.c.call("ui.state")["notice"] or ""),
                   waiting_for="the parts written")
        parts = [os.path.join(out, n) for n in sorted(os.listdir(out))]
        self.assertEqual(sum(pdfinfo_pages(p) for p in parts), 10)
        for part in parts:
            self.assertLessEqual(os.stat(part).st_size, 52428, part)

    def test_split_number_replace_extract_rotate(self):
        doc = self.ten("ten.pdf")
        self.open(doc)
        # Split three pages a file into a chosen folder.
        self.c.call("ui.command", {"id": "page.split"})
        self.renumber("Pages per file", "3")
        wait_for_one(self.c, "Creates 4 files from 10 pages.", "Label")
        self.shots("split")
        out = self.path("parts")
        os.mkdir(out)
        answer_next_dialog(self.script, [out])
        self.click("Split")
        names = ["ten (pages 1-3).pdf", "ten (pages 4-6).pdf", "ten (pages 7-9).pdf",
                 "ten (page 10).pdf"]
        wait_until(lambda: sorted(os.listdir(out)) == sorted(names), waiting_for="the parts")
        self.assertEqual([pdfinfo_pages(os.path.join(out, n)) for n in names], [3, 3, 3, 1])
        # Number pages 3 to 10 with a prefix.
        self.c.call("ui.set", {"key": "select", "value": "3,10"})
        self.c.call("ui.set", {"key": "organize", "value": "true"})
        self.c.call("ui.command", {"id": "page.number"})
        self.retype("Prefix", "A-")
        wait_for_one(self.c, "Labels: A-1, A-2 \u2026 A-8. Later pages keep their labels.",
                     "Label")
        self.shots("number-pages")
        self.click("OK")
        # Replace pages 3-5 with a 7-page file.
        seven = self.ten("seven.pdf", COLOURS[::-1][:7])
        self.c.call("ui.set", {"key": "select", "value": "3,4,5"})
        answer_next_dialog(self.script, [seven])
        self.c.call("ui.command", {"id": "page.replace"})
        wait_for_one(self.c, "First replacement page", "TextInput")
        self.shots("replace-pages")
        self.click("OK")
        # Extract with three pages selected; Rotate the odd pages of 2 to 4 back.
        self.c.call("ui.set", {"key": "select", "value": "2,5,9"})
        self.c.call("ui.command", {"id": "page.extract"})
        wait_for_one(self.c, "3 pages selected.", "Label")
        self.shots("extract")
        self.click("Extract pages as separate files", "CheckBox")
        pieces = self.path("pieces")
        os.mkdir(pieces)
        answer_next_dialog(self.script, [pieces])
        self.click("Extract")
        wait_until(lambda: len(os.listdir(pieces)) == 3, waiting_for="three extracted files")
        self.assertEqual(sorted(pdfinfo_pages(os.path.join(pieces, n))
                                for n in os.listdir(pieces)), [1, 1, 1])
        self.c.call("ui.set", {"key": "organize", "value": "false"})
        self.c.call("ui.command", {"id": "page.rotate_dialog"})
        self.choose("Direction:", "Counterclockwise 90 degrees")
        self.click("From", "CheckBox")
        self.renumber("From page", "2")
        self.renumber("To page", "4")
        self.choose("Rotate:", "Odd Pages Only")
        self.shots("rotate-pages")
        self.click("OK")
        saved = self.save_as("done.pdf")
        labels = json.loads(run("qpdf", "--json=2", "--json-key=pagelabels", saved))["pagelabels"]
        self.assertEqual([(e["index"], e["label"].get("/P")) for e in labels],
                         [(0, None), (2, "u:A-")][: len(labels)])
        rotations = run("pdfinfo", "-f", "1", "-l", "10", saved)
        self.assertEqual(re.findall(r"Page\s+(\d+) rot:\s+(\d+)", rotations)[:5],
                         [("1", "0"), ("2", "0"), ("3", "270"), ("4", "0"), ("5", "0")])
        # Pages 3-5 now show the source's first three pages (page 3 turned, so by its colour).
        for page, source_page in ((3, 1), (4, 2), (5, 3)):
            self.assertEqual(centre_colour(mutool_page(saved, page)),
                             centre_colour(mutool_page(seven, source_page)), page)


if __name__ == "__main__":
    unittest.main()
