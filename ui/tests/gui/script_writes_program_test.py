"""Scripts that keep what they do, in the real program under a private Xvfb, on a form made by
reportlab: the "Fill note" button fills its field and shows its alert as one undo step; a
keystroke script upper-cases what is typed; this.info.Subject written in the console marks the tab
changed and reaches the saved file (pdfinfo), and a key that can't be carried is refused; the
Action Wizard's "Run a JavaScript" step does the same to a file or reports it not applied.
Saved values are read back by qpdf."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, RpcError, answer_next_dialog, choose,  # noqa: E402
                            frames_drawn, retype, start_with_scripted_dialogs, theme_shots,
                            wait_for_one, wait_for_widget, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
HERE = os.path.dirname(os.path.abspath(__file__))
# The widgets' rectangles as the form writer places them.
RECTS = {"note": (72, 700, 372, 724), "fill": (72, 640, 192, 670), "shout": (72, 570, 372, 594)}


def acroform(path):
    """Every field's value by full name, as qpdf reads them."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f.get("value") for f in j["acroform"]["fields"]}


def pdfinfo(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, check=True, text=True).stdout
    return dict(line.split(":", 1) for line in out.splitlines() if ":" in line)


class ScriptWrites(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-script-writes-")
        self.form = self.path("form.pdf")
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "reportlab_script_form.py"),
                        self.form], check=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def open_form(self):
        self.c.call("ui.open", {"path": self.form})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        wait_until(lambda: (self.state()["active"] or {}).get("pages_on_screen"),
                   waiting_for="the page on the screen")
        frames_drawn(self.c, 3)

    def dirty(self):
        return [d["dirty"] for d in self.state()["documents"] if d["active"]][0]

    def notice(self, text):
        return wait_until(lambda: text == self.state().get("notice"),
                          waiting_for=f"the notice {text!r} (now {self.state().get('notice')!r})")

    def click_field(self, name):
        x0, y0, x1, _ = self.state()["active"]["pages_on_screen"][0]["rect"]
        scale = (x1 - x0) / 612
        r = RECTS[name]
        x, y = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
        self.c.call("ui.click", {"x": x0 + x * scale, "y": y0 + (792 - y) * scale})
        frames_drawn(self.c, 3)

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), waiting_for="the save")

    def run_line(self, line):
        c = self.c
        wait_until(lambda: any(w["enabled"] and w["focusable"] for w in c.find("Console input")),
                   waiting_for="the console input")
        c.call("ui.focus", {"label": "Console input"})
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.type", {"text": line})
        wait_until(lambda: any(w["enabled"] and w["clickable"] for w in c.find("Run")),
                   waiting_for="a clickable Run")
        c.call("ui.click", {"label": "Run"})
        wait_for_widget(c, f"> {line}")

    def shout(self):
        return wait_for_one(self.c, "shout", "TextInput")

    def test_the_fill_note_button_fills_its_field_and_alerts_as_one_undo_step(self):
        self.open_form()
        self.click_field("fill")
        self.notice("Done")
        wait_until(self.dirty, waiting_for="the tab marked changed")
        theme_shots(self.c, SHOTS, "button-script-filled")
        self.save()
        self.assertEqual(acroform(self.form)["note"], "u:Filled by the button")
        self.c.call("ui.command", {"id": "edit.undo"})
        self.notice("Undid Run JavaScript")
        # One step took all of it back: the field is empty again and nothing is left to undo.
        self.save()
        self.assertIn(acroform(self.form)["note"], (None, "u:"))
        with self.assertRaisesRegex(RpcError, "edit.undo is disabled right now"):
            self.c.call("ui.command", {"id": "edit.undo"})

    def test_a_keystroke_script_upper_cases_what_is_typed(self):
        self.open_form()
        self.click_field("shout")
        wait_until(lambda: self.shout().get("focused"), waiting_for="the field focused")
        self.c.call("ui.type", {"text": "abc"})
        wait_until(lambda: self.shout()["value"] == "ABC", waiting_for="the typed text upper-cased")
        self.c.call("ui.type", {"text": "d1e"})
        wait_until(lambda: self.shout()["value"] == "ABCD1E",
                   waiting_for="more typed text upper-cased")
        theme_shots(self.c, SHOTS, "keystroke-script-typing")
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(self.dirty, waiting_for="the value committed")
        self.save()
        self.assertEqual(acroform(self.form)["shout"], "u:ABCD1E")

    def test_info_writes_in_the_console_are_kept_or_refused(self):
        self.open_form()
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        wait_for_widget(c, "JavaScript Console")
        self.run_line('this.info.CreationDate = "x"')
        wait_for_widget(c, "Error: this.info.CreationDate can't be changed by a script")
        frames_drawn(c, 3)
        self.assertFalse(self.dirty())
        self.run_line('this.info.Subject = "x"')
        wait_until(self.dirty, waiting_for="the tab marked changed")
        theme_shots(c, SHOTS, "console-info-write")
        c.call("ui.click", {"label": "Close"})
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")
        self.save()
        self.assertEqual(pdfinfo(self.form)["Subject"].strip(), "x")

    def test_the_wizard_step_writes_info_or_reports_it_not_applied(self):
        os.makedirs(self.path("in"))
        os.makedirs(self.path("out"))
        source = self.path("in/form.pdf")
        shutil.copy(self.form, source)
        c = self.c
        c.call("ui.command", {"id": "actions.wizard"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        wait_for_one(c, "New Action…", "Button", clickable=True)
        c.click_widget("New Action…", "Button")
        wait_for_one(c, "Action name:", "TextInput")
        retype(c, "Action name:", "Script the subject")
        for n, script in ((1, 'this.info.Subject = "x"'), (2, 'this.info.ModDate = "x"')):
            choose(c, "Step to add", "Run a JavaScript")
            wait_for_one(c, "Add Step", "Button", clickable=True)
            c.click_widget("Add Step", "Button")
            retype(c, f"{n}. Run a JavaScript", script)
        theme_shots(c, SHOTS, "action-javascript-steps")
        wait_for_one(c, "Save", "Button", clickable=True)
        c.click_widget("Save", "Button")
        wait_for_one(c, "Script the subject", "Button")
        frames_drawn(c, 3)
        answer_next_dialog(self.script, [source])
        answer_next_dialog(self.script, [self.path("out")])
        wait_for_one(c, "Start", "Button", clickable=True)
        c.click_widget("Start", "Button")
        self.notice("Script the subject: 0 files done; not applied: form.pdf: Run a JavaScript: "
                    "this.info.ModDate can't be changed by a script")
        theme_shots(c, SHOTS, "action-javascript-report")
        out = self.path("out/form.pdf")
        subprocess.run(["qpdf", "--check", out], check=True, capture_output=True)
        self.assertEqual(pdfinfo(out)["Subject"].strip(), "x")


if __name__ == "__main__":
    unittest.main()
