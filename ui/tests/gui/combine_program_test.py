"""The Combine tab in the real program under a private Xvfb, with the file dialogs answered by a
script: staging three PDFs of distinct text, a PNG and a broken file; the tab's keys and its own
undo; the skip prompt; and the combined file, saved and checked by qpdf, pdfinfo and pdftotext.
Screenshots of the empty state, the Combine button's hover and the skip prompt in both themes
go to FOLVEX_SHOTS."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn,  # noqa: E402
                            pdfinfo_pages, start_with_scripted_dialogs, wait_for_one,
                            wait_until, worded_pages)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "pdftotext"))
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
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        for theme in ("light", "dark"):
            self.c.call("ui.set", {"key": "theme", "value": theme})
            frames_drawn(self.c, 3)
            with open(os.path.join(SHOTS, "%s-%s.png" % (name, theme)), "wb") as f:
                f.write(self.c.screenshot()[1])
        self.c.call("ui.set", {"key": "theme", "value": "light"})
        frames_drawn(self.c, 2)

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

        out = self.path("out.pdf")
        answer_next_dialog(self.script, [out])
        c.call("ui.command", {"id": "file.save_as"})
        wait_until(lambda: os.path.exists(out) and not any(
            d["dirty"] for d in c.call("ui.state")["documents"]), 60, "the save")
        check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual(pdfinfo_pages(out), 6)
        order = ["Bravo one", "Alpha one", "Alpha two", "Charlie one", "Charlie two",
                 "Charlie three"]
        for page, words in enumerate(order, 1):
            with self.subTest(page=page):
                text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), out, "-"],
                                      capture_output=True, text=True, check=True).stdout
                self.assertEqual(text.strip(), words)
        outlines = json.loads(subprocess.run(
            ["qpdf", "--json=2", "--json-key=outlines", out], capture_output=True, text=True,
            check=True).stdout)["outlines"]
        self.assertEqual([(o["title"], o["destpageposfrom1"]) for o in outlines],
                         [("bravo", 1), ("alpha", 2), ("charlie", 4)])


if __name__ == "__main__":
    unittest.main()
