"""The redaction dialogs in the real program under a private Xvfb, file dialogs answered by a
script: Find text and redact on a three-page text file made by reportlab (a word on pages 1 and
3, then e-mail addresses by pattern, then a word list imported through "Import list…"), Apply
redactions and the saved file read back with qpdf, pdftotext and mutool; the Redact pane's list
of marks and the Comments panel's cards for them; pages 2 to 3 marked whole; Remove hidden information and Sanitize document on a file with a title, an attachment and
three bookmarks, checked with pdfinfo, pdfdetach and qpdf --json. Screenshots of each dialog in
both themes go to FOLVEX_SHOTS."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, RpcError, answer_next_dialog, choose,  # noqa: E402
                            click_and_type, frames_drawn, retype, start_with_scripted_dialogs, theme_shots,
                            wait_for_one, wait_until)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext", "mutool", "pdfinfo", "pdfdetach"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down

TEXT_PAGES = """import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
c.setTitle("Quarterly Plans")
for i, line in enumerate(["Alpha Zebra one", "Beta ann@example.com two", "Gamma Zebra three"]):
    c.setFont("Helvetica", 24)
    c.drawString(72, 700, line)
    c.bookmarkPage("p%d" % i)
    c.addOutlineEntry("Chapter %d" % (i + 1), "p%d" % i, level=0)
    c.showPage()
