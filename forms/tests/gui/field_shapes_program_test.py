"""Damaged field trees in the real program under a private Xvfb: the forms field_shapes.py
writes (a widget repeating its group's name without /Parent, /Fields listing widgets, cycles, a
widget on several pages) are opened one by one; the Signatures tab lists the signature fields
the Fields tab lists, by name, and the Fields tab lists each name once. Screenshots of both tabs
in both themes go to FOLVEX_SHOTS when that names a folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import ProgramDisplay, frames_drawn, theme_shots, wait_until  # noqa: E402
from panel_steps import panel_nodes, show_tab  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",))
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


if __name__ == "__main__":
    unittest.main()
