"""The Combine tab in the real program under a private Xvfb, with the file dialogs answered by a
script: staging three PDFs of distinct text, a PNG and a broken file; the tab's keys and its own
undo; the skip prompt; and the combined file, saved and checked by qpdf, pdfinfo and pdftotext.
Screenshots of the empty state, the Combine button's hover and the skip prompt in both themes
go to FOLVEX_SHOTS. The list view: Pages fields, headings that sort and move, column widths
kept over a restart, rows dragged, selections, the toolbar, the status line and the unlock
prompt, whose password reaches no file, report or widget. And a folder of 2,000 files staged
while the pointer moves: its rows land over many frames, in the walk's order (how long those
frames take is bench/combine_frames.py's figure, not a test's)."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, RpcError,  # noqa: E402
                            answer_next_dialog, frames_drawn, outline_marks, page_words,
                            pdfinfo_pages, saved_and_checked, scripted_dialogs,
                            start_with_scripted_dialogs, theme_shots, wait_for_one,
                            wait_for_window, wait_until, worded_pages, write_pdf)

LOCKED = "enc-XI-R6,V5,U=view,O=master.pdf"
WRONG = "wrong-Qz7"  # a typed password no file, report or widget may hold
SECRET = "right-Kx4"  # one that opens a file, held in memory only
DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "pdftotext"), corpus=("qpdf/" + LOCKED,))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")


class CombineTab(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-combine-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def combine(self):
        return self.c.call("ui.state")["combine"]

    def key(self, key, *modifiers):
        self.c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(self.c, 2)

    def shots(self, name):
        theme_shots(self.c, SHOTS, name)

    def test_stage_order_undo_skip_and_combine(self):
        c = self.c
        inputs = []
        for name, words in (("alpha.pdf", ["Alpha one", "Alpha two"]), ("bravo.pdf", ["Bravo one"]),
                            ("charlie.pdf", ["Charlie one", "Charlie two", "Charlie three"])):
            worded_pages(self.path(name), words)
            inputs.append(self.path(name))
        png = self.path("photo.png")
        with open(png, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + b"\0" * 32)
        broken = self.path("broken.pdf")
        with open(broken, "w") as f:
            f.write("this is plain text, not a PDF\n")
        self.assertEqual(c.call("ui.command", {"id": "page.combine"}), {"ran": "page.combine"})
        wait_until(lambda: self.combine()["showing"], 30, "the Combine tab")
        wait_for_one(c, "Add the files to combine", "Label")
        self.shots("combine-empty")
        # With nothing staged the button is disabled and its hover says why.
        button = c.widget("Combine", "Button")
        self.assertEqual(button.get("hover"), "Add at least two files")
        x0, y0, x1, y1 = button["rect"]
        c.call("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        frames_drawn(c, 3)
        self.shots("combine-hover-blocked")
        c.call("ui.move", {"x": 5, "y": 500})

        answer_next_dialog(self.script, inputs + [png, broken])
        c.click_widget("Add files\u2026")
        want = ["alpha.pdf", "bravo.pdf", "charlie.pdf", "photo.png", "broken.pdf"]
        wait_until(lambda: self.combine()["files"] == want, 60, "the staged files")
        wait_until(lambda: c.call("ui.state")["progress"] is None, 60, "the staging to end")
        with open(self.log) as f:
            asked = [json.loads(line) for line in f]
        self.assertEqual(asked[0]["kind"], "open_files")

        # Ctrl+A selects every file; Down then focuses the first alone.
        self.key("A", "ctrl")
        self.assertEqual(self.combine()["selected"], [0, 1, 2, 3, 4])
        self.key("ArrowDown")
        self.assertEqual(self.combine()["selected"], [0])
        self.key("ArrowDown", "alt")
        self.assertEqual(self.combine()["files"][:2], ["bravo.pdf", "alpha.pdf"])
        self.assertEqual(self.combine()["selected"], [1])
        self.key("Delete")
        self.assertEqual(self.combine()["files"], ["bravo.pdf", "charlie.pdf", "photo.png",
                                                   "broken.pdf"])
        self.assertEqual(self.combine()["selected"], [1])
        c.call("ui.command", {"id": "edit.undo"})
        frames_drawn(c, 2)
        self.assertEqual(self.combine()["files"], ["bravo.pdf", "alpha.pdf", "charlie.pdf",
                                                   "photo.png", "broken.pdf"])
        self.assertEqual(self.combine()["selected"], [1])
        c.call("ui.command", {"id": "edit.undo"})
        frames_drawn(c, 2)
        self.assertEqual(self.combine()["files"], want)
        c.call("ui.command", {"id": "edit.redo"})
        frames_drawn(c, 2)
        self.assertEqual(self.combine()["files"][:2], ["bravo.pdf", "alpha.pdf"])

        # The Combine button's hover, then the skip prompt naming the two unreadable files.
        button = c.widget("Combine", "Button")
        self.assertFalse(button.get("hover"))
        x0, y0, x1, y1 = button["rect"]
        c.call("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        frames_drawn(c, 3)
        self.shots("combine-hover")
        c.click_widget("Combine", "Button")
        wait_until(lambda: c.find("Leave out files that can't be read?", "Label"), 30,
                   "the skip prompt")
        labels = [w.get("label", "") for w in c.widgets(limit=100000)]
        self.assertIn("\u2022 broken.pdf", labels)
        self.assertIn("\u2022 photo.png", labels)
        self.shots("combine-skip")
        c.click_widget("Combine the rest")
        wait_until(lambda: any(d["name"] == "Combined.pdf" for d in c.call("ui.state")["documents"]),
                   120, "the combined document")
        state = c.call("ui.state")
        doc = [d for d in state["documents"] if d["name"] == "Combined.pdf"][0]
        self.assertTrue(doc["dirty"])
        self.assertTrue(doc["active"])
        self.assertEqual(state["notice"], "Combined 3 files")
        self.assertFalse(state["combine"]["showing"])

        out = saved_and_checked(self)
        self.assertEqual(pdfinfo_pages(out), 6)
        self.assertEqual(page_words(out), ["Bravo one", "Alpha one", "Alpha two", "Charlie one",
                                           "Charlie two", "Charlie three"])
        self.assertEqual(outline_marks(out), [("bravo", 1), ("alpha", 2), ("charlie", 4)])



def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


class CombineList(HomeSessionCase):
    """The list view in a home kept over a restart."""
    DISPLAY = DISPLAY
    PREFIX = "folvex-combine-list-"

    def combine(self):
        return self.c.call("ui.state")["combine"]

    def settle(self, frames=3):
        frames_drawn(self.c, frames)

    def labels(self):
        return [w.get("label", "") for w in self.c.widgets(limit=100000)]

    def headings(self):
        """The five headings' labels, left to right."""
        keys = ("File name", "Pages", "Size", "Modified", "Warnings")
        found = [w for w in self.c.widgets(limit=100000) if w["role"] == "Button" and
                 w.get("label", "").split(",")[0] in keys and
                 w.get("hover", "").startswith("Click to sort")]
        return sorted(found, key=lambda w: w["rect"][0])

    def heading(self, key):
        return [w for w in self.headings() if w["label"].split(",")[0] == key][0]

    def unlock_links(self):
        return [w for w in self.c.find("Unlock\u2026", "Button")
                if w.get("hover", "").startswith("Enter the")]

    def unlock_link(self):
        return wait_until(self.unlock_links, 30, "the Unlock link")[0]

    def unlock_tool(self):
        return [w for w in self.c.find("Unlock\u2026", "Button")
                if not w.get("hover", "").startswith("Enter the")][0]

    def grip_of(self, name):
        return [w for w in self.c.find("Drag to reorder", "Button") if w.get("hover") == name][0]

    def row_of(self, name):
        return [w for w in self.c.find(name, "Label")][0]

    def press(self, x, y, *modifiers):
        self.c.call("ui.drag", {"from": [x, y], "to": [x, y], "steps": 1,
                                "modifiers": list(modifiers)})
        self.settle()

    def drag(self, start, end):
        self.c.call("ui.drag", {"from": list(start), "to": list(end), "steps": 12})
        self.settle(4)

    def type_into(self, label, typed, replace=True):
        field = wait_for_one(self.c, label)
        self.c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                            if w["id"] == field["id"] and w.get("focused")], 30, label)
        if replace:
            self.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        self.c.call("ui.type", {"text": typed})
        self.settle()

    def leave_field(self):
        """A click beside every widget takes the keyboard focus from the field."""
        x, y = centre(self.c.widget("Combine files", "Label"))
        self.c.call("ui.click", {"x": x + 200, "y": y})
        self.settle()

    def field_text(self, label):
        return wait_for_one(self.c, label).get("value", "")

    def shots(self, name):
        theme_shots(self.c, SHOTS, name)

    def test_list_toolbar_unlock_and_ranges(self):
        c = self.c
        worded_pages(self.path("five.pdf"), ["Five %d" % i for i in range(1, 6)])
        worded_pages(self.path("two.pdf"), ["Two 1", "Two 2"])
        worded_pages(self.path("three.pdf"), ["Three 1"])
        worded_pages(self.path("four.pdf"), ["Four 1"])
        shutil.copy(DISPLAY.corpus("qpdf", LOCKED), self.path("locked.pdf"))
        names = ["five.pdf", "two.pdf", "three.pdf", "four.pdf", "locked.pdf"]
        c.call("ui.set", {"key": "combine-view", "value": "list"})
        c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: self.combine()["showing"], 30, "the Combine tab")
        answer_next_dialog(self.script, [self.path(n) for n in names])
        c.click_widget("Add files\u2026")
        wait_until(lambda: self.combine()["files"] == names, 60, "the staged files")
        wait_until(lambda: c.call("ui.state")["progress"] is None, 60, "the staging to end")
        # The locked file's pages are not known until it is unlocked.
        wait_for_one(c, "5 files \u00b7 9 pages \u00b7 " + self.size_of(names))
        wait_for_one(c, "1 file needs attention")
        # Nothing done yet, nothing selected, no document open: the toolbar says why.
        self.assertEqual(c.widget("Redo", "Button").get("hover"), "Nothing to redo")
        self.assertEqual(c.widget("Move up", "Button")["enabled"], False)
        self.assertEqual(c.widget("Remove", "Button").get("hover"), "Select a file first")
        self.assertEqual(c.widget("Add open documents", "Button").get("hover"),
                         "No documents are open")
        self.assertEqual(self.unlock_tool().get("hover"), "Select a password-protected file first")
        self.shots("combine-list")
        # In a narrower window a message longer than its column ends in an ellipsis inside it;
        # its label and hover text keep it whole.
        c.call("ui.resize", {"width": 1040, "height": 920})
        wait_for_window(c, 1040, 920)
        self.settle()
        shown = wait_for_one(c, "Password-protected", "Label")
        self.assertEqual(shown.get("hover"), "Password-protected")
        self.shots("combine-list-narrow")
        self.assertLessEqual(shown["rect"][2], self.heading("Warnings")["rect"][0] + 120,
                             (shown, self.heading("Warnings")))
        c.call("ui.resize", {"width": 1440, "height": 920})
        wait_for_window(c, 1440, 920)
        self.settle()

        # The Pages field: a range reads "3 of 5"; page 0 is outlined red and blocks Combine.
        self.type_into("Pages of five.pdf", "3-1")
        wait_for_one(c, "3 of 5", "Label")
        self.assertEqual(self.field_text("Pages of five.pdf"), "3-1")
        self.leave_field()
        self.type_into("Pages of five.pdf", "0")
        wait_for_one(c, "? of 5", "Label")
        self.assertEqual(c.widget("Combine", "Button").get("hover"),
                         "Check the pages of five.pdf: page 0 is out of range (1\u20135)")
        wait_for_one(c, "2 files need attention")
        self.shots("combine-list-range")
        # Several characters, then the toolbar's Undo: the old text back in one step.
        self.type_into("Pages of five.pdf", "1", replace=False)
        self.type_into("Pages of five.pdf", "2", replace=False)
        self.assertEqual(self.field_text("Pages of five.pdf"), "012")
        c.click_widget("Undo", "Button")
        self.settle()
        self.assertEqual(self.field_text("Pages of five.pdf"), "3-1")
        wait_for_one(c, "3 of 5", "Label")

        # A heading click sorts ascending, a second descending.
        x, y = centre(self.heading("File name"))
        c.call("ui.click", {"x": x, "y": y})
        self.settle()
        self.assertEqual(self.heading("File name")["label"], "File name, sorted ascending")
        self.assertEqual(self.combine()["files"],
                         ["five.pdf", "four.pdf", "locked.pdf", "three.pdf", "two.pdf"])
        c.call("ui.click", {"x": x, "y": y})
        self.settle()
        self.assertEqual(self.heading("File name")["label"], "File name, sorted descending")
        self.assertEqual(self.combine()["files"],
                         ["two.pdf", "three.pdf", "locked.pdf", "four.pdf", "five.pdf"])

        # Size dropped on File name's right half: File name, Size, Pages, ...
        name = self.heading("File name")
        self.drag(centre(self.heading("Size")), (name["rect"][2] - 10, centre(name)[1]))
        self.assertEqual([w["label"].split(",")[0] for w in self.headings()],
                         ["File name", "Size", "Pages", "Modified", "Warnings"])
        # A column edge dragged: Size grows by about 40 points.
        size = self.heading("Size")
        before = size["rect"][2] - size["rect"][0]
        edge = size["rect"][2] + 4
        self.drag((edge, centre(size)[1]), (edge + 40, centre(size)[1]))
        size = self.heading("Size")
        grown = size["rect"][2] - size["rect"][0]
        self.assertGreater(grown, before + 30)

        # Row 1 dragged by its grip onto row 4.
        order = self.combine()["files"]
        grip_x = centre(self.grip_of(order[0]))[0]
        self.drag(centre(self.grip_of(order[0])), (grip_x + 200, centre(self.row_of(order[3]))[1]))
        self.assertEqual(self.combine()["files"], order[1:4] + [order[0]] + order[4:])

        # Clicks, Shift- and Ctrl-clicks select; a selected block moves together.
        order = self.combine()["files"]
        rows = [centre(self.row_of(n)) for n in order]
        self.press(grip_x + 300, rows[0][1])
        self.press(grip_x + 300, rows[2][1], "shift")
        self.assertEqual(self.combine()["selected"], [0, 1, 2])
        self.press(grip_x + 300, rows[1][1], "ctrl")
        self.assertEqual(self.combine()["selected"], [0, 2])
        wait_for_one(c, "2 selected", "Label")
        self.assertEqual(c.widget("Remove 2 files", "Button")["enabled"], True)
        self.press(grip_x + 300, rows[0][1])
        self.press(grip_x + 300, rows[1][1], "shift")
        self.assertFalse(c.widget("Move up", "Button")["enabled"])
        self.assertTrue(c.widget("Move down", "Button")["enabled"])
        self.drag((grip_x, rows[0][1]), (grip_x + 200, rows[3][1]))
        self.assertEqual(self.combine()["files"], order[2:4] + order[0:2] + order[4:])
        self.shots("combine-list-selected")

        # The row menu and the toolbar's "Unlock…" open the prompt under what was clicked.
        x, y = centre(self.row_of("locked.pdf"))
        c.call("ui.click", {"x": x, "y": y, "button": "right"})
        c.click_widget("Unlock\u2026", "MenuItem")
        title = wait_for_one(c, "Unlock locked.pdf", "Label")
        self.assertGreater(title["rect"][1], self.row_of("locked.pdf")["rect"][3])
        c.click_widget("Cancel", "Button")
        wait_until(lambda: "Unlock locked.pdf" not in self.labels(), 30, "the prompt to close")
        self.press(x, y)
        tool = self.unlock_tool()
        self.assertTrue(tool["enabled"])
        c.call("ui.click", {"id": tool["id"]})
        title = wait_for_one(c, "Unlock locked.pdf", "Label")
        self.assertGreater(title["rect"][1], tool["rect"][3])
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: "Unlock locked.pdf" not in self.labels(), 30, "the prompt to close")

        # The "Unlock…" link opens the prompt; a wrong password says so, typing clears it.
        c.call("ui.click", {"id": self.unlock_link()["id"]})
        wait_for_one(c, "Unlock locked.pdf", "Label")
        self.type_into("Password", WRONG, replace=False)
        c.click_widget("Unlock", "Button")
        wait_for_one(c, "Wrong password", "Label")
        for report in (c.call("ui.state"), c.widgets(limit=100000)):
            self.assertNotIn(WRONG, json.dumps(report))
        self.shots("combine-unlock-wrong")
        self.type_into("Password", "", replace=True)
        self.c.call("ui.key", {"key": "Backspace"})
        self.settle()
        self.assertNotIn("Wrong password", self.labels())
        c.click_widget("Show password", "Button")
        wait_for_one(c, "Hide password", "Button")
        self.type_into("Password", "view", replace=True)
        self.shots("combine-unlock")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: "Unlock locked.pdf" not in self.labels(), 30, "the prompt to close")
        wait_until(lambda: "1 file needs attention" not in self.labels(), 30, "the unlock")
        self.assertFalse(self.unlock_links())

        # Combining: five.pdf's pages 3, 2, 1, then the other files, one bookmark per row.
        order = self.combine()["files"]
        c.click_widget("Combine", "Button")
        wait_until(lambda: any(d["name"] == "Combined.pdf"
                               for d in c.call("ui.state")["documents"]), 120, "the result")
        out = saved_and_checked(self)
        locked_pages = int(subprocess.run(
            ["qpdf", "--password=view", "--show-npages", self.path("locked.pdf")],
            capture_output=True, text=True, check=True).stdout)
        self.assertEqual(pdfinfo_pages(out), 3 + 2 + 1 + 1 + locked_pages)
        start = 1
        for n in order:
            if n == "five.pdf":
                for i, words in enumerate(["Five 3", "Five 2", "Five 1"]):
                    text = subprocess.run(["pdftotext", "-f", str(start + i), "-l",
                                           str(start + i), out, "-"], capture_output=True,
                                          text=True, check=True).stdout
                    self.assertEqual(text.strip(), words)
                start += 3
            else:
                start += {"two.pdf": 2, "three.pdf": 1, "four.pdf": 1}.get(n, locked_pages)
        outlines = json.loads(subprocess.run(
            ["qpdf", "--json=2", "--json-key=outlines", out], capture_output=True, text=True,
            check=True).stdout)["outlines"]
        self.assertEqual([o["title"] for o in outlines], [n[:-4] for n in order])

        # The widths and the column order are kept over a restart; the password is nowhere.
        self.stop()
        found = subprocess.run(["grep", "-rl", "--binary-files=text", WRONG, self.home],
                               capture_output=True, text=True).stdout.split()
        self.assertEqual(found, [])
        with open(os.path.join(self.home, ".local", "share", "Folvex", "store.json")) as f:
            columns = json.loads(json.load(f)["folvex"])["combine_columns"]
        self.assertEqual(columns["order"], ["name", "size", "pages", "modified", "warnings"])
        self.assertGreater(columns["widths"][2], 84 + 30)
        # A fresh script: a new run reads its dialogs' answers from the first line.
        again = self.path("again")
        os.makedirs(again)
        self.env, self.script, self.log = scripted_dialogs(again)
        self.start()
        self.c.call("ui.set", {"key": "combine-view", "value": "list"})
        worded_pages(self.path("six.pdf"), ["Six 1"])
        self.c.call("ui.command", {"id": "page.combine"})
        answer_next_dialog(self.script, [self.path("six.pdf")])
        self.c.click_widget("Add files\u2026")
        wait_until(lambda: self.combine()["files"] == ["six.pdf"], 60, "the staged file")
        wait_until(lambda: len(self.headings()) == 5, 30, "the headings")
        self.assertEqual([w["label"].split(",")[0] for w in self.headings()],
                         ["File name", "Size", "Pages", "Modified", "Warnings"])
        size = self.heading("Size")
        self.assertAlmostEqual(size["rect"][2] - size["rect"][0], grown, delta=2)

        # "Reset columns" in a heading's menu brings back the order and the fitted widths.
        x, y = centre(self.heading("Pages"))
        self.c.call("ui.click", {"x": x, "y": y, "button": "right"})
        x, y = centre(wait_for_one(self.c, "Reset columns", "MenuItem"))
        self.c.call("ui.click", {"x": x, "y": y})
        self.settle()
        self.assertEqual([w["label"].split(",")[0] for w in self.headings()],
                         ["File name", "Pages", "Size", "Modified", "Warnings"])
        size = self.heading("Size")
        self.assertAlmostEqual(size["rect"][2] - size["rect"][0], before, delta=2)

        # A Pages field takes at most 1,024 bytes, however much is typed or pasted.
        self.type_into("Pages of six.pdf", "1," * 1000)
        self.assertEqual(len(self.field_text("Pages of six.pdf")), 1024)
        self.leave_field()

        # The add menu walks a folder with its subfolders.
        os.makedirs(self.path("tree/inner"))
        worded_pages(self.path("tree/inner/seven.pdf"), ["Seven 1"])
        answer_next_dialog(self.script, [self.path("tree")])
        self.c.click_widget("More ways to add files", "Button")
        x, y = centre(wait_for_one(self.c, "Add folder and subfolders\u2026", "MenuItem"))
        self.c.call("ui.click", {"x": x, "y": y})
        wait_until(lambda: self.combine()["files"] == ["six.pdf", "seven.pdf"], 60, "the folder")

        # A password that opened a file is held in memory only: no report, widget or file.
        secret = self.path("secret.pdf")
        subprocess.run(["qpdf", "--encrypt", SECRET, SECRET + "-owner", "256", "--",
                        self.path("five.pdf"), secret], check=True)
        answer_next_dialog(self.script, [secret])
        self.c.click_widget("Add files\u2026", "Button")
        wait_until(lambda: self.combine()["files"][-1:] == ["secret.pdf"], 60, "secret.pdf")
        self.press(*centre(self.row_of("secret.pdf")))
        self.c.call("ui.click", {"id": self.unlock_tool()["id"]})
        self.type_into("Password", SECRET, replace=False)
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not self.unlock_links(), 30, "secret.pdf unlocked")
        for report in (self.c.call("ui.state"), self.c.widgets(limit=100000)):
            self.assertNotIn(SECRET, json.dumps(report))

        # One open document with an edit: the menu offers it alone, staged with its note.
        self.c.call("ui.open", {"path": out})
        wait_until(lambda: self.c.call("ui.state")["documents"], 60, "the opened document")
        self.c.call("ui.command", {"id": "page.rotate"})
        wait_until(lambda: self.c.call("ui.state")["documents"][0]["dirty"], 30, "the edit")
        self.c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: self.combine()["showing"], 30, "the Combine tab")
        self.c.click_widget("Add open documents", "Button")
        wait_for_one(self.c, "out.pdf", "MenuItem")
        self.assertEqual(self.c.find("All open documents", "MenuItem"), [])
        self.c.click_widget("out.pdf", "MenuItem")
        wait_until(lambda: self.combine()["files"] == ["six.pdf", "seven.pdf", "secret.pdf",
                                                      "out.pdf"], 60, "the document")
        wait_for_one(self.c, "Includes unsaved changes", "Label")
        self.shots("combine-list-documents")
        # Quit without saving the edit, so that the settings are written as at any end.
        if self.c.call("ui.quit", {})["needs_confirmation"]:
            try:
                self.c.call("ui.key", {"key": "N", "modifiers": ["alt"]})
            except RpcError as e:
                if e.code != -32002:  # the answer dropped as the program ends
                    raise
        self.assertEqual(self.session.wait(), 0)
        self.session.__exit__(None, None, None)
        found = subprocess.run(["grep", "-rl", "--binary-files=text", SECRET, self.home],
                               capture_output=True, text=True).stdout.split()
        self.assertEqual(found, [])
        # The store was written at this end: it holds the reset columns.
        with open(os.path.join(self.home, ".local", "share", "Folvex", "store.json")) as f:
            self.assertIsNone(json.loads(json.load(f)["folvex"])["combine_columns"]["widths"])

    def size_of(self, names):
        total = sum(os.path.getsize(self.path(n)) for n in names)
        if total < 1024:
            return "%d bytes" % total
        if total < 1024 * 1024:
            return "%.1f KB" % (total / 1024)
        return "%.1f MB" % (total / 1024 / 1024)


