"""The tools pane through the real program under a private Xvfb: the catalogue on Home and on a
document (rows, "View more" / "View less", hover texts, tooltips and pills read from the
screenshot's pixels), the details with the commands their items run, a tool chosen on Home that
first asks for a file, German texts, the form preview switch, the redaction block on generated
files counted against mutool, the stamp palette's rows, colours and box widths, and closing the
pane as the settings keep it. Screenshots of the pane in both themes at three widths are kept
for a person to look at (FOLVEX_SHOTS)."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog,  # noqa: E402
                            class_session_with_dialogs, near, png_rgba, stored_settings,
                            wait_dialogs_finished, wait_for_window, write_objects)
from folvex_control import frames_drawn, wait_until as until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("mutool", "qpdf"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

FIRST_TOOLS = ["Export a PDF", "Fill & Sign", "Edit a PDF", "Create a PDF", "Combine files",
               "Organize pages", "Add comments", "Scan & OCR", "Protect a PDF", "Redact a PDF",
               "Compress a PDF", "Prepare a form", "Add a stamp", "Use a certificate"]
MORE_TOOLS = ["Use print production", "Measure objects", "Compare files", "Use guided actions",
              "Prepare for accessibility", "Apply PDF standards", "Add search index",
              "Use JavaScript", "AI assistant"]


def redact_file(path, marks):
    """One page holding `marks` Redact annotations."""
    annots = list(range(4, 4 + marks))
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>"
               % b" ".join(b"%d 0 R" % n for n in annots)]
    for k in range(marks):
        y = 700 - 40 * k
        objects.append(b"<< /Type /Annot /Subtype /Redact /Rect [72 %d 300 %d] /NM (r%d) >>"
                       % (y, y + 20, k))
    write_objects(path, objects)


def mutool_redactions(path):
    """The Redact annotations mutool finds in the file."""
    out = subprocess.run(["mutool", "show", path, "grep"], capture_output=True, text=True,
                         check=True).stdout
    return len(re.findall(r"/Subtype/Redact\b", out))


def pixel(image, x, y):
    width, height, rows = image
    r, g, b, _ = rows[y][4 * x:4 * x + 4]
    return (r, g, b)


class PaneCase(unittest.TestCase):
    """One program for the class, with scripted file dialogs; each test leaves Home showing."""

    @classmethod
    def setUpClass(cls):
        class_session_with_dialogs(cls, DISPLAY, "folvex-tool-pane-")

    def state(self):
        return self.c.call("ui.state")

    def nodes(self):
        """The pane's widgets in drawing order: from its Close button on, those within its
        right edge (the document area lies right of it)."""
        everything = self.c.widgets(limit=100000)
        close = [i for i, w in enumerate(everything)
                 if w.get("label") == "Close panel" and w["role"] == "Button"]
        if not close:
            return []
        right = everything[close[0]]["rect"][2] + 1
        first = close[0]
        # A detail's back arrow, drawn before it on the same row.
        if first and everything[first - 1]["role"] == "Button" and \
                everything[first - 1]["rect"][1] == everything[first]["rect"][1]:
            first -= 1
        return [w for w in everything[first:] if 0 < w["rect"][2] <= right]

    def buttons(self):
        return [w["label"] for w in self.nodes() if w["role"] == "Button"]

    def labels(self):
        return [w["label"] for w in self.nodes() if w["role"] == "Label"]

    def node(self, label, role="Button"):
        return until(lambda: [w for w in self.nodes() if w.get("label") == label
                              and w["role"] == role], waiting_for=f"{label} in the pane")[0]

    def click(self, label, role="Button"):
        # In the first frame of a window its items are not laid out and take no click yet.
        widget = until(lambda: [w for w in self.nodes() if w.get("label") == label
                                and w["role"] == role and w.get("clickable")
                                and w.get("enabled", True)],
                       waiting_for=f"{label} in the pane, taking clicks")[0]
        self.c.call("ui.click", {"id": widget["id"]})

    def home(self):
        # ui.state answers from the state at once, the widgets from the last frame drawn: each
        # change is followed by the frames that draw it before the pane is read.
        self.c.call("ui.set", {"key": "home", "value": ""})
        self.c.call("ui.set", {"key": "quick", "value": "select"})
        if self.state()["left_panel"] is None:
            self.c.call("ui.set", {"key": "left", "value": "open"})
        frames_drawn(self.c)
        until(lambda: self.nodes())
        if self.state()["left_panel"] != "AllTools":
            self.back()
        if "View less" in self.buttons():
            self.click("View less")
            until(lambda: "View more" in self.buttons())

    def back(self):
        self.click("Back to all tools")
        until(lambda: self.state()["left_panel"] == "AllTools"
              and self.nodes()[0]["label"] == "Close panel", waiting_for="the catalogue")

    def open_copy(self, name, writer=None):
        path = os.path.join(self.folder, name)
        if writer:
            writer(path)
        else:
            shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), path)
        self.c.call("ui.open", {"path": path})
        until(lambda: any(d["path"] == path and d["active"] for d in self.state()["documents"]),
              waiting_for=f"{path} in front")
        return path

    def detail(self, tool_label):
        self.click(tool_label)
        until(lambda: self.state()["left_panel"] != "AllTools" and self.nodes()
              and self.nodes()[0]["label"] != "Close panel", waiting_for=f"the {tool_label} detail")

    def region(self, widget):
        """The widget's rectangle as a screenshot of its own: (width, height, rows)."""
        r = widget["rect"]
        _, png = self.c.screenshot([r[0], r[1], r[2], r[3]])
        return png_rgba(png)

    def save(self, name):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        _, png = self.c.screenshot()
        with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
            f.write(png)


