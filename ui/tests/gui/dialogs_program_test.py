"""The dialog host in the real program under a private Xvfb: the Preferences dialog driven
through the automation channel, its choices read back from the settings document after
ui.quit; and the recovery dialog over copies an earlier run left behind. Screenshots of both
dialogs in the light and the dark theme go to FOLVEX_SHOTS when that names a folder."""
import datetime
import glob
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, choose, click_and_type, frames_drawn,  # noqa: E402
                            retype, wait_for_one, wait_for_widget, wait_for_widgets, wait_for_window,
                            wait_until)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay()
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
# The session's home exists before the program starts, so files can be put there first.
start = DISPLAY.start


class Driver:
    def __init__(self, session):
        self.s = session
        self.c = session.client
        self.find = self.c.find
        self.one = self.c.widget
        self.click = self.c.click_widget

    def choose(self, row, entry):
        choose(self.c, row, entry)

    def field(self, label):
        return wait_for_one(self.c, label, "TextInput")

    def retype(self, label, text):
        return retype(self.c, label, text)

    def shot(self, name):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        frames_drawn(self.c)  # what the last request changed is on screen
        _, png = self.c.screenshot()
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(png)

    def settings(self):
        stores = glob.glob(os.path.join(self.s.home, ".local", "share", "Folvex", "**", "store.json"),
                           recursive=True)
        assert len(stores) == 1, stores
        with open(stores[0], encoding="utf-8") as f:
            return json.loads(json.load(f)["folvex"])


class Preferences(unittest.TestCase):
    def test_choices_reach_the_settings_document(self):
        with start() as session:
            d = Driver(session)
            d.c.call("ui.resize", {"width": 1280, "height": 1150})
            # The zoom box is clicked at its place: the layout must be the final one.
            wait_for_window(d.c, 1280, 1150)
            d.c.call("ui.set", {"key": "theme", "value": "light"})
            d.c.call("ui.set", {"key": "dialog", "value": "preferences"})
            wait_for_widgets(d.c, "Enable JavaScript")
            self.assertEqual(d.c.call("ui.state")["dialog"], "Preferences")
            d.shot("preferences-light.png")

            d.choose("Appearance mode", "Dark")
            d.click("Edit", "CheckBox")
            d.click("Single page", "CheckBox")
            # Typed as a person does: a single click in the middle of the box, Ctrl+A, the
            # number, Tab.
            self.assertEqual(click_and_type(d.c, "Custom zoom", "150"), "150%")
            d.click("Fast", "CheckBox")
            self.assertEqual(len(d.retype("Name on new comments", "n" * 201)), 200,
                             "the 201st character is refused")
            d.click("Flatten Fill & Sign when saving", "CheckBox")

            self.assertEqual(d.retype("Pattern", "H"), "H")
            errors = [w for w in d.c.widgets(limit=100000)
                      if w.get("label", "").startswith("`H` is a time letter")]
            self.assertEqual(len(errors), 1, "the checker's message shows beside the field")
            d.shot("preferences-pattern-error.png")
            self.assertEqual(d.retype("Pattern", "m/d/yyyy"), "m/d/yyyy")
            self.assertEqual(d.retype("Pattern", "yyyy-mm-dd"), "yyyy-mm-dd")
            today = datetime.date.today().isoformat()
            self.assertTrue(d.find(f"Today: {today}", "Label") or
                            d.find(f"Today: {(datetime.date.today() - datetime.timedelta(days=1)).isoformat()}", "Label"))
            d.click("Enable JavaScript", "CheckBox")
            d.shot("preferences-dark.png")
            # The size, the date language and last the interface language (after it the labels
            # are no longer English); each rebuilds the fonts at the next frame.
            d.choose("Interface size", "125%")
            d.choose("Language", "Deutsch")
            d.choose("Interface language", "Français")
            self.assertEqual(d.c.call("ui.state")["dialog"], "Preferences")
            self.assertEqual(d.c.call("ui.quit", {}), {"needs_confirmation": False, "quitting": True})
            self.assertEqual(session.wait(), 0)
            doc = d.settings()
            chosen = {k: doc[k] for k in ("language", "ui_scale", "theme", "default_mode", "default_layout",
                                          "default_zoom", "scroll_speed", "author", "flatten_fill_sign",
                                          "date_format", "date_language", "javascript")}
            self.assertEqual(chosen, {
                "language": "fr", "ui_scale": 1.25, "theme": "Dark", "default_mode": "edit",
                "default_layout": "single", "default_zoom": chosen["default_zoom"],
                "scroll_speed": "fast", "author": "n" * 200, "flatten_fill_sign": True,
                "date_format": "yyyy-mm-dd", "date_language": "de", "javascript": False})
            self.assertEqual(chosen["default_zoom"], "150%")


def leave_copy(home, pdf, name):
    """A copy and its description as a run that was killed leaves them (its pid holds no lock)."""
    folder = os.path.join(home, ".local", "share", "Folvex", "Recovery")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    key = f"{int(time.time()) - 120}-999999-1"
    shutil.copyfile(pdf, os.path.join(folder, key + ".pdf"))
    meta = {"key": key, "name": name, "path": pdf, "saved_at": int(time.time()) - 120,
            "encrypted": False}
    with open(os.path.join(folder, key + ".json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(meta, indent=2))
    return folder


def copies(folder):
    return sorted(n for n in os.listdir(folder) if not n.endswith(".lock"))


class Recovery(unittest.TestCase):
    def corpus_copy(self, home, name):
        source = DISPLAY.corpus("qpdf", "minimal-1.pdf")
        self.assertTrue(os.path.exists(source), source)
        target = os.path.join(home, name)
        subprocess.run(["qpdf", "--rotate=+90:1", source, target], check=True)
        return target

    def test_recover_then_save_removes_the_copy(self):
        session = start()
        pdf = self.corpus_copy(session.home, "Thesis.pdf")
        folder = leave_copy(session.home, pdf, "Thesis.pdf")
        with session:
            d = Driver(session)
            wait_for_widgets(d.c, "Recover")
            self.assertEqual(d.c.call("ui.state")["dialog"], "Recovery")
            # The dialog's rows as laid out after its first frame.
            wait_for_widget(d.c, "Thesis.pdf", "Label")
            wait_for_widget(d.c, "2 min ago", "Label")
            d.shot("recovery-light.png")
            d.c.call("ui.set", {"key": "theme", "value": "dark"})
            d.shot("recovery-dark.png")
            d.click("Recover", "Button")
            state = d.c.call("ui.state")
            self.assertIsNone(state["dialog"])
            self.assertEqual(len(state["documents"]), 1)
            doc = state["documents"][0]
            self.assertEqual((doc["path"], doc["dirty"]), (pdf, True))
            self.assertEqual(len(copies(folder)), 2)
            d.c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: not d.c.call("ui.state")["documents"][0]["dirty"],
                       waiting_for="the saved document clean")
            wait_until(lambda: copies(folder) == [], waiting_for="the recovery copy removed")

    def test_discard_removes_the_copy(self):
        session = start()
        pdf = self.corpus_copy(session.home, "a.pdf")
        folder = leave_copy(session.home, pdf, "a.pdf")
        with session:
            d = Driver(session)
            wait_for_widgets(d.c, "Discard")
            d.click("Discard", "Button")
            state = d.c.call("ui.state")
            self.assertIsNone(state["dialog"])
            self.assertEqual(state["documents"], [])
            self.assertEqual(copies(folder), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
