"""Form data and comments in and out of the real program under a private Xvfb, with the file
dialogs answered by a script: importing an XFDF into a form made by reportlab, importing an FDF
of comments, exporting form data, merging three data files into one table, and an empty file
refused without a change. Each result is read back with qpdf or from the written file.
Screenshots of the filled form and of the imported comments in the light and the dark theme go
to FOLVEX_SHOTS when that names a folder."""
import csv
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog,  # noqa: E402
                            start_with_scripted_dialogs, theme_shots, wait_until)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
HERE = os.path.dirname(os.path.abspath(__file__))
FORM_SCRIPT = os.path.join(HERE, "..", "..", "..", "xfdf", "tests", "reportlab_data_form.py")

XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve">
<fields>
<field name="name"><value>{name}</value></field>
<field name="agree"><value>Yes</value></field>
<field name="colour"><value>blue</value></field>
<field name="size"><value>L</value></field>
</fields>
</xfdf>
"""

COMMENTS_FDF = (b"%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [2 0 R 3 0 R] >> >>\nendobj\n"
                b"2 0 obj\n<< /Type /Annot /Subtype /Square /Page 0 /Rect [300 600 500 700] "
                b"/C [1 0 0] /BS << /W 4 >> /NM (box-1) /T (Ann) /Contents (A red box) >>\nendobj\n"
                b"3 0 obj\n<< /Type /Annot /Subtype /Text /Page 0 /Rect [300 500 320 520] "
                b"/C [1 0.8 0] /NM (note-1) /T (Ann) /Contents (A note) /Name /Comment >>\nendobj\n"
                b"trailer\n<< /Root 1 0 R >>\n%%EOF\n")


def qpdf_json(path, key):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=" + key, path], capture_output=True,
                         text=True, check=True).stdout
    return json.loads(out)


class DataExchange(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-data-exchange-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def form(self):
        path = self.path("form.pdf")
        subprocess.run(["/usr/bin/python3", FORM_SCRIPT, path], check=True)
        return path

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.c.call("ui.state")["documents"]),
                   waiting_for="the document to open")

    def dirty(self):
        return self.c.call("ui.state")["documents"][0]["dirty"]

    def notice(self):
        return self.c.call("ui.state")["notice"]

    def run_command(self, command):
        self.assertEqual(self.c.call("ui.command", {"id": command}), {"ran": command})

    def import_into_form(self, name, data, command):
        """Opens a fresh reportlab form and runs the import command on a file of the data;
        the form's path."""
        form = self.form()
        self.open(form)
        answer_next_dialog(self.script, [self.write(name, data)])
        self.run_command(command)
        return form

    def table(self, path, toast):
        """The rows of the CSV file once the toast says it was written."""
        wait_until(lambda: self.notice() == toast, waiting_for=toast)
        with open(path, newline="") as f:
            return list(csv.reader(f))

    def save(self):
        self.run_command("file.save")
        wait_until(lambda: not self.dirty(), waiting_for="the save")

    def shots(self, name):
        theme_shots(self.c, SHOTS, name)

    def test_xfdf_fills_the_form(self):
        form = self.import_into_form("values.xfdf", XFDF.format(name="Zo\u00eb Example"),
                                     "form.import_data")
        wait_until(self.dirty, waiting_for="the import")
        self.assertEqual(self.c.call("ui.state")["documents"][0]["name"], "form.pdf")
        self.shots("form-imported")
        self.save()
        fields = {f["fullname"]: f["value"]
                  for f in qpdf_json(form, "acroform")["acroform"]["fields"]}
        self.assertEqual(fields["name"], "u:Zo\u00eb Example")
        self.assertEqual(fields["agree"], "/Yes")
        self.assertEqual(fields["colour"], "/blue")
        self.assertEqual(fields["size"], "u:L")

    def test_fdf_comments_show_on_the_page(self):
        form = self.import_into_form("comments.fdf", COMMENTS_FDF, "comment.import")
        wait_until(self.dirty, waiting_for="the import")
        self.shots("comments-imported")
        self.save()
        objects = qpdf_json(form, "qpdf")["qpdf"][1]
        names = sorted(o["value"].get("/NM") for o in objects.values()
                       if isinstance(o, dict) and isinstance(o.get("value"), dict)
                       and o["value"].get("/NM"))
        self.assertEqual(names, ["u:box-1", "u:note-1"])

    def test_export_writes_the_chosen_format(self):
        form = self.form()
        self.open(form)
        target = self.path("values.csv")
        answer_next_dialog(self.script, [target])
        self.run_command("form.export_data")
        rows = self.table(target, f"Exported to {target}")
        self.assertEqual(rows[0], ["name", "agree", "colour", "size", "fruit"])
        self.assertEqual(rows[1], ["", "Off", "Off", "S", "apple"])
        self.assertFalse(self.dirty())

    def test_merge_makes_one_row_per_file(self):
        files = [self.write(f"v{i}.xfdf", XFDF.format(name=f"Person {i}")) for i in range(3)]
        sheet = self.path("report.csv")
        answer_next_dialog(self.script, files)
        answer_next_dialog(self.script, [sheet])
        self.run_command("form.merge_data")
        self.assertEqual(self.table(sheet, f"Merged 3 files into {sheet}"), [["name", "agree", "colour", "size"],
                                ["Person 0", "Yes", "blue", "L"],
                                ["Person 1", "Yes", "blue", "L"],
                                ["Person 2", "Yes", "blue", "L"]])

    def test_an_empty_file_changes_nothing(self):
        self.import_into_form("empty.xfdf", b"", "form.import_data")
        wait_until(lambda: self.notice() is not None, waiting_for="the refusal")
        self.assertEqual(self.notice(), "Import empty.xfdf failed: this file isn't XFDF, FDF, "
                                        "XML or text form data")
        self.assertFalse(self.dirty())


if __name__ == "__main__":
    unittest.main()
