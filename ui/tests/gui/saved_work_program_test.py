"""Nothing a user saved is lost, through the real program under a private Xvfb: Revert after undo
and redo past a save gives the file as last saved (two notes and Ctrl+S; bookmarks, Save As,
seven undos and three redos), opening a file that is open already brings its tab forward, and a
save over a file that changed on disk since the tab read it asks first. The file on disk is read
with qpdf --json=2 after every step. Screenshots of the question in both themes go to
FOLVEX_SHOTS when that names a folder."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_shots import both_themes  # noqa: E402
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn,  # noqa: E402
                            start_with_scripted_dialogs, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
QUESTION = ("\u201cshared.pdf\u201d was changed on disk after this tab read it. Saving replaces "
            "those changes with this version.")


def on_disk(path):
    """What qpdf reads of the file: the notes' texts page by page, the top-level bookmarks'
    titles and each page's /Rotate."""
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    assert check.returncode == 0, check.stdout + check.stderr
    doc = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True,
                                    check=True).stdout)
    objects = doc["qpdf"][1]
    pages = [v["value"] for v in objects.values()
             if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"]
    notes = []
    for page in pages:
        for ref in page.get("/Annots", []):
            a = objects[f"obj:{ref}"]["value"]
            if a.get("/Subtype") == "/Text":
                notes.append(a.get("/Contents", "").removeprefix("u:"))
    outline = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", path],
                                        capture_output=True, text=True, check=True).stdout)
    return {"notes": sorted(notes), "bookmarks": [o["title"] for o in outline["outlines"]],
            "rotate": [p.get("/Rotate", 0) for p in pages]}