class CombineStagingFrames(unittest.TestCase):
    """The window while a folder of 2,000 small files is staged and the pointer moves: the rows
    land over many frames, every one in the walk's order, after the files staged before."""

    FILES = 2000
    FIRST = 60  # enough cards to fill the window's view

    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-combine-frames-")
        self.many = os.path.join(self.folder, "many")
        os.makedirs(self.many)
        for i in range(self.FILES):
            write_pdf(os.path.join(self.many, "part-%d.pdf" % (i + 1)),
                      [(200 + i % 7 * 20, 300, (i % 5 / 5, 0.4, 0.6))])

    def add_folder(self, folder):
        answer_next_dialog(self.script, [folder])
        self.c.click_widget("More ways to add files", "Button")
        x, y = centre(wait_for_one(self.c, "Add folder\u2026", "MenuItem"))
        self.c.call("ui.click", {"x": x, "y": y})

    def moves(self, count, y):
        for i in range(count):
            self.c.call("ui.move", {"x": 300 + i % 60 * 5, "y": y})

    def test_staging_a_folder_lands_its_rows_over_many_frames_in_the_walks_order(self):
        c = self.c
        c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: c.call("ui.state")["combine"]["showing"], waiting_for="the Combine tab")
        # A view full of cards first, at rest.
        first_names = ["first-%d.pdf" % (i + 1) for i in range(self.FIRST)]
        first = [os.path.join(self.folder, name) for name in first_names]
        for path in first:
            write_pdf(path, [(300, 400, (0.2, 0.5, 0.8))])
        answer_next_dialog(self.script, first)
        c.click_widget("Add files\u2026")
        wait_until(lambda: c.call("ui.state")["combine"]["files"] == first_names and
                   c.call("ui.state")["progress"] is None, waiting_for="the first files")
        wait_until(lambda: "Pending" not in c.call("ui.state")["combine"]["thumbnails"],
                   waiting_for="their thumbnails")
        # A folder with nothing to add says so and stages nothing.
        empty = os.path.join(self.folder, "empty")
        os.makedirs(empty)
        self.add_folder(empty)
        wait_until(lambda: c.call("ui.state")["notice"] ==
                   "No PDFs, images or text files found in empty", waiting_for="the first notice")

        self.add_folder(self.many)
        wait_until(lambda: (lambda s: s["progress"] is not None or
                            len(s["combine"]["files"]) > self.FIRST)(c.call("ui.state")),
                   waiting_for="the staging to begin")
        landed = []
        shot = False
        while True:
            self.moves(4, 400)
            state = c.call("ui.state")
            landed.append(len(state["combine"]["files"]))
            if SHOTS and not shot and self.FIRST < landed[-1] < self.FIRST + 1000:
                shot = True  # the tab while rows land
                with open(os.path.join(SHOTS, "combine-staging-light.png"), "wb") as f:
                    f.write(c.screenshot()[1])
            if state["progress"] is None:
                break
        # Every file the walk takes lands, in the walk's order, after the first ones.
        want = first_names + ["part-%d.pdf" % (i + 1) for i in range(1000)]
        self.assertEqual(state["combine"]["files"], want)
        self.assertEqual(state["notice"], "Added the first 1000 files in many")
        # The rows came over many frames, not in one.
        self.assertGreater(len(set(landed)), 3, landed)
        if SHOTS:
            theme_shots(c, SHOTS, "combine-staged-folder")


if __name__ == "__main__":
    unittest.main()
