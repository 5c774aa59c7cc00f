"""The keyboard through a form in the real program under a private Xvfb: a form made by
reportlab with every kind of field that takes a value (text, multi-line text, combo box, list box,
check boxes, a radio group), its page ordered by rows and then by columns (/Tabs set by qpdf).
Tab visits every widget once and a radio group once, in the page's order, as both the program's
state and the widget tree (ui.inspect) tell; Space ticks a check box and chooses a radio button,
the arrows walk the group, and the saved file says so (qpdf --json=2, pdftk)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot,  # noqa: E402
                            png_rgba, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftk"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FORM_SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reportlab_tab_form.py")

# The page's order, the radio group "plan" one stop at its first button (basic, top right).
ROWS = ["name", "email", "plan", "age", "country", "newsletter", "terms", "comments", "colours"]
OPTIONS = {"country": ["France", "Japan", "Peru"], "colours": ["red", "green", "blue"]}
COLUMNS = ["name", "age", "newsletter", "comments", "email", "country", "terms", "colours", "plan"]


def with_tabs(source, path, order):
    """A copy of the one-page form whose page carries /Tabs /R or /C, written by qpdf."""
    pages = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", source],
                                      capture_output=True, check=True, text=True).stdout)
    ref = pages["pages"][0]["object"]
    obj = json.loads(subprocess.run(["qpdf", "--json=2", f"--json-object={ref.split()[0]}", source],
                                    capture_output=True, check=True, text=True).stdout)
    key = f"obj:{ref}"
    page = obj["qpdf"][1][key]
    page["value"]["/Tabs"] = f"/{order}"
    update = os.path.join(os.path.dirname(path), f"tabs-{order}.json")
    with open(update, "w") as f:
        json.dump({"qpdf": [obj["qpdf"][0], {key: page}]}, f)
    subprocess.run(["qpdf", source, path, f"--update-from-json={update}"], check=True)


def acroform(path):
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f["value"] for f in j["acroform"]["fields"]}


def pdftk_values(path):
    """FieldName → FieldValue as pdftk lists them."""
    out = subprocess.run(["pdftk", path, "dump_data_fields_utf8"], capture_output=True,
                         check=True, text=True).stdout
    values, name = {}, None
    for line in out.splitlines():
        if line.startswith("FieldName: "):
            name = line[len("FieldName: "):]
        elif line.startswith("FieldValue: ") and name:
            values[name] = line[len("FieldValue: "):]
    return values


class FormKeys(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-form-keys-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.plain = os.path.join(self.folder, "plain.pdf")
        subprocess.run(["/usr/bin/python3", FORM_SCRIPT, self.plain], check=True)

    def start(self, path):
        s = DISPLAY.start()
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        wait_until(lambda: not c.call("ui.state")["documents"][0]["summary_pending"], 60,
                   "the rest of the opening")
        frames_drawn(c, 3)
        return c

    def key(self, c, key, *modifiers):
        c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(c, 3)

    def click_page(self, c, x, y):
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        s = (x1 - x0) / 612
        c.call("ui.click", {"x": x0 + x * s, "y": y0 + (792 - y) * s})
        frames_drawn(c, 3)

    def focused(self, c):
        """The focus as the program's state and as the widget tree tell it: (name, node)."""
        name = c.call("ui.state")["active"]["form_focus"]
        nodes = [w for w in c.widgets(limit=100000) if w.get("focused")]
        return name, nodes

    def walk(self, c, order, back=False):
        """Tab (or Shift+Tab) once round the form from the first field; each stop's name."""
        seen = []
        for _ in range(len(order)):
            self.key(c, "Tab", *(["shift"] if back else []))
            want = (order[::-1] if back else order[1:] + order[:1])[len(seen)]
            wait_until(lambda: self.focused(c)[0] == want, 30, f"the focus on {want}")
            name, nodes = wait_until(lambda: (lambda f: f if len(f[1]) == 1 else None)(self.focused(c)),
                                     30, f"one focused node for {want}")
            # In a combo or list box's open options the keyboard stands on the highlighted one.
            self.assertIn(nodes[0]["label"], [name, *OPTIONS.get(name, [])])
            seen.append(name)
        return seen

    def test_tab_reaches_every_field_once_by_rows_and_by_columns(self):
        for order, want in (("R", ROWS), ("C", COLUMNS)):
            with self.subTest(order=order):
                path = os.path.join(self.folder, f"form-{order}.pdf")
                with_tabs(self.plain, path, order)
                c = self.start(path)
                self.click_page(c, 172, 690)  # the full name
                wait_until(lambda: self.focused(c)[0] == "name", 30, "the name field")
                forward = self.walk(c, want)
                self.assertEqual(forward, want[1:] + want[:1])
                self.assertEqual(sorted(forward), sorted(set(forward)), "each once")
                back = self.walk(c, want, back=True)
                self.assertEqual(back, want[::-1])

    def test_space_ticks_the_box_and_chooses_the_radio_and_the_file_keeps_them(self):
        path = os.path.join(self.folder, "form-R.pdf")
        with_tabs(self.plain, path, "R")
        c = self.start(path)
        self.click_page(c, 172, 690)
        wait_until(lambda: self.focused(c)[0] == "name", 30, "the name field")
        c.call("ui.type", {"text": "Ada"})
        self.key(c, "Tab")  # email
        self.key(c, "Tab")  # the plan group, on its first button
        wait_until(lambda: self.focused(c)[0] == "plan", 30, "the plan group")
        self.key(c, "ArrowDown")
        self.key(c, "Space")  # chooses "pro"
        node = wait_until(lambda: next((w for w in self.focused(c)[1]
                                        if w.get("toggled") == "true"), None),
                          30, "the chosen button")
        self.assertEqual(node.get("hover"), "pro")
        for _ in range(3):
            self.key(c, "Tab")  # age, country, newsletter
        wait_until(lambda: self.focused(c)[0] == "newsletter", 30, "the newsletter box")
        self.key(c, "Space")
        wait_until(lambda: any(w.get("toggled") == "true" for w in self.focused(c)[1]),
                   30, "the ticked box")
        frames_drawn(c, 6)  # the page drawn again with the tick
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            keep_screenshot(c, SHOTS, f"form-keys-box-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        self.key(c, "Tab")  # terms, ticked and cleared again
        self.key(c, "Space")
        frames_drawn(c, 3)
        self.key(c, "Space")
        frames_drawn(c, 3)
        # Tab comes back to the group on its chosen button.
        for _ in range(4):
            self.key(c, "Tab")  # comments, colours, name, email
        self.key(c, "Tab")
        wait_until(lambda: self.focused(c)[0] == "plan", 30, "the plan group again")
        self.assertEqual(self.focused(c)[1][0].get("hover"), "pro")
        self.key(c, "Escape")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        values = acroform(path)
        self.assertEqual(values["name"], "u:Ada")
        self.assertEqual(values["newsletter"], "/Yes")
        self.assertEqual(values["terms"], "/Off")
        self.assertEqual(values["plan"], "/pro")
        tk = pdftk_values(path)
        self.assertEqual((tk["newsletter"], tk["plan"], tk["name"]), ("Yes", "pro", "Ada"))

    def test_the_next_document_opens_for_filling_after_preparing_a_form(self):
        c = self.start(self.plain)
        c.call("ui.command", {"id": "form.prepare"})
        wait_until(lambda: c.call("ui.state")["left_panel"] == 'Tool("form")', 30, "the form tools")
        c.call("ui.command", {"id": "form.add.text"})  # a field tool left chosen
        frames_drawn(c, 3)
        second = os.path.join(self.folder, "second.pdf")
        shutil.copy(self.plain, second)
        c.call("ui.open", {"path": second})
        wait_until(lambda: len(c.call("ui.state")["documents"]) == 2, 30, "the second tab")
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "its page")
        # Its field notice, which moves the page down, comes with the rest of the opening.
        wait_until(lambda: not c.call("ui.state")["documents"][1]["summary_pending"], 60,
                   "the rest of its opening")
        frames_drawn(c, 3)
        state = c.call("ui.state")
        self.assertEqual((state["left_panel"], state["quick_tool"]), ("AllTools", "select"))
        # A click on a field fills it: the editor opens instead of a selection or a new field.
        self.click_page(c, 172, 690)
        wait_until(lambda: self.focused(c)[0] == "name", 30, "the name field to be filled")
        c.call("ui.type", {"text": "Grace"})
        self.key(c, "Enter")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][1]["dirty"], 30, "the save")
        self.assertEqual(acroform(second)["name"], "u:Grace")
        self.assertEqual(len(acroform(second)), len(acroform(self.plain)), "no field added")

    def test_the_multi_line_editor_stops_at_the_maximum_length(self):
        c = self.start(self.plain)
        self.click_page(c, 172, 520)  # the comments, at most 100 characters
        wait_until(lambda: self.focused(c)[0] == "comments", 30, "the comments field")
        text = "Line one of the comments.\n" + "x" * 120
        c.call("ui.type", {"text": text})
        frames_drawn(c, 3)
        editor = wait_until(lambda: (c.find("comments", "TextInput") or [None])[0], 30, "the editor")
        self.assertEqual(editor["value"], text[:100])
        # The 74 x's are wider than the field: the editor breaks them onto a second and a third
        # line as the appearance does, where an editor without wrapping has two lines only.
        _, png = c.screenshot()
        _, _, rows = png_rgba(png)
        x0, y0, x1, y1 = (int(v) for v in editor["rect"])
        third = range(y0 + (y1 - y0) * 55 // 100, y0 + (y1 - y0) * 80 // 100)
        self.assertTrue(any(max(rows[y][4 * x:4 * x + 3]) < 100 for y in third
                            for x in range(x0 + 4, x0 + (x1 - x0) // 3)), "a third line")
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            keep_screenshot(c, SHOTS, f"form-keys-wrapped-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        self.key(c, "Tab")  # commits: the form takes it without a refusal
        frames_drawn(c, 3)
        self.assertNotIn("failed", c.call("ui.state").get("notice") or "")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        self.assertTrue(pdftk_values(self.plain)["comments"].startswith("Line one"))
        self.assertEqual(acroform(self.plain)["comments"], "u:" + text[:100])


if __name__ == "__main__":
    unittest.main()