c.save()
"""


# "Test 1" … "Test 19" around a circle, each word on its own turned baseline.
CIRCLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "redact_ui",
                      "circle_words.py")


def mutool_lines(path):
    out = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", path],
                         capture_output=True, text=True, check=True).stdout
    return [line.strip(" \t\r\f") for line in out.splitlines() if line.strip(" \t\r\f")]


def text_of(path, page=None):
    pages = ["-f", str(page), "-l", str(page)] if page else []
    return subprocess.run(["pdftotext", *pages, path, "-"], capture_output=True, text=True,
                          check=True).stdout


class Redaction(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-redaction-")
        plain = self.path("plain.pdf")
        subprocess.run(["/usr/bin/python3", "-c", TEXT_PAGES, plain], check=True)
        note = self.path("note.txt")
        with open(note, "w") as f:
            f.write("attached\n")
        self.file = self.path("three.pdf")
        subprocess.run(["qpdf", plain, "--add-attachment", note, "--", self.file], check=True)
        self.c.call("ui.open", {"path": self.file})
        wait_until(lambda: (self.state()["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def command(self, name, dialog=None):
        self.c.call("ui.command", {"id": name})
        if dialog:
            wait_until(lambda: self.state()["dialog"] == dialog, 30, f"the {dialog} dialog")
            frames_drawn(self.c, 2)

    def click(self, label, role="Button"):
        wait_for_one(self.c, label, role, clickable=True)
        self.c.click_widget(label, role)

    def said(self, text):
        wait_until(lambda: self.state()["notice"] == text, 30, repr(text))

    def labels(self):
        return [w["label"] for w in self.c.widgets() if w["role"] == "Label"]

    def shown(self, text):
        wait_until(lambda: text in self.labels(), 30, repr(text))

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in self.state()["documents"]), 60, "the save")
        check = subprocess.run(["qpdf", "--check", self.file], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def apply_marks(self, n):
        self.command("redact.apply", "RedactApply")
        theme_shots(self.c, SHOTS, "redact-apply")
        self.click("Apply")
        marks = "1 redaction mark" if n == 1 else f"{n} redaction marks"
        self.said(f"Applied {marks}. Save to remove the content from the file.")
        self.save()

    def test_find_and_redact_then_apply(self):
        with self.assertRaises(RpcError) as refused:
            self.c.call("ui.command", {"id": "redact.apply"})
        self.assertIn("redact.apply is disabled right now", str(refused.exception))
        self.command("redact.search", "RedactSearch")
        retype(self.c, "Text to find", "zebra")
        self.click("Mark all")
        self.shown("2 match(es) marked for redaction.")
        self.assertEqual(self.state()["dialog"], "RedactSearch", "the dialog stays open")
        theme_shots(self.c, SHOTS, "redact-search")
        self.click("Patterns", "CheckBox")
        choose(self.c, "Patterns", "Email Addresses")
        self.click("Mark all")
        self.shown("1 match(es) marked for redaction.")
        # A word list from a file fills the list and chooses the list.
        words = self.path("words.txt")
        with open(words, "w") as f:
            f.write("Gamma\nGamma\nnothing\n")
        answer_next_dialog(self.script, [words])
        self.click("Multiple words or phrases", "CheckBox")
        self.click("Import list\u2026")
        self.shown("2 word(s) or phrase(s)")
        self.assertEqual(wait_for_one(self.c, "One word or phrase per line", "TextInput")["value"],
                         "Gamma\nnothing")
        theme_shots(self.c, SHOTS, "redact-search-list")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.c.call("ui.command", {"id": "edit.undo"})  # the e-mail marks: one step
        self.apply_marks(2)
        text = text_of(self.file)
        self.assertNotIn("Zebra", text)
        self.assertIn("Alpha", text)
        self.assertIn("ann@example.com", text, "the e-mail marks were undone")
        qdf = self.path("qdf.pdf")
        subprocess.run(["qpdf", "--qdf", "--object-streams=disable", self.file, qdf], check=True)
        with open(qdf, "rb") as f:
            self.assertNotIn(b"Zebra", f.read())

    def test_overlay_code_is_drawn_where_the_word_was(self):
        self.command("redact.properties", "RedactProps")
        self.click("Use overlay text", "CheckBox")
        self.click("Redaction code:", "CheckBox")
        self.click("(b)(6)", "CheckBox")
        theme_shots(self.c, SHOTS, "redact-properties")
        self.click("OK")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.command("redact.search", "RedactSearch")
        retype(self.c, "Text to find", "zebra")
        self.click("Mark all")
        self.shown("2 match(es) marked for redaction.")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.apply_marks(2)
        drawn = subprocess.run(["mutool", "draw", "-F", "txt", self.file, "1"],
                               capture_output=True, text=True).stdout
        self.assertIn("(b)(6)", drawn)
        self.assertNotIn("Zebra", drawn)

    def test_the_redact_pane_lists_each_mark_with_its_page_and_text(self):
        self.c.call("ui.set", {"key": "tool", "value": "redact"})
        wait_until(lambda: self.state()["left_panel"] == 'Tool("redact")', 30, "the Redact pane")
        self.command("redact.search", "RedactSearch")
        retype(self.c, "Text to find", "zebra")
        self.click("Mark all")
        self.shown("2 match(es) marked for redaction.")
        # The same word again marks nothing new.
        self.click("Mark all")
        self.shown("2 match(es) already marked.")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.command("redact.pages", "RedactPages")
        self.click("Pages from", "CheckBox")
        self.type_page("From page", 2)
        self.type_page("To page", 2)
        self.click("OK")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.shown("3 marks")
        rows = ["Page 1: Zebra", "Page 2: Area", "Page 3: Zebra"]
        wait_until(lambda: [t for t in self.labels() if t.startswith("Page ")] == rows, 30,
                   "the marks listed in page order")
        theme_shots(self.c, SHOTS, "redact-pane")
        # The Comments panel's cards say what each mark covers, not just "Redact".
        for _ in range(3):
            if self.state()["right_panel"] == "Comments":
                break
            if self.c.find("Comments", "Button"):
                self.c.call("ui.click", {"id": self.c.find("Comments", "Button")[0]["id"]})
            frames_drawn(self.c, 3)
        wait_until(lambda: self.state()["right_panel"] == "Comments", 30, "the Comments tab")
        wait_until(lambda: self.labels().count("Zebra") == 2 and "Area" in self.labels(), 30,
                   "the cards' texts")
        theme_shots(self.c, SHOTS, "redact-comments")
        self.apply_marks(3)
        self.assertNotIn("Zebra", text_of(self.file))
        wait_until(lambda: not [t for t in self.labels() if t.startswith("Page ")], 30,
                   "the list emptied once applied")

    def test_a_word_around_a_circle_goes_without_its_neighbours(self):
        circle = self.path("circle.pdf")
        subprocess.run(["/usr/bin/python3", CIRCLE, circle], check=True)
        before = mutool_lines(circle)
        self.assertEqual(len(before), 19)
        self.c.call("ui.open", {"path": circle})
        wait_until(lambda: any(d["path"] == circle and d["active"]
                               for d in self.state()["documents"]), 60, "the circle in front")
        self.file = circle
        self.command("redact.search", "RedactSearch")
        retype(self.c, "Text to find", "Test 3")
        self.click("Mark all")
        self.shown("1 match(es) marked for redaction.")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        theme_shots(self.c, SHOTS, "redact-circle")
        self.apply_marks(1)
        theme_shots(self.c, SHOTS, "redact-circle-applied")
        self.assertEqual(mutool_lines(circle), [line for line in before if line != "Test 3"])
        letters = lambda path: len("".join(text_of(path).split()))  # noqa: E731
        self.assertEqual(letters(circle), 100, "pdftotext reads the other 18 words' letters")

    def type_page(self, label, page):
        """Types a page number into a range field, as a person does: focused, all of it
        replaced, Enter."""
        field = lambda: wait_for_one(self.c, label, "TextInput")  # noqa: E731
        self.c.call("ui.focus", {"id": field()["id"]})
        wait_until(lambda: field().get("focused"), 30, f"{label} focused")
        self.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        self.c.call("ui.type", {"text": str(page)})
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: field()["value"] == str(page), 30, f"{label} {page}")

    def test_page_range_is_marked_whole(self):
        self.command("redact.pages", "RedactPages")
        self.click("Pages from", "CheckBox")
        # Typed by pointer: a click in the middle of the box, Ctrl+A, the number, Tab. A range
        # the document can't give is refused under the row, as typed, and OK waits.
        for first, last, reason in (("9", "2", "There is no page 9 (1\u20133)"),
                                    ("3", "2", "Page 3 comes after page 2"),
                                    ("2", "3", None)):
            self.assertEqual(click_and_type(self.c, "From page", first), first)
            self.assertEqual(click_and_type(self.c, "To page", last), last)
            ok = wait_for_one(self.c, "OK", "Button")
            if reason:
                self.shown(reason)
                self.assertFalse(ok["enabled"], (first, last))
                if first == "9":
                    theme_shots(self.c, SHOTS, "redact-pages-refused")
            else:
                wait_until(lambda: wait_for_one(self.c, "OK", "Button")["enabled"], 30, "OK")
                self.assertFalse([t for t in self.labels() if t.startswith("There is no page")])
        theme_shots(self.c, SHOTS, "redact-pages")
        self.click("OK")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.apply_marks(2)
        self.assertIn("Alpha", text_of(self.file, 1))
        for page in (2, 3):
            self.assertEqual(text_of(self.file, page).strip("\f\n "), "", page)

    def test_remove_hidden_then_sanitize(self):
        self.command("protect.remove_hidden", "RemoveHidden")
        self.shown("None found")
        theme_shots(self.c, SHOTS, "remove-hidden")
        self.click("Bookmarks", "CheckBox")
        self.click("Remove")
        wait_until(lambda: (self.state()["notice"] or "").startswith("Removed "), 30, "removal")
        self.assertRegex(self.state()["notice"],
                         r"^Removed \d+ [a-z ,]+(, \d+ [a-z ,]+)*\. Save to remove them from the file\.$")
        self.save()
        info = subprocess.run(["pdfinfo", self.file], capture_output=True, text=True).stdout
        self.assertNotIn("Quarterly Plans", info)
        listing = subprocess.run(["pdfdetach", "-list", self.file], capture_output=True,
                                 text=True).stdout
        self.assertIn("0 embedded files", listing)
        json2 = subprocess.run(["qpdf", "--json=2", self.file], capture_output=True,
                               text=True).stdout
        self.assertIn("/Outlines", json2)
        self.command("redact.sanitize", "Sanitize")
        theme_shots(self.c, SHOTS, "sanitize")
        self.click("Sanitize")
        self.said("Document sanitized. Save to finish: saving rewrites the whole file.")
        self.save()
        json2 = subprocess.run(["qpdf", "--json=2", self.file], capture_output=True,
                               text=True).stdout
        self.assertNotIn("/Outlines", json2)


if __name__ == "__main__":
    unittest.main()