class SavedWork(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-saved-work-")

    # --- helpers ------------------------------------------------------------------------------

    def three_pages(self, name):
        path = os.path.join(self.folder, name)
        one = DISPLAY.corpus("qpdf", "minimal-1.pdf")
        subprocess.run(["qpdf", "--empty", "--pages", one, one, one, "--", path], check=True)
        return path

    def state(self):
        return self.c.call("ui.state")

    def doc(self, path):
        found = [d for d in self.state()["documents"] if d["path"] == path]
        return found[0] if found else None

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: (self.doc(path) or {}).get("active"), 60, f"{path} in front")

    def labels(self):
        """Every text drawn: labels, and the bookmark rows' selectable titles."""
        return [w.get("label") for w in self.c.widgets(limit=100000)]

    def widget(self, label, role):
        return wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                                   if w.get("label") == label and w["role"] == role],
                          60, f"{role} {label!r}")[0]

    def panel(self, name):
        for _ in range(3):
            if self.state()["right_panel"] == name:
                return
            self.c.call("ui.click", {"id": self.widget(name, "Button")["id"]})
            try:
                wait_until(lambda: self.state()["right_panel"] == name, 10, f"the {name} tab",
                           retry=True)
            except AssertionError:
                continue
        self.assertEqual(self.state()["right_panel"], name)

    def add_note(self, text):
        field = self.widget("Add a comment", "TextInput")
        self.c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                            if w["id"] == field["id"] and w.get("focused")], 30, "the field focused")
        self.c.call("ui.type", {"text": text})
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: text in self.labels(), 30, f"the note {text!r}")

    def key(self, key, *modifiers):
        self.c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(self.c, 2)

    def steps(self, count, redo=False):
        """Ctrl+Z (Ctrl+Shift+Z for redo) `count` times; each key is handled in its frame."""
        word = "Redid" if redo else "Undid"
        for _ in range(count):
            self.key("Z", "ctrl", *(["shift"] if redo else []))
            wait_until(lambda: (self.state()["notice"] or "").startswith(word), 30, word)

    def revert(self):
        self.c.call("ui.command", {"id": "file.revert"})
        self.c.call("ui.click", {"id": self.widget("Revert", "Button")["id"]})
        wait_until(lambda: self.state()["notice"] == "Reverted to the last saved version", 30,
                   "the revert")

    def saved(self, path):
        wait_until(lambda: not self.doc(path)["dirty"] and
                   (self.state()["notice"] or "").startswith("Saved"), 60, "the save")

    def turned_and_saved(self, path):
        """The first page turned, Ctrl+S, and what the file then holds."""
        self.c.call("ui.command", {"id": "page.rotate"})
        wait_until(lambda: self.doc(path)["dirty"], 30, "the page turned")
        self.key("S", "ctrl")
        self.saved(path)
        return on_disk(path)

    # --- Revert -------------------------------------------------------------------------------

    def test_revert_after_undoing_past_the_save_gives_the_saved_notes(self):
        path = self.three_pages("notes.pdf")
        self.open(path)
        self.panel("Comments")
        first = on_disk(path)
        self.add_note("First note")
        self.add_note("Second note")
        self.assertEqual(on_disk(path), first, "nothing written before the save")
        self.key("S", "ctrl")
        self.saved(path)
        both = on_disk(path)
        self.assertEqual(both["notes"], ["First note", "Second note"])
        self.key("Z", "ctrl")
        wait_until(lambda: self.doc(path)["dirty"], 30, "the undo")
        self.assertNotIn("Second note", self.labels())
        self.assertEqual(on_disk(path), both, "undo writes nothing")
        self.revert()
        wait_until(lambda: "Second note" in self.labels(), 30, "both notes shown again")
        self.assertIn("First note", self.labels())
        self.assertFalse(self.doc(path)["dirty"])
        self.assertEqual(on_disk(path), both, "revert writes nothing")
        # The next save keeps them, with the change made after the revert.
        after = self.turned_and_saved(path)
        self.assertEqual(after["notes"], ["First note", "Second note"])
        self.assertEqual(after["rotate"], [90, 0, 0])

    def add_bookmark(self, title):
        before = len(self.state()["documents"])
        self.c.call("ui.command", {"id": "bookmark.add"})
        wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                            if w["role"] == "TextInput" and w.get("focused")], 30,
                   "the rename field focused")
        self.key("A", "command")
        self.c.call("ui.type", {"text": title})
        self.key("Enter")
        wait_until(lambda: title in self.labels(), 30,
                   lambda: f"the bookmark {title!r} in {self.labels()}")
        self.assertEqual(len(self.state()["documents"]), before)

    def test_revert_after_save_as_seven_undos_and_three_redos_gives_the_saved_bookmarks(self):
        source = self.three_pages("plain.pdf")
        self.open(source)
        self.add_bookmark("Chapter one")          # two steps: added, renamed
        self.add_bookmark("Chapter two")          # two more
        for _ in range(3):                        # three turned pages
            self.c.call("ui.command", {"id": "page.rotate"})
            frames_drawn(self.c, 2)
        target = os.path.join(self.folder, "saved-as.pdf")
        answer_next_dialog(self.script, [target])
        self.c.call("ui.command", {"id": "file.save_as"})
        wait_until(lambda: self.doc(target) and not self.doc(target)["dirty"], 60, "the Save As")
        saved = on_disk(target)
        self.assertEqual(saved["bookmarks"], ["Chapter one", "Chapter two"])
        self.assertEqual(saved["rotate"], [270, 0, 0])
        self.assertEqual(on_disk(source)["bookmarks"], [], "the source stays as it was")

        self.steps(7)
        self.assertEqual(on_disk(target), saved)
        self.assertNotIn("Chapter one", self.labels())
        self.steps(3, redo=True)
        self.assertEqual(on_disk(target), saved)
        self.revert()
        wait_until(lambda: "Chapter two" in self.labels(), 30, "the saved bookmarks shown")
        self.assertIn("Chapter one", self.labels())
        self.assertFalse(self.doc(target)["dirty"])
        self.assertEqual(on_disk(target), saved)
        after = self.turned_and_saved(target)
        self.assertEqual(after["bookmarks"], ["Chapter one", "Chapter two"])
        self.assertEqual(after["rotate"], [0, 0, 0])

    # --- One file, one tab --------------------------------------------------------------------

    def test_opening_an_open_file_brings_its_tab_forward(self):
        path = self.three_pages("once.pdf")
        other = self.three_pages("other.pdf")
        link = os.path.join(self.folder, "link.pdf")
        os.symlink(path, link)
        self.open(path)
        self.open(other)
        reply = self.c.call("ui.open", {"path": path})
        self.assertTrue(reply.get("already_open"), reply)
        frames_drawn(self.c, 2)
        self.assertEqual(len(self.state()["documents"]), 2)
        self.assertTrue(self.doc(path)["active"])
        # Another name of the same file, and the Open dialog.
        self.open(other)
        self.c.call("ui.open", {"path": link})
        frames_drawn(self.c, 2)
        self.assertEqual(len(self.state()["documents"]), 2)
        self.assertTrue(self.doc(path)["active"])
        self.open(other)
        answer_next_dialog(self.script, [path])
        self.c.call("ui.command", {"id": "file.open"})
        wait_until(lambda: self.doc(path)["active"], 30, "the open tab in front")
        self.assertEqual(len(self.state()["documents"]), 2)

    def test_a_save_over_a_file_changed_since_the_tab_read_it_asks_first(self):
        shared = self.three_pages("shared.pdf")
        other = self.three_pages("other.pdf")
        self.open(shared)
        self.panel("Comments")
        self.add_note("Tab one's note")
        # The other tab is saved over the same file.
        self.open(other)
        self.c.call("ui.command", {"id": "page.rotate"})
        wait_until(lambda: self.doc(other)["dirty"], 30, "the page turned")
        answer_next_dialog(self.script, [shared])
        self.c.call("ui.command", {"id": "file.save_as"})
        wait_until(lambda: [d for d in self.state()["documents"]
                            if d["path"] == shared and not d["dirty"] and d["active"]], 60,
                   "the second tab saved over the file")
        theirs = on_disk(shared)
        self.assertEqual(theirs, {"notes": [], "bookmarks": [], "rotate": [90, 0, 0]})

        # The first tab's save asks; Cancel keeps the file as the second tab wrote it.
        # Opening the path brings the first of its tabs forward: the one with the note.
        first_tab = next(d["tab"] for d in self.state()["documents"] if d["dirty"])
        self.assertEqual(first_tab, 0)
        self.c.call("ui.open", {"path": shared})
        wait_until(lambda: self.state()["documents"][0]["active"], 30, "the first tab in front")
        self.key("S", "ctrl")
        wait_until(lambda: self.state()["dialog"] == "SaveOverChanged", 30, "the question")
        wait_until(lambda: QUESTION in self.labels(), 30, "the question's sentence")
        both_themes(self.c, "save-over-changed")
        self.c.call("ui.click", {"id": self.widget("Cancel", "Button")["id"]})
        wait_until(lambda: self.state()["dialog"] is None, 30, "the question closed")
        self.assertEqual(on_disk(shared), theirs)
        self.assertTrue(self.state()["documents"][first_tab]["dirty"])

        # Asked again, Save anyway writes this tab's version; the next save asks nothing.
        self.key("S", "ctrl")
        wait_until(lambda: self.state()["dialog"] == "SaveOverChanged", 30, "the question")
        self.c.call("ui.click", {"id": self.widget("Save anyway", "Button")["id"]})
        wait_until(lambda: not self.state()["documents"][first_tab]["dirty"], 60, "the save")
        mine = on_disk(shared)
        self.assertEqual(mine, {"notes": ["Tab one's note"], "bookmarks": [], "rotate": [0, 0, 0]})
        self.add_note("Another note")
        self.key("S", "ctrl")
        wait_until(lambda: not self.state()["documents"][first_tab]["dirty"], 60, "the save")
        self.assertIsNone(self.state()["dialog"])
        self.assertEqual(on_disk(shared)["notes"], ["Another note", "Tab one's note"])

        # Another program writing the file in place is a change too.
        subprocess.run(["qpdf", "--replace-input", shared, "--rotate=+180:2"], check=True)
        changed = on_disk(shared)
        self.c.call("ui.command", {"id": "page.rotate"})
        wait_until(lambda: self.state()["documents"][first_tab]["dirty"], 30, "the page turned")
        self.key("S", "ctrl")
        wait_until(lambda: self.state()["dialog"] == "SaveOverChanged", 30, "the question")
        self.assertEqual(on_disk(shared), changed)


if __name__ == "__main__":
    unittest.main()
