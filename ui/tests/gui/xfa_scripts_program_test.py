"""A dynamic XFA form's scripts in the real program under a private Xvfb: a FormCalc button adds
a row and fills it (the saved copy read back by pdftotext and qpdf, the new row seen on the screen
in both themes, the click undone as one "Run form script" step), a JavaScript button's message
box becomes the toast, and what change, exit and calculate scripts write after a fill shows on the
page and in the Fields panel at once and is what the saved datasets hold."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot, png_rgba,  # noqa: E402
                            theme_shots, wait_until, write_xfa_pdf)
from panel_steps import panel_nodes, show_tab  # noqa: E402
from xfa_layout_program_test import laid_out_notice  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
ADDED = "Second item"
SAID = "Thanks, the row is added"
ROW = 20  # every piece is 20 points high, stacked from the content area's top at (36, 36)


def piece_top(index):
    """The top (page points, y down) of the index-th piece of the laid-out form."""
    return 36 + index * ROW


def form_text():
    """A name, a JavaScript button that says something, rows of items and a FormCalc button
    that adds a row and fills its item, stacked top to bottom."""
    caption = "<caption><value><text>{}</text></value></caption>"
    return (
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
        "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"700\"/>"
        "</pageArea></pageSet>"
        "<field name=\"who\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
        "<ui><textEdit/></ui></field>"
        f"<field name=\"say\" w=\"80\" h=\"20\"><ui><button/></ui>{caption.format('Say')}"
        "<event activity=\"click\"><script contentType=\"application/x-javascript\">"
        f"xfa.host.messageBox(\"{SAID}\");</script></event></field>"
        "<subform name=\"row\" layout=\"tb\"><occur min=\"1\" max=\"-1\"/>"
        "<field name=\"item\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
        "<ui><textEdit/></ui></field></subform>"
        f"<field name=\"add\" w=\"80\" h=\"20\"><ui><button/></ui>{caption.format('Add')}"
        "<event activity=\"click\"><script contentType=\"application/x-formcalc\">"
        f"form1._row.addInstance(1).item = \"{ADDED}\"</script></event></field>"
        "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
        "<xfa:data><form1><who>Ada</who><row><item>First item</item></row></form1></xfa:data>"
        "</xfa:datasets></xdp:xdp>")


def item_fields(path):
    """The saved copy's item fields as qpdf reads them: (value, widget /Rect) by name."""
    r = subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True)
    if r.returncode not in (0, 3):
        return {}
    read = json.loads(r.stdout)
    objects = read["qpdf"][1]

    def rect(field):
        widget = objects.get("obj:" + field.get("annotation", {}).get("object", ""), {})
        return widget.get("value", {}).get("/Rect")
    return {f["fullname"]: (f.get("value"), rect(f)) for f in read["acroform"]["fields"]
            if f["fullname"].startswith("item")}


def page_on_screen(c):
    """The page's screen rectangle and its scale, once the page is on the screen."""
    wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
               "the page on the screen")
    x0, y0, x1, y1 = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
    return (x0, y0, x1, y1), (x1 - x0) / 612


def opened(case, name, template):
    """The template with its data written as a dynamic XFA form of four fields and opened in a
    program of the test's own, laid out at 100 %: the program opens and saves a copy, the
    fixture stays as written."""
    case.folder = tempfile.mkdtemp(prefix="folvex-xfa-scripts-")
    case.addCleanup(shutil.rmtree, case.folder, ignore_errors=True)
    original = os.path.join(case.folder, name)
    spec = {"xfa": "stream", "packets": [{"name": None, "text": template}],
            "needs_rendering": {"catalog": True}}
    write_xfa_pdf(spec, original)
    case.path = os.path.join(case.folder, "copy-" + name)
    shutil.copyfile(original, case.path)
    s = DISPLAY.start()
    case.c = s.__enter__().client
    case.addCleanup(s.__exit__, None, None, None)
    case.c.call("ui.open", {"path": case.path})
    case.c.call("ui.set", {"key": "zoom", "value": "100"})
    case.assertEqual(laid_out_notice(case.c), (1, 4))
    frames_drawn(case.c, 3)


