"""The application's own dialogs in the real program under a private Xvfb: Revert on a turned
copy, the recovery dialog after a kill, Summarize Options, About with a stub xdg-open that logs
what it is given, Keyboard shortcuts, the JavaScript Console, Document JavaScripts and the
Appearance cards of Preferences. Screenshots of each in the light and the dark theme go to
FOLVEX_SHOTS when that names a folder."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_shots import (StubOpener, both_themes, pixels_of, recovery_copies,  # noqa: E402
                          shot, state)
from folvex_control import (ProgramDisplay, frames_drawn,  # noqa: E402
                            wait_for_one, wait_for_widget, wait_until, write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
REVERT = ("Revert to the previously saved version of \u201cminimal-1.pdf\u201d? Changes since "
          "then can't be undone afterwards.")
SHORTCUT_KEYS = [
    "Ctrl+O", "Ctrl+S", "Ctrl+Shift+S", "Ctrl+W", "Ctrl+Shift+W", "Ctrl+P", "Ctrl+D", "Ctrl+Z",
    "Ctrl+Shift+Z", "Ctrl+F", "Ctrl+Shift+F", "Ctrl+K", "Ctrl+3", "Ctrl+L", "Ctrl+H",
    "Ctrl+Shift+N", "Ctrl+,", "Ctrl+J", "Ctrl+B", "Ctrl+G / Ctrl+Shift+G", "Ctrl+C",
    "Double-click", "Esc", "Ctrl+1", "Ctrl+0", "Ctrl+2", "Ctrl++ / Ctrl+\u2212",
    "Ctrl+Shift++ / Ctrl+Shift+\u2212", "Home / End",
    "\u2190 / \u2192, Ctrl+\u2190 / Ctrl+\u2192", "V", "H / Space (hold)", "Delete", "Ctrl+A"]


def pixel(c, x, y):
    return pixels_of(c, [x, y, x + 1, y + 1])[0]


def command(c, name):
    c.call("ui.command", {"id": name})
    frames_drawn(c)


def pages_of(path):
    doc = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True,
                                    check=True).stdout)
    return [v["value"] for v in doc["qpdf"][1].values()
            if isinstance(v, dict) and isinstance(v.get("value"), dict)
            and v["value"].get("/Type") == "/Page"]


class Copies:
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-app-dialogs-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def copy(self, name="minimal-1.pdf"):
        target = os.path.join(self.folder, name)
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), target)
        return target

    def open(self, c, path):
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] for d in state(c)["documents"]),
                   waiting_for=f"{path} open")

    def dirty(self, c):
        return state(c)["documents"][0]["dirty"]


class Revert(Copies, unittest.TestCase):
    def test_cancel_keeps_the_change_and_revert_reloads_the_saved_file(self):
        path = self.copy()
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, path)
            command(c, "page.rotate")
            wait_until(lambda: self.dirty(c), waiting_for="the page turned")
            command(c, "file.revert")
            wait_for_widget(c, REVERT, "Label")
            both_themes(c, "revert")
            c.click_widget("Cancel", "Button")
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")
            self.assertTrue(self.dirty(c))
            command(c, "file.revert")
            c.click_widget("Revert", "Button")
            wait_until(lambda: not self.dirty(c), waiting_for="the document reverted")
            command(c, "file.save")
            wait_until(lambda: not self.dirty(c), waiting_for="the document saved")
        self.assertNotIn("/Rotate", pages_of(path)[0])


class Recovery(Copies, unittest.TestCase):
    def test_a_killed_run_offers_its_copy_then_recover_or_discard(self):
        home = tempfile.mkdtemp(prefix="folvex-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        fast = {"FOLVEX_TEST_AUTOSAVE_SECONDS": "1"}

        def copies():
            return recovery_copies(home)

        def crash(path):
            with DISPLAY.start(env=fast, home=home) as s:
                self.open(s.client, path)
                command(s.client, "page.rotate")
                wait_until(lambda: len(copies()) == 2, waiting_for="the autosaved copy")
                os.kill(s.control["pid"], signal.SIGKILL)
                s.wait()

        path = self.copy("edited.pdf")
        crash(path)
        with DISPLAY.start(env=fast, home=home) as s:
            c = s.client
            wait_until(lambda: state(c)["dialog"] == "Recovery", waiting_for="the recovery dialog")
            wait_for_widget(c, "edited.pdf", "Label")
            wait_for_widget(c, "just now", "Label")
            both_themes(c, "recovery")
            c.click_widget("Recover", "Button")
            docs = wait_until(lambda: state(c)["documents"], waiting_for="the recovered tab")
            self.assertEqual((docs[0]["path"], docs[0]["dirty"]), (path, True))
            command(c, "file.save")
            wait_until(lambda: not self.dirty(c), waiting_for="the recovered document saved")
        self.assertEqual(pages_of(path)[0].get("/Rotate"), 90, "the edit came back")

        crash(path)
        with DISPLAY.start(env=fast, home=home) as s:
            c = s.client
            wait_until(lambda: state(c)["dialog"] == "Recovery", waiting_for="the recovery dialog")
            c.click_widget("Discard", "Button")
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")
            self.assertEqual(state(c)["documents"], [])
            wait_until(lambda: copies() == [], waiting_for="the copies deleted")
        with DISPLAY.start(env=fast, home=home) as s:
            c = s.client
            frames_drawn(c, 3)
            self.assertIsNone(state(c)["dialog"], "nothing left to recover")


def commented(path):
    """One page with three notes by two authors."""
    notes = [(b"Ann", b"first"), (b"Bo", b"second"), (b"Ann", b"third")]
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>"]
    for i, (author, text) in enumerate(notes):
        objects.append(b"<< /Type /Annot /Subtype /Text /Rect [%d 700 %d 720] /T (%s) /Contents (%s) >>"
                       % (50 + 40 * i, 70 + 40 * i, author, text))
    write_objects(path, objects)


class Summarize(Copies, unittest.TestCase):
    def test_the_picked_sort_stays_and_create_opens_the_summary(self):
        path = os.path.join(self.folder, "notes.pdf")
        commented(path)
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, path)
            command(c, "comment.summarize")
            sort = wait_for_one(c, "Sort comments by", "Button")
            self.assertEqual(sort.get("hover"), "Page")
            c.click_widget("Sort comments by", "Button")
            c.click_widget("Author", "MenuItem")
            wait_until(lambda: not c.find("Author", "MenuItem"), waiting_for="the list closed")
            both_themes(c, "summarize")
            c.click_widget("Cancel", "Button")
            command(c, "comment.summarize")
            sort = wait_for_one(c, "Sort comments by", "Button")
            self.assertEqual(sort.get("hover"), "Author")
            c.click_widget("Create PDF Comment Summary", "Button")
            wait_until(lambda: state(c)["notice"] == "Created a comment summary",
                       waiting_for="the summary")
            names = [d["name"] for d in state(c)["documents"]]
            self.assertTrue(any(n.startswith("Summary of comments on ") for n in names), names)


class AboutAndShortcuts(Copies, unittest.TestCase):
    def test_about_tabs_wordmark_and_a_link(self):
        opener = StubOpener(self.folder)
        with DISPLAY.start(env=opener.env) as s:
            c = s.client
            command(c, "help.about")
            wait_for_widget(c, "Version 0.6.0", "Label")
            # The dialog's mark and wordmark are drawn last, above Home's own mark.
            marks = wait_until(lambda: len(c.find("Folvex", "Label")) >= 2 and
                               c.find("Folvex", "Label")[-2:], waiting_for="the mark and the wordmark")
            self.assertEqual([round(w["rect"][3] - w["rect"][1]) for w in marks], [40, 26])
            self.assertTrue([w for w in c.widgets(limit=100000)
                             if w.get("label", "").startswith("Pages drawn with MuPDF")])
            wordmark = marks[1]
            for theme, letters in (("light", lambda p: max(p) < 80), ("dark", lambda p: min(p) > 230)):
                c.call("ui.set", {"key": "theme", "value": theme})
                self.assertTrue([p for p in pixels_of(c, wordmark["rect"]) if letters(p)],
                                f"the wordmark's letters suit the {theme} theme")
            both_themes(c, "about")
            c.click_widget("Models", "Tab")
            wait_until(lambda: c.widget("Models", "Tab").get("selected"),
                       waiting_for="the Models tab chosen")
            both_themes(c, "about-models")
            c.click_widget("Close", "Button")
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="About closed")
            command(c, "help.about")
            models = wait_for_one(c, "Models", "Tab")
            self.assertTrue(models.get("selected"))
            self.assertFalse(c.find("Version 0.6.0", "Label"))
            c.click_widget("About", "Tab")
            # Home has the same links under the dialog: the dialog's are drawn last.
            link = wait_until(lambda: c.find("Folvex web page", "Button")[-1:],
                              waiting_for="the dialog's links")[0]
            c.call("ui.click", {"id": link["id"]})
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="About closed by the link")
            wait_until(lambda: opener.logged() == ["https://folvex.org"],
                       waiting_for="the opener to log the address")

    def test_shortcuts_lists_the_rows_in_order_in_a_bounded_area(self):
        with DISPLAY.start() as s:
            c = s.client
            command(c, "help.shortcuts")
            wait_for_widget(c, "Keyboard shortcuts", "Label")
            area = wait_for_one(c, "Shortcuts", "ScrollView")
            self.assertLessEqual(area["rect"][3] - area["rect"][1], 460.5)
            labels = [w["label"] for w in c.widgets(limit=100000) if w["role"] == "Label"]
            keys = [l for l in labels if l in SHORTCUT_KEYS]
            self.assertEqual(keys, SHORTCUT_KEYS)
            self.assertIn("Zoom in / out (also pinch or Ctrl-scroll)", labels)
            both_themes(c, "shortcuts")
            c.click_widget("Close", "Button")
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="the list closed")


class Scripts(Copies, unittest.TestCase):
    def field(self, c, label):
        return wait_for_one(c, label, "TextInput")

    def type_into(self, c, label, text):
        c.call("ui.focus", {"id": self.field(c, label)["id"]})
        wait_until(lambda: self.field(c, label).get("focused"), waiting_for=f"{label} focused")
        c.call("ui.type", {"text": text})
        frames_drawn(c)

    def test_console_keys_clear_and_the_off_warning(self):
        path = self.copy()
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, path)
            command(c, "tools.js_console")
            wait_for_widget(c, "Output appears here.", "Label")
            self.type_into(c, "Console input", "1+1")
            c.call("ui.key", {"key": "Enter"})
            wait_until(lambda: self.field(c, "Console input")["value"] == "1+1\n",
                       waiting_for="a new line in the field")
            self.assertFalse(c.find("> 1+1", "Label"), "Enter alone runs nothing")
            c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
            wait_for_widget(c, "> 1+1", "Label")
            wait_for_widget(c, "2", "Label")
            both_themes(c, "console")
            c.click_widget("Clear", "Button")
            wait_for_widget(c, "Output appears here.", "Label")
            c.call("ui.set", {"key": "javascript", "value": "false"})
            wait_for_widget(c, "JavaScript is turned off (Preferences \u25b8 JavaScript).", "Label")
            shot(c, "console-off-light.png")

    def saved_scripts(self, c, path):
        """Saves the document and answers its /JavaScript name tree's /Names as qpdf reads it:
        a list of (key, action) with the action's dictionary looked up."""
        command(c, "file.save")
        wait_until(lambda: not self.dirty(c), waiting_for="the document saved")
        doc = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True,
                                        check=True).stdout)["qpdf"][1]
        catalog = next(v["value"] for v in doc.values()
                       if isinstance(v, dict) and isinstance(v.get("value"), dict)
                       and v["value"].get("/Type") == "/Catalog")
        names = catalog["/Names"]["/JavaScript"]["/Names"]
        return [(names[i], doc["obj:" + names[i + 1]]["value"])
                for i in range(0, len(names) - 1, 2)]

    def undo_says(self, c, notice):
        command(c, "edit.undo")
        wait_until(lambda: state(c)["notice"] == notice, waiting_for=f"the notice {notice!r}")

    def test_document_scripts_save_list_and_delete_each_one_undo_step(self):
        path = self.copy()
        with DISPLAY.start() as s:
            c = s.client
            self.open(c, path)
            command(c, "tools.document_js")
            wait_for_widget(c, "This document has no document-level scripts.", "Label")
            self.type_into(c, "Script name", " init ")
            self.type_into(c, "Script source", "var a = 1;")
            c.click_widget("Save", "Button")
            wait_until(lambda: any(w.get("selected") for w in c.find("init", "Button")),
                       waiting_for="the saved script listed as the one edited")
            both_themes(c, "document-scripts")
            self.assertEqual(self.saved_scripts(c, path),
                             [("u:init", {"/S": "/JavaScript", "/JS": "u:var a = 1;"})])
            c.click_widget("Delete", "Button")
            wait_for_widget(c, "This document has no document-level scripts.", "Label")
            self.assertEqual(self.field(c, "Script name")["value"], "")
            self.assertEqual(self.field(c, "Script source")["value"], "")
            both_themes(c, "document-scripts-deleted")
            self.assertEqual(self.saved_scripts(c, path), [])
            # One undo step each: the first brings the script back, the second takes it away.
            self.undo_says(c, "Undid Delete document JavaScript")
            wait_for_widget(c, "init", "Button")
            self.undo_says(c, "Undid Edit document JavaScript")
            wait_for_widget(c, "This document has no document-level scripts.", "Label")
            self.assertFalse(c.find("init", "Button"))


