"""The command actions in the real program through the automation channel: a representative
set of command ids run with ui.command on the start page and with a document open, each leaving
the dialog, page tool, right panel, mode, palette and notice its action names; and the page
actions on a real file, checked after saving by pdfinfo and qpdf."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, RpcError, write_objects  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
REFUSED = "refused"


def want(dialog=None, tool="select", panel=None, mode="AllTools", palette=False, notice=None):
    return {"dialog": dialog, "quick_tool": tool, "right_panel": panel, "mode": mode,
            "palette_open": palette, "notice": notice}


def missing(label):
    return want(notice=f"{label} isn't available in this version")


# id: (on the start page, with a one-page document open)
TABLE = {
    "comment.highlight": (REFUSED, want(tool="highlight", panel="Comments")),
    "comment.ink": (REFUSED, want(tool="ink", panel="Comments")),
    "page.crop": (REFUSED, want(tool="crop", notice="Drag a rectangle on a page to crop it; "
                                                    "double-click a page for Set Page Boxes")),
    # With the document open the recent list holds it, and it is opened again.
    "file.open_recent": (want(notice="No recent files"), want()),
    "protect.password": (REFUSED, want(dialog="Protect")),
    "file.properties": (REFUSED, want(dialog="Properties(Description)")),
    "edit.snapshot": (REFUSED, want(tool="snapshot",
                                    notice="Drag a rectangle around the area to copy")),
    "help.about": (want(dialog="About"), want(dialog="About")),
    "app.preferences": (want(dialog="Preferences"), want(dialog="Preferences")),
    "view.palette": (want(palette=True), want(palette=True)),
    "view.read_mode": (REFUSED, want(mode="Read")),
    "print.dialog": (REFUSED, want(dialog="Print")),
    "edit.bates": (REFUSED, want(dialog="Marks")),
    "page.number": (REFUSED, want(dialog="NumberPages")),
    "sign.fill.signature": (REFUSED, want(dialog="Signature", tool="fill-signature")),
    "form.add.date": (REFUSED, want(tool="field-date", notice="Click on the page to add a date "
                                                             "field, or drag to set its size")),
    "edit.advanced_search": (REFUSED, want(panel="Search")),
    "a11y.reading_options": (REFUSED, want(dialog="Properties(Advanced)")),
    "redact.apply": (REFUSED, REFUSED),
    "edit.undo": (REFUSED, REFUSED),
}


def pdf_of_pages(path, count):
    """A file of `count` pages of 200 x 300 points."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (3 + i) for i in range(count)), count)]
    objects += [b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"] * count
    write_objects(path, objects)


class Actions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        cls.folder = tempfile.mkdtemp(prefix="folvex-actions-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)

    def reset(self):
        for key, value in (("dialog", "none"), ("quick", "select"), ("panel", "none"),
                           ("mode", "all")):
            self.c.call("ui.set", {"key": key, "value": value})
        if self.c.call("ui.state")["palette_open"]:
            self.c.call("ui.command", {"id": "view.palette"})

    def run_table(self, column):
        for id, row in TABLE.items():
            with self.subTest(id=id, column=column):
                self.reset()
                expected = row[column]
                if expected == REFUSED:
                    with self.assertRaises(RpcError) as refused:
                        self.c.call("ui.command", {"id": id})
                    self.assertEqual(refused.exception.message, f"{id} is disabled right now")
                    continue
                self.assertEqual(self.c.call("ui.command", {"id": id}), {"ran": id})
                state = self.c.call("ui.state")
                got = {key: state[key] for key in expected}
                # A notice is only left by some actions; the others keep the previous one.
                if expected["notice"] is None:
                    got["notice"] = None
                self.assertEqual(got, expected)

    def test_1_start_page(self):
        self.assertTrue(self.c.call("ui.state")["home"])
        self.run_table(0)

    def test_2_with_a_document(self):
        one = os.path.join(self.folder, "one.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), one)
        self.c.call("ui.open", {"path": one})
        self.run_table(1)
        self.reset()
        self.c.call("ui.command", {"id": "file.close_all"})

    def test_3_rotate_the_selected_pages_of_a_real_file(self):
        five = os.path.join(self.folder, "five.pdf")
        pdf_of_pages(five, 5)
        self.reset()
        self.c.call("ui.open", {"path": five})
        self.c.call("ui.set", {"key": "select", "value": "1,3,4"})
        self.assertEqual(self.c.call("ui.command", {"id": "page.rotate"}), {"ran": "page.rotate"})
        self.assertEqual(self.c.call("ui.command", {"id": "file.save"}), {"ran": "file.save"})
        info = subprocess.run(["pdfinfo", "-f", "1", "-l", "5", five], capture_output=True,
                              text=True, check=True).stdout
        rots = [int(r) for r in re.findall(r"Page +\d+ rot: +(\d+)", info)]
        self.assertEqual(rots, [90, 0, 90, 90, 0])
        check = subprocess.run(["qpdf", "--check", five], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.c.call("ui.command", {"id": "file.close_all"})


if __name__ == "__main__":
    unittest.main()