def script_writes_text():
    """A name whose change and exit scripts write two other fields, and a total its calculate
    script makes from the name, stacked top to bottom."""
    def field(name, inner=""):
        return (f"<field name=\"{name}\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" "
                f"size=\"10pt\"/><ui><textEdit/></ui>{inner}</field>")

    def script(activity, text):
        return (f"<event activity=\"{activity}\"><script contentType=\"application/x-javascript\">"
                f"{text}</script></event>")
    return (
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
        "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"700\"/>"
        "</pageArea></pageSet>"
        + field("who", script("change", "form1.echo.rawValue = \"changed\";")
                + script("exit", "form1.left.rawValue = \"left by \" + form1.who.rawValue;"))
        + field("echo") + field("left")
        + field("total", "<calculate><script contentType=\"application/x-javascript\">"
                         "form1.who.rawValue + \"!\"</script></calculate>")
        + "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
        "<xfa:data><form1><who>Ada</who></form1></xfa:data></xfa:datasets></xdp:xdp>")


def saved_data(path):
    """The saved copy's XFA data and field values: the text of its datasets (the newest) and
    qpdf's values by field name."""
    r = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized",
                        path], capture_output=True, text=True)
    if r.returncode not in (0, 3):
        return "", {}
    read = json.loads(r.stdout)
    datasets = ""

    def number(key):
        return int(key.split(":")[1].split()[0]) if key.startswith("obj:") else -1
    # The newest stream holding XFA data is the highest-numbered one.
    for key, obj in sorted(read["qpdf"][1].items(), key=lambda kv: number(kv[0])):
        stream = obj.get("stream") if isinstance(obj, dict) else None
        if stream and "data" in stream:
            text = base64.b64decode(stream["data"]).decode("utf-8", "replace")
            if "<xfa:data" in text:
                datasets = text
    values = {f["fullname"]: f.get("value") for f in read["acroform"]["fields"]}
    return datasets, values


