"""Damaged field trees in the real program under a private Xvfb: the forms field_shapes.py
writes (a widget repeating its group's name without /Parent, /Fields listing widgets, cycles, a
widget on several pages) are opened one by one; the Signatures tab lists the signature fields
the Fields tab lists, by name, and the Fields tab lists each name once. In the radio groups whose
widgets name their field by /Parent alone (one listed in /Fields, one reached only through its
widgets), every button is highlighted, a click on each group's second button chooses it, and
qpdf reads the saved choice. Three buttons that are each their own field named "size" are one
group: the Fields tab lists it once, each button is chosen by a click and from the keyboard, and
qpdf reads the value and every widget's state in each saved file.
Screenshots of both tabs and of the chosen buttons in both themes go to FOLVEX_SHOTS when that
names a folder."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn,  # noqa: E402
                            mutool_pixels, png_rgba, scripted_dialogs, theme_shots,
                            wait_until)
from panel_steps import open_document, panel_nodes, show_tab  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
SIGNATURE_ROW = "Unsigned signature field: "

# Each file's fields as qpdf names them (field_shapes.py), the signature fields among them.
FILES = {
    "named_kid.pdf": ({"Group1", "Approval"}, {"Approval"}),
    "unlisted_terminal.pdf": ({"Name", "Witness"}, {"Witness"}),
    "cyclic.pdf": ({"Sig1", "Outer.Inner", "Loop", "Sig2"}, {"Sig1", "Sig2"}),
    "shared_widget.pdf": ({"Shared", "Countersign"}, {"Countersign"}),
}


class FieldShapes(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-field-shapes-")
        self.addCleanup(shutil.rmtree, self.folder)
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "field_shapes.py"),
                        self.folder], check=True)

    def labels(self, c):
        return [w.get("label") or "" for w in panel_nodes(c, required=False)]

    def rows(self, c, names):
        """The names among the panel's labels: a Fields row is labelled with its field's name, a
        Signatures row with a sentence ending in it."""
        out = []
        for label in self.labels(c):
            name = label.split(": ", 1)[1] if label.startswith(SIGNATURE_ROW) else label
            if name in names:
                out.append(name)
        return out

    def test_fields_and_signatures_tabs_list_the_same_fields(self):
        with DISPLAY.start() as s:
            c = s.client
            for file, (fields, signatures) in FILES.items():
                with self.subTest(file=file):
                    path = os.path.join(self.folder, file)
                    c.call("ui.open", {"path": path})
                    wait_until(lambda: any(d["path"] == path and d["active"]
                                           for d in c.call("ui.state")["documents"]),
                               waiting_for=f"{file} open")
                    names = fields | {"Group1.Group1", "Group1.Choice", ""}
                    self.assertTrue(show_tab(c, "Form fields", "Fields"), "the Fields tab")
                    wait_until(lambda: set(self.rows(c, names)) == fields, 60,
                               f"the fields of {file}, have {self.labels(c)}")
                    theme_shots(c, SHOTS, "field-shapes-fields-" + file[:-4])
                    listed = self.rows(c, names)
                    self.assertEqual(sorted(listed), sorted(fields), self.labels(c))  # once each
                    self.assertTrue(show_tab(c, "Signatures", "Signatures"), "the Signatures tab")
                    wait_until(lambda: set(self.rows(c, names)) == signatures, 60,
                               f"the signatures of {file}, have {self.labels(c)}")
                    self.assertEqual(sorted(self.rows(c, names)), sorted(signatures))
                    theme_shots(c, SHOTS, "field-shapes-signatures-" + file[:-4])
                    c.call("ui.command", {"id": "file.close"})
                    frames_drawn(c)


    def test_radio_buttons_named_by_parent_alone_are_chosen_by_clicking(self):
        env, script, _ = scripted_dialogs(self.folder)
        path = os.path.join(self.folder, "parent_without_kids.pdf")
        with DISPLAY.start(env=env) as s:
            c = s.client
            open_document(c, path)
            c.call("ui.set", {"key": "zoom", "value": "150"})
            # The buttons' appearances are empty: the highlight shows where they are.
            c.click_widget("Highlight fields", "Button")
            frames_drawn(c, 3)

            def at(x, y):
                """The screen point of a point of the 300-point square page (y up)."""
                x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
                scale = (x1 - x0) / 300
                return {"x": x0 + x * scale, "y": y0 + (300 - y) * scale}
            # The second button of each group: "veg" (listed in /Fields) and "fruit" (reached
            # only through its widgets' /Parent).
            for x, y in ((70, 30), (70, 110)):
                c.call("ui.click", at(x, y))
                frames_drawn(c, 3)
            wait_until(lambda: [d for d in c.call("ui.state")["documents"] if d["active"]][0]
                       ["dirty"], 30, "the choices to change the document")
            # Every button of both groups is highlighted: the outline's blue inside each.
            shot, png = c.screenshot()
            _, _, rows = png_rgba(png)
            ppp = shot["pixels_per_point"]
            for x, y in ((30, 30), (70, 30), (30, 110), (70, 110)):
                (x0, y0), (x1, y1) = ([round(v * ppp) for v in at(x - 10, y + 10).values()],
                                      [round(v * ppp) for v in at(x + 10, y - 10).values()])
                outline = sum(1 for row in rows[y0:y1] for i in range(4 * x0, 4 * x1, 4)
                              if abs(row[i] - 110) < 30 and abs(row[i + 1] - 142) < 30
                              and row[i + 2] > 215)
                self.assertGreater(outline, 0, (x, y))
            theme_shots(c, SHOTS, "field-shapes-parent-only-radios")
            out = os.path.join(self.folder, "chosen.pdf")
            answer_next_dialog(script, [out])
            c.call("ui.command", {"id": "file.save_as"})
            wait_until(lambda: os.path.exists(out) and not any(
                d["dirty"] for d in c.call("ui.state")["documents"]), 60, "the save")
        check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        # qpdf warns that the widgets are not reached from /AcroForm (status 3), as it does for
        # the fixture itself.
        read = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", out],
                              capture_output=True, text=True)
        self.assertIn(read.returncode, (0, 3), read.stderr)
        fields = json.loads(read.stdout)["acroform"]["fields"]
        values = {f["fullname"]: f["value"] for f in fields}
        states = {}
        for f in fields:
            states.setdefault(f["fullname"], []).append(f["annotation"]["appearancestate"])
        self.assertEqual(values["veg"], "/1")
        self.assertEqual(values["fruit"], "/Plum")
        self.assertEqual(states["veg"], ["/Off", "/1"])
        self.assertEqual(states["fruit"], ["/Off", "/Plum"])
        # As mutool draws the saved page: the chosen buttons show their on appearance (a dark
        # square in the middle), the others nothing.
        w, _, rgb = mutool_pixels(out, self.folder)

        def dark(x, y):
            i = ((300 - y) * w + x) * 3
            return max(rgb[i:i + 3]) < 100
        for (x, y), chosen in (((70, 30), True), ((30, 30), False), ((70, 110), True),
                               ((30, 110), False)):
            self.assertEqual(dark(x, y), chosen, (x, y))

    def test_same_named_buttons_are_one_group_chosen_by_click_and_by_keyboard(self):
        path = os.path.join(self.folder, "same_named.pdf")
        with DISPLAY.start() as s:
            c = s.client
            open_document(c, path)
            c.call("ui.set", {"key": "zoom", "value": "150"})
            frames_drawn(c, 3)
            self.assertTrue(show_tab(c, "Form fields", "Fields"), "the Fields tab")
            names = {"size", "city", "order.size", "Approval"}
            wait_until(lambda: set(self.rows(c, names)) >= {"size", "city"}, 60,
                       f"the fields, have {self.labels(c)}")
            self.assertEqual(self.rows(c, {"size"}).count("size"), 1, self.labels(c))
            self.assertEqual(self.rows(c, {"city"}).count("city"), 1, self.labels(c))
            theme_shots(c, SHOTS, "field-shapes-same-named-fields")

            def at(x, y):
                x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
                scale = (x1 - x0) / 300
                return {"x": x0 + x * scale, "y": y0 + (300 - y) * scale}

            def saved():
                """The value qpdf reads in every "size" row and each widget's state, in order."""
                c.call("ui.command", {"id": "file.save"})
                wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
                check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                rows = [f for f in json.loads(subprocess.run(
                    ["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True,
                    text=True, check=True).stdout)["acroform"]["fields"] if f["fullname"] == "size"]
                return ({f["value"] for f in rows},
                        [f["annotation"]["appearancestate"] for f in rows])

            def dirty():
                return c.call("ui.state")["documents"][0]["dirty"]
            # A click on the second button, then on the third.
            for x, state in ((70, "Opt2"), (110, "Opt3")):
                c.call("ui.click", at(x, 30))
                wait_until(dirty, 30, f"{state} chosen")
                want = ["/" + state if s == state else "/Off" for s in ("Opt1", "Opt2", "Opt3")]
                self.assertEqual(saved(), ({"/" + state}, want))
                if state == "Opt2":
                    theme_shots(c, SHOTS, "field-shapes-same-named-chosen")
            # From the keyboard: Tab enters the group at its chosen (third) button, the arrow
            # walks round to the first and Space chooses it.
            c.call("ui.key", {"key": "Tab"})
            wait_until(lambda: c.call("ui.state")["active"]["form_focus"] == "size", 30,
                       "the group focused")
            c.call("ui.key", {"key": "ArrowRight"})
            frames_drawn(c, 3)
            c.call("ui.key", {"key": "Space"})
            wait_until(dirty, 30, "Opt1 chosen")
            self.assertEqual(saved(), ({"/Opt1"}, ["/Opt1", "/Off", "/Off"]))


if __name__ == "__main__":
    unittest.main()