class Appearance(unittest.TestCase):
    def active_card(self, c):
        active = wait_for_one(c, "Active", "Label")
        dark = c.widget("Dark theme", "Label")
        return "dark" if abs(active["rect"][0] - dark["rect"][2]) < 20 else "light"

    def test_a_choice_runs_the_command_and_each_card_keeps_its_palette(self):
        with DISPLAY.start() as s:
            c = s.client
            c.call("ui.resize", {"width": 1280, "height": 1150})
            c.call("ui.set", {"key": "theme", "value": "light"})
            command(c, "app.preferences")
            wait_for_widget(c, "Appearance mode", "Button")
            self.assertEqual(self.active_card(c), "light")
            for name, want in (("Dark theme preview", (38, 38, 42)),
                               ("Light theme preview", (255, 255, 255))):
                x0, y0, x1, y1 = c.widget(name, "Label")["rect"]
                # The left pane below its thumbnails is the window fill.
                self.assertEqual(pixel(c, x0 + 2, y1 - 6), want, name)
            both_themes(c, "appearance")
            c.click_widget("Appearance mode", "Button")
            c.click_widget("Dark", "MenuItem")
            wait_until(lambda: state(c)["theme"] == "Dark", waiting_for="the dark theme")
            self.assertEqual(state(c)["theme_preference"], "Dark")
            wait_until(lambda: self.active_card(c) == "dark", waiting_for="Active on the Dark card")
            x0, y0, x1, y1 = c.widget("Light theme preview", "Label")["rect"]
            self.assertEqual(pixel(c, x0 + 2, y1 - 6), (255, 255, 255), "the light card stays light")
            shot(c, "appearance-chosen-dark.png")
            c.click_widget("Appearance mode", "Button")
            c.click_widget("Use system setting", "MenuItem")
            wait_until(lambda: state(c)["theme_preference"] == "System",
                       waiting_for="the system setting")
            frames_drawn(c)
            self.assertEqual(self.active_card(c), state(c)["theme"].lower())


if __name__ == "__main__":
    unittest.main(verbosity=2)