class Catalogue(PaneCase):
    def test_fourteen_rows_then_twenty_three_on_home_and_on_a_document(self):
        # Tall enough for all 23 rows and "View less": rows out of view are not drawn.
        self.c.call("ui.resize", {"width": 1440, "height": 1100})
        self.addCleanup(self.c.call, "ui.resize", {"width": 1440, "height": 920})
        wait_for_window(self.c, 1440, 1100)
        for where in ("home", "document"):
            with self.subTest(where=where):
                self.home()
                if where == "document":
                    self.open_copy("catalogue.pdf")
                want = ["Close panel"] + FIRST_TOOLS + ["View more"]
                until(lambda: self.buttons() == want, waiting_for=f"{want}, have {self.buttons()}")
                self.click("View more")
                want = ["Close panel"] + FIRST_TOOLS + MORE_TOOLS + ["View less"]
                until(lambda: self.buttons() == want, waiting_for=f"{want}, have {self.buttons()}")
                self.click("View less")
                until(lambda: self.buttons()[-1] == "View more")

    def test_hover_texts_tooltips_and_the_optional_pill(self):
        self.c.call("ui.resize", {"width": 1440, "height": 1100})
        self.addCleanup(self.c.call, "ui.resize", {"width": 1440, "height": 920})
        wait_for_window(self.c, 1440, 1100)
        self.home()
        self.click("View more")
        until(lambda: "AI assistant" in self.buttons())
        frames_drawn(self.c)
        # What each tool does in this version, never a milestone: the search index's commands
        # all refuse, Measure's and Edit's all work but one, every Fill & Sign command works.
        edit, export, ai = (self.node(t) for t in ("Add search index", "Fill & Sign",
                                                   "AI assistant"))
        self.assertEqual(edit["hover"], "Not in this version yet \u2014 open to see what it will include")
        self.assertEqual(self.node("Measure objects")["hover"],
                         "Partly available \u2014 items marked Ready work today")
        self.assertEqual(self.node("Edit a PDF")["hover"],
                         "Partly available \u2014 items marked Ready work today")
        self.assertEqual(export["hover"], "Available")
        self.assertEqual(ai["hover"], "Optional: needs an AI provider you configure")

        def right_end_ink(widget, background):
            """Pixels of the row's right 90 points that differ from its background."""
            image = self.region(widget)
            width, height, _ = image
            # Short of the last 12 points, where a scroll bar may stand.
            return [(x, y, pixel(image, x, y)) for x in range(width - 90, width - 12)
                    for y in range(4, height - 4) if not near(pixel(image, x, y), background, 24)]

        background = pixel(self.region(export), 3, 3)
        # Unhovered, no row shows text at its right end; the AI row shows its pill.
        self.assertEqual(right_end_ink(edit, background), [])
        pill = self.region(ai)
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            _, png = self.c.screenshot(ai["rect"])
            open(os.path.join(SHOTS, "ai-row.png"), "wb").write(png)
        self.assertTrue(any(near(pixel(pill, x, pill[1] // 2), (0xD6, 0x3B, 0x8F))
                            for x in range(pill[0] - 40, pill[0] - 6)), "no accent pill")
        for widget, shows in ((edit, True), (export, False)):
            r = widget["rect"]
            self.c.call("ui.move", {"x": r[0] + 30, "y": (r[1] + r[3]) / 2})
            hovered = pixel(self.region(widget), 3, 3)
            self.assertNotEqual(hovered, background)  # the hover fill
            ink = len(right_end_ink(widget, hovered))
            self.assertEqual(ink > 20, shows, f"{widget['label']}: {ink} pixels of right-hand text")
            if shows:
                self.save("catalogue-hover-edit")
        self.c.call("ui.move", {"x": 900, "y": 700})

    def test_a_row_opens_its_detail_and_back_returns_to_all_tools(self):
        self.home()
        self.open_copy("detail.pdf")
        mode = self.state()["mode"]
        self.detail("Edit a PDF")
        self.assertEqual(self.state()["left_panel"], 'Tool("edit")')
        self.assertEqual(self.state()["mode"], mode)
        self.assertIn("Items marked Ready work today.", self.labels())
        rotate = self.node("Rotate pages")
        self.assertEqual(rotate["hover"], "Rotate pages")
        self.assertEqual(self.node("Attach file")["hover"], "Attach file isn't available in this version")
        row = self.region(rotate)
        self.assertTrue(any(near(pixel(row, x, row[1] // 2), (0xDD, 0xF3, 0xE4), 3)
                            for x in range(row[0] - 40, row[0] - 6)), "no Ready pill")
        self.click("Back to all tools")
        until(lambda: self.state()["left_panel"] == "AllTools")
        self.assertEqual(self.state()["mode"], "AllTools")

    def test_items_run_their_command_or_say_they_are_not_in_this_version(self):
        self.home()
        self.open_copy("items.pdf")
        cases = [("Export a PDF", "Spreadsheet (.xlsx)", "notice",
                  "Spreadsheet (.xlsx) isn't available in this version"),
                 ("AI assistant", "Summarize", "notice",
                  "Summarize needs an AI provider (off by default)"),
                 ("Add comments", "Cloud", "quick_tool", "cloud")]
        for tool, item, key, want in cases:
            with self.subTest(item=item):
                if tool not in self.buttons():
                    self.click("View more")
                self.detail(tool)
                self.click(item)
                until(lambda: self.state()[key] == want,
                      waiting_for=lambda: f"{key} {want}, have {self.state()[key]}")
                self.back()

    def test_a_document_tool_chosen_on_home_asks_for_the_file_first(self):
        self.home()
        for d in self.state()["documents"]:
            self.c.call("ui.command", {"id": "file.close_all"})
            break
        until(lambda: not self.state()["documents"])
        path = os.path.join(self.folder, "word.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), path)
        answer_next_dialog(self.script, [path])
        start = len(self.asked())
        self.detail("Export a PDF")
        self.click("Microsoft Word (.docx)")
        until(lambda: any(d["path"] == path for d in self.state()["documents"]),
              waiting_for="the chosen file open")
        asked = self.asked()[start:]
        self.assertEqual(asked[0]["kind"], "open_file")
        label = [c["label"] for c in self.c.call("ui.commands")["commands"] if c["id"] == "export.docx"]
        self.assertEqual(asked[0]["title"], label[0].rstrip("…"))
        # Then the command runs on it: the export asks where to save the Word file (the script
        # has no answer left, so that dialog is cancelled).
        until(lambda: len(self.asked()) > start + 1, waiting_for="the export's save dialog")
        saved = self.asked()[start + 1]
        self.assertEqual(saved["kind"], "save_file")
        self.assertEqual(saved["default_name"], "word.docx")
        # The program is shared: the next test's dialog must not meet this one still ending.
        wait_dialogs_finished(self.c, self.log, start + 2)

    def asked(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def test_german_texts_and_item_tooltips(self):
        self.home()
        try:
            self.c.call("ui.set", {"key": "language", "value": "de"})
            until(lambda: self.node("PDF exportieren"))
            self.assertIn("Alle Werkzeuge", self.labels())
            self.assertIn("Mehr anzeigen", self.buttons())
            self.assertEqual(self.node("PDF bearbeiten")["hover"],
                             "Partly available \u2014 items marked Ready work today")
            self.detail("PDF exportieren")
            self.assertIn("PDF exportieren", self.labels())
            # Tooltips name the item, never its command id.
            self.assertTrue(self.node("Microsoft Word (.docx)")["hover"].startswith("Microsoft Word"))
            # Exporting to a picture is not in this version: its tooltip names it and says so.
            self.assertTrue(self.node("Bild (PNG)")["hover"].startswith("Bild (PNG)"))
            self.save("detail-export-de")
            self.click("Zurück zu allen Werkzeugen")
            until(lambda: self.state()["left_panel"] == "AllTools")
            self.detail("Add a stamp")
            # Stamp labels stay English; the section titles are translated.
            self.assertIn("DYNAMISCH", self.labels())
            self.assertIn("REVISED", self.buttons())
            self.click("Zurück zu allen Werkzeugen")
        finally:
            self.c.call("ui.set", {"key": "language", "value": "en"})
            until(lambda: "All tools" in self.labels())


class Details(PaneCase):
    def test_what_each_detail_lists(self):
        self.home()
        self.open_copy("details.pdf")
        self.detail("Fill & Sign")
        rows = self.buttons()[2:]
        # With nothing saved, "Sign yourself" offers to make the signature and the initials.
        self.assertEqual(rows, ["Add text", "Checkmark", "Cross", "Dot", "Line", "Date",
                                "Add signature", "Add initials"])
        self.assertIn("SIGN YOURSELF", self.labels())
        self.assertNotIn("Change signature", self.buttons())
        self.back()
        # Neither lists its catalogue rows: the stamp palette and the Measure panel stand in
        # for them (the panel's own tool buttons and export, not the rows "Drawing scale" or
        # "Export measurements").
        for tool, more, rows, own in (("Add a stamp", False, ("Stamp palette",), ()),
                                      ("Measure objects", True,
                                       ("Drawing scale", "Snapping", "Export measurements"),
                                       ("Distance", "Area", "Export measurements as CSV"))):
            with self.subTest(tool=tool):
                if more and tool not in self.buttons():
                    self.click("View more")
                self.detail(tool)
                buttons = self.buttons()
                self.assertEqual([r for r in rows if r in buttons], [])
                for label in own:
                    self.assertIn(label, buttons)
                self.back()

    def test_form_preview_switch(self):
        self.home()
        self.open_copy("form.pdf")
        self.detail("Prepare a form")
        self.c.call("ui.set", {"key": "quick", "value": "field-text"})
        until(lambda: self.state()["quick_tool"] == "field-text")
        self.click("Preview")
        until(lambda: self.state()["quick_tool"] == "select")
        edit = self.node("Edit fields")
        image = self.region(edit)
        # Drawn as active: the accent fill in the pill's middle.
        self.assertTrue(near(pixel(image, image[0] // 2, 3), (0x1B, 0x63, 0xE0), 30)
                        or near(pixel(image, 8, image[1] // 2), (0x1B, 0x63, 0xE0), 30))
        self.save("detail-form-preview")
        self.c.call("ui.set", {"key": "quick", "value": "hand"})
        until(lambda: self.state()["quick_tool"] == "hand")
        self.click("Edit fields")
        until(lambda: self.node("Preview"))
        self.assertEqual(self.state()["quick_tool"], "hand")

    def test_redaction_block_counts_marks_and_its_buttons(self):
        self.home()
        for marks in (0, 1, 12):
            with self.subTest(marks=marks):
                path = self.open_copy(f"redact-{marks}.pdf", lambda p: redact_file(p, marks))
                self.assertEqual(mutool_redactions(path), marks)
                self.c.call("ui.set", {"key": "tool", "value": "redact"})
                until(lambda: self.state()["left_panel"] == 'Tool("redact")')
                text = {0: None, 1: "1 mark", 12: "12 marks"}[marks]
                until(lambda: (text in self.labels()) if text else "Redact all" in self.buttons())
                if marks == 0:
                    self.assertFalse([t for t in self.labels() if t.endswith("mark") or t.endswith("marks")])
                    for label in ("Redact all", "Clear all"):
                        widget = self.node(label)
                        self.assertFalse(widget.get("enabled", True))
                        r = widget["rect"]
                        self.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2})
                    self.assertIsNone(self.state()["dialog"])
                    self.assertIsNone(self.state()["notice"])
                    continue
                if marks == 12:
                    self.save("detail-redact-12-light")
                self.click("Redact all")
                until(lambda: self.state()["dialog"] == "RedactApply")
                self.c.call("ui.set", {"key": "dialog", "value": "none"})
                until(lambda: self.state()["dialog"] is None)
                self.click("Clear all")
                until(lambda: text not in self.labels(), waiting_for="the count to go")
                self.assertFalse("failed" in (self.state()["notice"] or ""), self.state()["notice"])
                commands = {e["id"]: e for e in self.c.call("ui.commands")["commands"]}
                self.assertFalse(commands["redact.apply"]["enabled"])
                self.c.call("ui.command", {"id": "edit.undo"})
                until(lambda: text in self.labels(), waiting_for=f"{text} back")


def saved_annotations(path):
    """The subtypes of the annotations the file still references, as qpdf lists them once it
    has rewritten the file (which keeps only what is referenced)."""
    kept = path + ".kept.pdf"
    subprocess.run(["qpdf", path, kept], check=True)
    out = subprocess.run(["qpdf", "--json=2", kept], capture_output=True, text=True,
                         check=True).stdout
    os.remove(kept)
    found = []
    for key, value in json.loads(out)["qpdf"][1].items():
        body = value.get("value") if isinstance(value, dict) else None
        if isinstance(body, dict) and body.get("/Type") == "/Annot":
            found.append(body.get("/Subtype"))
    return found


def marks_with_notes(path):
    """One page of text with two Redact annotations, each with its pop-up note."""
    content = b"BT /F1 24 Tf 72 700 Td (Hello) Tj ET"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
               b">> >> >> /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    for k, (mark, note) in enumerate(((5, 6), (7, 8))):
        y = 690 - 60 * k
        objects.append(b"<< /Type /Annot /Subtype /Redact /Rect [70 %d 200 %d] /IC [0 0 0] "
                       b"/Popup %d 0 R /NM (r%d) >>" % (y, y + 35, note, k))
        objects.append(b"<< /Type /Annot /Subtype /Popup /Rect [300 %d 400 %d] /Parent %d 0 R >>"
                       % (y, y + 35, mark))
    write_objects(path, objects)


class RedactionMarksCleared(PaneCase):
    """Clearing two marks, by the command and by the pane's button: the count goes, the saved
    file holds neither the marks nor their notes, and undo brings them back."""

    def test_clear_by_command_and_by_button(self):
        self.home()
        for way in ("command", "button"):
            with self.subTest(way=way):
                path = self.open_copy(f"clear-{way}.pdf", marks_with_notes)
                self.assertEqual(saved_annotations(path), ["/Redact", "/Popup"] * 2)
                self.c.call("ui.set", {"key": "tool", "value": "redact"})
                until(lambda: "2 marks" in self.labels(), waiting_for="2 marks")
                if way == "command":
                    self.c.call("ui.command", {"id": "redact.clear"})
                else:
                    self.click("Clear all")
                until(lambda: "2 marks" not in self.labels(), waiting_for="the count to go")
                notice = self.state()["notice"] or ""
                self.assertNotIn("failed", notice)
                self.assertNotIn("isn't available", notice)
                frames_drawn(self.c)
                for theme in ("light", "dark"):
                    self.c.call("ui.command", {"id": f"view.theme.{theme}"})
                    frames_drawn(self.c)
                    self.save(f"redact-cleared-{way}-{theme}")
                self.c.call("ui.command", {"id": "view.theme.light"})
                commands = {e["id"]: e for e in self.c.call("ui.commands")["commands"]}
                self.assertFalse(commands["redact.apply"]["enabled"])
                self.assertFalse(commands["redact.clear"]["enabled"])
                for label in ("Redact all", "Clear all"):
                    self.assertFalse(self.node(label).get("enabled", True), label)
                self.c.call("ui.command", {"id": "file.save"})
                until(lambda: not any(d["dirty"] for d in self.state()["documents"]
                                      if d["path"] == path), waiting_for="the save")
                self.assertEqual(saved_annotations(path), [])
                check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                self.c.call("ui.command", {"id": "edit.undo"})
                until(lambda: "2 marks" in self.labels(), waiting_for="2 marks back")
                commands = {e["id"]: e for e in self.c.call("ui.commands")["commands"]}
                self.assertTrue(commands["redact.apply"]["enabled"])
                self.home()


class Stamps(PaneCase):
    def test_rows_highlight_and_pick(self):
        # Tall enough for all 22 rows: rows out of view are not drawn.
        self.c.call("ui.resize", {"width": 1440, "height": 1400})
        self.addCleanup(self.c.call, "ui.resize", {"width": 1440, "height": 920})
        wait_for_window(self.c, 1440, 1400)
        self.home()
        self.open_copy("stamps.pdf")
        self.detail("Add a stamp")
        labels = self.labels()
        self.assertIn("Choose a stamp, then click on the page to place it.", labels)
        titles = ["DYNAMIC", "SIGN HERE", "STANDARD BUSINESS", "CUSTOM"]
        nodes = self.nodes()
        at = [i for i, w in enumerate(nodes) if w["role"] == "Label" and w["label"] in titles]
        self.assertEqual([nodes[i]["label"] for i in at], titles)
        counts = [sum(1 for w in nodes[a:b] if w["role"] == "Button")
                  for a, b in zip(at, at[1:] + [len(nodes)])]
        # Without custom stamps their section holds only the button that makes one.
        self.assertEqual(counts, [5, 5, 12, 1])
        approved = [w for w in nodes if w.get("label") == "APPROVED"]
        self.assertEqual(len(approved), 2)
        self.c.call("ui.set", {"key": "quick", "value": "cloud"})
        until(lambda: self.state()["quick_tool"] == "cloud")
        for widget, tool in ((approved[0], "stamp-dynapproved"), (approved[1], "stamp-approved")):
            with self.subTest(tool=tool):
                self.c.call("ui.click", {"id": widget["id"]})
                until(lambda: self.state()["quick_tool"] == tool)
                # The tool is set in the frame that takes the click; the row shows it from the
                # frame after.
                chosen = lambda: [(w["label"], w["rect"]) for w in self.nodes()  # noqa: E731
                                  if w.get("selected")]
                until(lambda: chosen() == [("APPROVED", widget["rect"])],
                      waiting_for=f"only the {tool} row selected")
                # Only that row is drawn in the soft accent fill.
                filled = [w["rect"] for w in approved
                          if near(pixel(self.region(w), 3, 19), (0xE3, 0xEC, 0xFD), 3)]
                self.assertEqual(filled, [widget["rect"]])
        self.assertEqual(self.state()["left_panel"], 'Tool("stamp")')
        self.c.call("ui.set", {"key": "quick", "value": "hand"})
        until(lambda: not [w for w in self.nodes() if w.get("selected")])

    def box_width(self, row, rgb):
        """The width of the row's preview box: the span of its outline's colour along the row's
        middle line, where the box's two upright edges stand outermost."""
        image = self.region(row)
        width, height, _ = image
        xs = [x for x in range(width) for y in (height // 2 - 1, height // 2 + 1)
              if near(pixel(image, x, y), rgb, 40)]
        return (max(xs) - min(xs) + 1) if xs else 0, image

    def test_colours_and_box_widths(self):
        self.home()
        self.open_copy("stamp-colours.pdf")
        self.detail("Add a stamp")
        try:
            for pane in (520, 240):
                with self.subTest(pane=pane):
                    self.c.call("ui.dock", {"operation": "resizeSplit", "path": [],
                                            "size": {"FixedFirst": pane}})
                    until(lambda: abs((self.node("REVISED")["rect"][2] - self.node("REVISED")["rect"][0])
                                      - (pane - 24)) <= 12, waiting_for=f"a pane of {pane}")
                    revised = self.node("REVISED")
                    row_width = revised["rect"][2] - revised["rect"][0]
                    width, image = self.box_width(revised, (25, 76, 178))
                    want = min(row_width - 16, 200)
                    self.assertLessEqual(abs(width - want), 2, f"box {width}, row {row_width}")
                    # The label's ink is the stamp's blue; the tint under it is a tenth of it
                    # over the panel.
                    label_ink = [pixel(image, x, y) for x in range(image[0]) for y in range(8, 20)]
                    self.assertTrue(any(near(p, (25, 76, 178), 30) for p in label_ink))
                    panel = pixel(image, 2, 2)
                    tint = tuple(round(c * 26 / 255 + p * (1 - 26 / 255)) for c, p in
                                 zip((25, 76, 178), panel))
                    self.assertTrue(near(pixel(image, 12, image[1] // 2 + 6), tint, 4),
                                    f"{pixel(image, 12, image[1] // 2 + 6)} for {tint}")
                    sign = self.node("SIGN HERE")
                    arrow = self.region(sign)
                    mid = arrow[1] // 2
                    self.assertTrue(near(pixel(arrow, 30, mid - 8), (216, 89, 12), 4))
                    whites = [x for x in range(arrow[0]) if near(pixel(arrow, x, mid), (255, 255, 255), 60)]
                    self.assertTrue(whites, "no white label on the arrow")
        finally:
            self.c.call("ui.dock", {"operation": "resizeSplit", "path": [], "size": {"FixedFirst": 272}})


class Looks(PaneCase):
    """Screenshots in both themes at 260 and 520 points and the narrowest pane; nothing of the
    pane's rows lies past its right edge."""

    def test_screenshots(self):
        self.c.call("ui.resize", {"width": 1440, "height": 1100})
        self.addCleanup(self.c.call, "ui.resize", {"width": 1440, "height": 920})
        wait_for_window(self.c, 1440, 1100)
        self.home()
        self.open_copy("looks.pdf", lambda p: redact_file(p, 3))
        views = [("catalogue", None), ("planned", "Edit a PDF"), ("redaction", "Redact a PDF"),
                 ("form", "Prepare a form"), ("palette", "Add a stamp")]
        try:
            for pane in (260, 520, 240):
                self.c.call("ui.dock", {"operation": "resizeSplit", "path": [],
                                        "size": {"FixedFirst": pane}})
                for theme in ("light", "dark"):
                    self.c.call("ui.command", {"id": f"view.theme.{theme}"})
                    for name, tool in views:
                        with self.subTest(pane=pane, theme=theme, view=name):
                            self.home()
                            if name == "catalogue":
                                self.c.call("ui.set", {"key": "language", "value": "de"})
                                until(lambda: "Alle Werkzeuge" in self.labels())
                                self.click("Mehr anzeigen")
                                until(lambda: "Weniger anzeigen" in self.buttons())
                                # The long label keeps its whole name and is drawn cut 6
                                # points before the row's edge at the latest.
                                row = self.node("Für die Barrierefreiheit vorbereiten")
                                image = self.region(row)
                                back = pixel(image, 2, 2)
                                ink = [x for x in range(image[0]) for y in range(8, image[1] - 8)
                                       if not near(pixel(image, x, y), back, 40)]
                                self.assertLessEqual(max(ink), image[0] - 6)
                            else:
                                if name == "redaction":
                                    # On the document, whose three marks the block counts.
                                    self.c.call("ui.click", {"id": self.c.widget("looks.pdf", "Tab")["id"]})
                                    until(lambda: self.state()["active"] is not None)
                                self.detail(tool)
                                if name == "redaction":
                                    until(lambda: "3 marks" in self.labels())
                                    # Its buttons stay inside the pane's bottom margin.
                                    bottom = self.state()["window"]["height"] - 10
                                    for label in ("Redact all", "Clear all"):
                                        self.assertLessEqual(self.node(label)["rect"][3], bottom)
                            # Whatever starts inside the pane ends inside it.
                            everything = self.c.widgets(limit=100000)
                            close = self.node("Close panel")["rect"]
                            right = close[2] + 1
                            for w in everything:
                                if w["rect"][1] >= close[1] and w["rect"][0] < right - 2 \
                                        and w["rect"][2] > right:
                                    self.assertIn(w["role"], ("Window", "ScrollView", "Group"), w)
                            self.save(f"{name}-{pane}-{theme}")
                            if name == "catalogue":
                                self.c.call("ui.set", {"key": "language", "value": "en"})
                                until(lambda: "All tools" in self.labels())
        finally:
            self.c.call("ui.set", {"key": "language", "value": "en"})
            self.c.call("ui.command", {"id": "view.theme.light"})
            self.c.call("ui.dock", {"operation": "resizeSplit", "path": [], "size": {"FixedFirst": 272}})


class Keeps(unittest.TestCase):
    def test_closed_pane_is_kept_and_the_catalogue_starts_short(self):
        home = tempfile.mkdtemp(prefix="folvex-tool-pane-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        with DISPLAY.start(home=home) as s:
            c = s.client
            until(lambda: c.find("View more", "Button"))
            c.call("ui.click", {"id": c.find("View more", "Button")[0]["id"]})
            until(lambda: c.find("Use print production", "Button"))
            c.call("ui.quit")
            s.wait()
        with DISPLAY.start(home=home) as s:
            c = s.client
            until(lambda: c.find("View more", "Button"))
            self.assertFalse(c.find("Use print production", "Button"))
            c.call("ui.click", {"id": c.find("Close panel", "Button")[0]["id"]})
            until(lambda: c.call("ui.state")["left_panel"] is None)
            c.call("ui.quit")
            s.wait()
        self.assertIs(stored_settings(home)["docking_left_open"], False)
        with DISPLAY.start(home=home) as s:
            c = s.client
            until(lambda: c.find("Open file", "Button"))
            self.assertIsNone(c.call("ui.state")["left_panel"])
            self.assertFalse(c.find("All tools", "Label"))
            c.call("ui.quit")
            s.wait()


if __name__ == "__main__":
    unittest.main()
