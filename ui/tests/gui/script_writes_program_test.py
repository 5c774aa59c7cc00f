"""Scripts that keep what they do, in the real program under a private Xvfb, on a form made by
reportlab: the "Fill note" button fills its field and shows its alert as one undo step; keystroke
scripts upper-case what is typed in a one-line and a multi-line field, and see a line break typed
as one; this.info.Subject written in the console marks the tab changed and reaches the saved file
(pdfinfo), a key that can't be carried is refused, and a line that throws after a field write
keeps the write and shows the error; the Action Wizard's "Run a JavaScript" steps do the same to
a file, report a step that changed nothing as not applied and name a script's error. Saved values
are read back by qpdf."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, RpcError, frames_drawn,  # noqa: E402
                            start_with_scripted_dialogs, theme_shots, wait_for_one,
                            wait_for_widget, wait_until)
from form_scripts import (acroform, click_on_page, new_action, run_console_line,  # noqa: E402
                          start_action)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
HERE = os.path.dirname(os.path.abspath(__file__))
# The widgets' rectangles as the form writer places them.
RECTS = {"note": (72, 700, 372, 724), "fill": (72, 640, 192, 670), "shout": (72, 570, 372, 594),
         "story": (72, 460, 372, 532), "blank": (400, 100, 500, 200)}
# A console line, and a wizard step, that write a field and then throw.
WRITE_THEN_THROW = 'getField("note").value = "kept"; throw new Error("after the write")'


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
        click_on_page(self.c, RECTS[name])

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), waiting_for="the save")

    def typed_into(self, name):
        return wait_for_one(self.c, name, "TextInput")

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
        wait_until(lambda: self.typed_into("shout").get("focused"), waiting_for="the field focused")
        self.c.call("ui.type", {"text": "abc"})
        wait_until(lambda: self.typed_into("shout")["value"] == "ABC",
                   waiting_for="the typed text upper-cased")
        self.c.call("ui.type", {"text": "d1e"})
        wait_until(lambda: self.typed_into("shout")["value"] == "ABCD1E",
                   waiting_for="more typed text upper-cased")
        theme_shots(self.c, SHOTS, "keystroke-script-typing")
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(self.dirty, waiting_for="the value committed")
        self.save()
        self.assertEqual(acroform(self.form)["shout"], "u:ABCD1E")

    def test_a_keystroke_script_sees_and_changes_what_is_typed_in_a_multi_line_field(self):
        self.open_form()
        c = self.c
        self.click_field("story")
        wait_until(lambda: self.typed_into("story").get("focused"), waiting_for="the field focused")
        c.call("ui.type", {"text": "once"})
        wait_until(lambda: self.typed_into("story")["value"] == "ONCE",
                   waiting_for="the typed text upper-cased")
        # Enter is the change "\n" to the script, which lets in the first line break only.
        c.call("ui.key", {"key": "Enter"})
        c.call("ui.type", {"text": "upon"})
        wait_until(lambda: self.typed_into("story")["value"] == "ONCE\nUPON",
                   waiting_for="a second line, upper-cased")
        c.call("ui.key", {"key": "Enter"})
        c.call("ui.type", {"text": " a time"})
        wait_until(lambda: self.typed_into("story")["value"] == "ONCE\nUPON A TIME",
                   waiting_for="the second line break refused")
        theme_shots(c, SHOTS, "keystroke-script-multi-line")
        self.click_field("blank")
        wait_until(self.dirty, waiting_for="the value committed")
        self.save()
        self.assertEqual(acroform(self.form)["story"], "u:ONCE\nUPON A TIME")

    def test_console_writes_are_kept_or_refused(self):
        self.open_form()
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        wait_for_widget(c, "JavaScript Console")
        run_console_line(c, 'getField("note").value = "dropped"; this.info.CreationDate = "x"')
        wait_for_widget(c, "Error: this.info.CreationDate can't be changed by a script")
        frames_drawn(c, 3)
        self.assertFalse(self.dirty())
        run_console_line(c, 'this.info.Subject = "x"')
        wait_until(self.dirty, waiting_for="the tab marked changed")
        theme_shots(c, SHOTS, "console-info-write")
        # A line that throws after a field write keeps the write, as the wizard's step does.
        run_console_line(c, WRITE_THEN_THROW)
        wait_for_widget(c, "Error: Error: after the write")
        theme_shots(c, SHOTS, "console-write-then-throw")
        c.call("ui.click", {"label": "Close"})
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")
        self.save()
        self.assertEqual(pdfinfo(self.form)["Subject"].strip(), "x")
        self.assertEqual(acroform(self.form)["note"], "u:kept")

    def test_the_wizard_steps_keep_their_writes_or_report_them_not_applied(self):
        os.makedirs(self.path("in"))
        os.makedirs(self.path("out"))
        source = self.path("in/form.pdf")
        shutil.copy(self.form, source)
        c = self.c
        c.call("ui.command", {"id": "actions.wizard"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        new_action(c, "Script the subject",
                   [("Run a JavaScript", script) for script in
                    ('this.info.Subject = "x"', 'this.info.ModDate = "x"', WRITE_THEN_THROW)])
        theme_shots(c, SHOTS, "action-javascript-steps")
        start_action(c, self.script, "Script the subject", source, self.path("out"))
        # The file written with the writes it kept is counted, the step left out named.
        self.notice("Script the subject: 1 file done; not applied: form.pdf: Run a JavaScript: "
                    "this.info.ModDate can't be changed by a script; script errors: form.pdf: "
                    "Run a JavaScript: Error: after the write")
        theme_shots(c, SHOTS, "action-javascript-report")
        out = self.path("out/form.pdf")
        subprocess.run(["qpdf", "--check", out], check=True, capture_output=True)
        self.assertEqual(pdfinfo(out)["Subject"].strip(), "x")
        self.assertEqual(acroform(out)["note"], "u:kept")


if __name__ == "__main__":
    unittest.main()
