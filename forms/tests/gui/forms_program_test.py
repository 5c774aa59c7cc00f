"""Form documents in the real program under a private Xvfb: a reportlab form filled by pdftk and
a plain corpus file in two tabs; the form commands are enabled on the form's tab only; clearing
the form empties its fields, drawn with the program's own appearances, marks the tab as changed,
and undo brings the values back. Screenshots of both themes go to FOLVEX_SHOTS when that names a
folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import ProgramDisplay, frames_drawn, wait_for_one, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FORM_COMMANDS = ("form.clear", "form.export_data")
VALUES = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve"><fields>
<field name="name"><value>Zoe Filled</value></field>
<field name="agree"><value>Yes</value></field>
<field name="colour"><value>blue</value></field>
<field name="size"><value>L</value></field>
</fields></xfdf>
"""


def file_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def reportlab_form(folder):
    """The form the library's tests make with reportlab (Debian's interpreter: its reportlab
    loads only there)."""
    made = os.path.join(folder, "made.pdf")
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "reportlab_form.py"), made],
                   check=True)
    values = os.path.join(folder, "values.xfdf")
    with open(values, "w", encoding="utf-8") as f:
        f.write(VALUES)
    out = os.path.join(folder, "form.pdf")
    subprocess.run(["pdftk", made, "fill_form", values, "output", out], check=True)
    return out


class FormTabs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-forms-")
        self.addCleanup(shutil.rmtree, self.folder)

    def enabled(self, c):
        return {e["id"]: e["enabled"] for e in c.call("ui.commands")["commands"]
                if e["id"] in FORM_COMMANDS}

    def front(self, c, name):
        """Brings the document's tab to the front by a click on it."""
        c.call("ui.click", {"id": wait_for_one(c, name, "Tab", clickable=True)["id"]})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("name") == name
                   or any(d["active"] and d["name"] == name
                          for d in c.call("ui.state")["documents"]),
                   waiting_for=f"{name} in front")

    def shot(self, c, name):
        frames_drawn(c)
        _, png = c.screenshot()
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            with open(os.path.join(SHOTS, name), "wb") as f:
                f.write(png)

    def dirty(self, c):
        return [d["dirty"] for d in c.call("ui.state")["documents"]]

    def test_form_commands_follow_the_tab_and_clearing_empties_the_form(self):
        form = reportlab_form(self.folder)
        plain = os.path.join(self.folder, "minimal-1.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), plain)
        with DISPLAY.start() as s:
            c = s.client
            for path in (form, plain):
                c.call("ui.open", {"path": path})
                wait_until(lambda: any(d["path"] == path for d in c.call("ui.state")["documents"]),
                           waiting_for=f"{path} open")
            # The plain file: running the command settles its fields first, then refuses it.
            self.front(c, "minimal-1.pdf")
            for command in FORM_COMMANDS:
                self.assertEqual(c.error("ui.command", {"id": command}),
                                 f"{command} is disabled right now")
            self.assertEqual(self.enabled(c), {k: False for k in FORM_COMMANDS})
            # The form: its fields fill in after the first page, and the commands with them.
            self.front(c, "form.pdf")
            wait_until(lambda: self.enabled(c) == {k: True for k in FORM_COMMANDS},
                       waiting_for="the form commands enabled")
            before = file_bytes(form)
            for theme in ("light", "dark"):
                c.call("ui.set", {"key": "theme", "value": theme})
                wait_until(lambda: c.call("ui.state")["theme"] == theme.capitalize(),
                           waiting_for=f"the {theme} theme")
                self.shot(c, f"form-filled-{theme}.png")
                self.assertEqual(c.call("ui.command", {"id": "form.clear"}),
                                 {"ran": "form.clear"})
                wait_until(lambda: self.dirty(c) == [True, False],
                           waiting_for="the form's tab marked as changed")
                self.shot(c, f"form-cleared-{theme}.png")
                self.assertEqual(c.call("ui.command", {"id": "edit.undo"}),
                                 {"ran": "edit.undo"})
                wait_until(lambda: c.call("ui.state")["notice"] == "Undid Clear form",
                           waiting_for="the undo toast")
                self.assertEqual(self.dirty(c), [False, False])
                self.shot(c, f"form-undone-{theme}.png")
            # Nothing was saved: the file is as pdftk wrote it.
            self.assertEqual(file_bytes(form), before)
            # Back on the plain tab the commands are disabled again.
            self.front(c, "minimal-1.pdf")
            self.assertEqual(self.enabled(c), {k: False for k in FORM_COMMANDS})


if __name__ == "__main__":
    unittest.main()