class XfaScripts(unittest.TestCase):
    def setUp(self):
        opened(self, "form.pdf", form_text())

    def notice(self, text):
        return wait_until(lambda: (self.c.call("ui.state").get("notice") or "") == text,
                          waiting_for=lambda: f"the notice {text!r} (now "
                                              f"{self.c.call('ui.state').get('notice')!r})")

    def page(self):
        return page_on_screen(self.c)

    def at(self, x, y):
        (x0, y0, _, _), scale = self.page()
        return round(x0 + x * scale), round(y0 + y * scale)

    def click_piece(self, index, x=40):
        sx, sy = self.at(36 + x, piece_top(index) + ROW / 2)
        self.c.call("ui.click", {"x": sx, "y": sy})
        frames_drawn(self.c, 3)

    def row_pixels(self, index):
        """The screen's pixels over the index-th piece's first 300 points, as RGBA bytes."""
        (x0, _, _, _), scale = self.page()
        _, png = self.c.screenshot()
        width, height, rows = png_rgba(png)
        # The same number of rows for every piece, so that two pieces compare by their looks.
        _, top = self.at(36, piece_top(index))
        bottom = top + int(ROW * scale)
        left, right = round(x0 + 36 * scale), round(x0 + 336 * scale)
        self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height)
        return b"".join(rows[y][left * 4:right * 4] for y in range(top, bottom))

    def test_a_formcalc_button_adds_a_filled_row_as_one_undoable_step(self):
        # Pieces: who 0, say 1, row 2, add 3; the click puts the new row at 3, the button at 4.
        before = self.row_pixels(3)
        self.click_piece(3)
        # The added row is laid out and drawn where the button was.
        wait_until(lambda: self.row_pixels(3) != before, 60, "the added row on the screen")
        wait_until(lambda: self.row_pixels(4) != self.row_pixels(5), 60,
                   "the button moved below the added row")
        theme_shots(self.c, SHOTS, "xfa-row-added")

        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: any(v == f"u:{ADDED}" for v, _ in item_fields(self.path).values()), 60,
                   lambda: f"the saved row (now {item_fields(self.path)!r})")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        items = item_fields(self.path)
        self.assertEqual(sorted(v for v, _ in items.values()), ["u:First item", f"u:{ADDED}"])
        (_, first), = [(v, rect) for v, rect in items.values() if v == "u:First item"]
        (_, added), = [(v, rect) for v, rect in items.values() if v == f"u:{ADDED}"]
        # The new row's widget is its own, one row below the first (PDF y goes up).
        self.assertIsNotNone(added)
        self.assertAlmostEqual(first[1] - added[1], ROW, delta=0.5)
        self.assertAlmostEqual(added[2] - added[0], 300, delta=0.5)
        text = subprocess.run(["pdftotext", "-layout", self.path, "-"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn(ADDED, text)
        self.assertLess(text.index("First item"), text.index(ADDED))

        self.c.call("ui.command", {"id": "edit.undo"})
        self.notice("Undid Run form script")
        frames_drawn(self.c, 3)
        keep_screenshot(self.c, SHOTS, "xfa-row-undone.png")
        wait_until(lambda: self.row_pixels(4) == self.row_pixels(5), 60,
                   "the button back in its place")

    def test_a_javascript_message_box_becomes_the_toast(self):
        self.click_piece(1)
        self.notice(SAID)


class XfaScriptWrites(unittest.TestCase):
    def setUp(self):
        opened(self, "writes.pdf", script_writes_text())

    def panel_values(self):
        """The Fields panel's rows and the value label after each: {name: value}."""
        nodes = panel_nodes(self.c, required=False)
        out = {}
        for i, w in enumerate(nodes):
            if w["role"] == "Button" and w.get("label") in ("who", "echo", "left", "total"):
                following = nodes[i + 1] if i + 1 < len(nodes) else {}
                out[w["label"]] = following.get("label") if following.get("role") == "Label" else None
        return out

    def test_change_exit_and_calculate_writes_show_at_once_and_are_saved(self):
        self.assertTrue(show_tab(self.c, "Form fields", "Fields"))
        wait_until(lambda: self.panel_values().get("total") == "Ada!", 60,
                   lambda: f"the opening's total (now {self.panel_values()!r})")
        (x0, y0, _, _), scale = page_on_screen(self.c)
        # Into the name field, a new name, then Tab: the fill runs the scripts.
        self.c.call("ui.click", {"x": round(x0 + 76 * scale), "y": round(y0 + 46 * scale)})
        frames_drawn(self.c, 3)
        self.c.call("ui.key", {"key": "End"})
        for _ in range(3):
            self.c.call("ui.key", {"key": "Backspace"})
        self.c.call("ui.type", {"text": "Lin"})
        self.c.call("ui.key", {"key": "Tab"})
        want = {"who": "Lin", "echo": "changed", "left": "left by Lin", "total": "Lin!"}
        wait_until(lambda: self.panel_values() == want, 60,
                   lambda: f"the scripts' writes in the Fields panel (now {self.panel_values()!r})")
        # Tab went on into Echo, whose editor shows what the change script wrote there.
        editor = lambda: (self.c.find("echo", "TextInput") or [{}])[0].get("value")  # noqa: E731
        wait_until(lambda: editor() == "changed", 60,
                   lambda: f"Echo's editor showing the write (now {editor()!r})")
        frames_drawn(self.c, 3)
        theme_shots(self.c, SHOTS, "xfa-script-writes")

        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: saved_data(self.path)[1].get("echo") == "u:changed", 60,
                   lambda: f"the saved values (now {saved_data(self.path)[1]!r})")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        datasets, values = saved_data(self.path)
        self.assertEqual({k: values.get(k) for k in want}, {k: "u:" + v for k, v in want.items()})
        for node in ("<who>Lin</who>", "<echo>changed</echo>", "<left>left by Lin</left>",
                     "<total>Lin!</total>"):
            self.assertIn(node, datasets)
        text = subprocess.run(["pdftotext", "-layout", self.path, "-"], capture_output=True,
                              text=True, check=True).stdout
        for shown in want.values():
            self.assertIn(shown, text)


if __name__ == "__main__":
    unittest.main()
