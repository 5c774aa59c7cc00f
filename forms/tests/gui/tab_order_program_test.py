"""The tab-order commands in the real program under a private Xvfb: on a two-page form,
form.tab_order.row writes /Tabs /R on every page (read back from the saved file with qpdf) as
one undo step."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "ui", "tests", "gui"))
from folvex_control import (ProgramDisplay, frames_drawn, wait_until,  # noqa: E402
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down


def two_page_form(path):
    """Pages 3 and 4, each with one text field (5, 6); the second page already orders by
    columns."""
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] >> >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R] >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R] /Tabs /C >>",
        b"<< /T (first) /FT /Tx /Type /Annot /Subtype /Widget /P 3 0 R /Rect [20 200 200 220] >>",
        b"<< /T (second) /FT /Tx /Type /Annot /Subtype /Widget /P 4 0 R /Rect [20 200 200 220] >>",
    ])


def page_tabs(path):
    doc = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
                                     path], capture_output=True, check=True).stdout)
    objects = doc["qpdf"][1]
    return [objects["obj:" + p["object"]]["value"].get("/Tabs") for p in doc["pages"]]


class TabOrderCommands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-tab-order-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def test_rows_command_sets_every_page_in_one_undo_step(self):
        path = os.path.join(self.folder, "form.pdf")
        two_page_form(path)
        self.assertEqual(page_tabs(path), [None, "/C"])
        with DISPLAY.start() as s:
            c = s.client
            c.call("ui.open", {"path": path})
            state = lambda: c.call("ui.state")  # noqa: E731
            wait_until(lambda: any(d["path"] == path and d["active"] for d in state()["documents"]),
                       waiting_for="the form open")
            wait_until(lambda: any(e["id"] == "form.tab_order.row" and e["enabled"]
                                   for e in c.call("ui.commands")["commands"]),
                       waiting_for="the tab-order command enabled on a form")
            c.call("ui.command", {"id": "form.tab_order.row"})
            wait_until(lambda: state()["documents"][0]["dirty"], waiting_for="the edit applied")
            c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: not state()["documents"][0]["dirty"], waiting_for="the save")
            self.assertEqual(page_tabs(path), ["/R", "/R"])

            c.call("ui.command", {"id": "edit.undo"})
            wait_until(lambda: state()["notice"] == "Undid Set tab order",
                       waiting_for="the undo of the one step")
            frames_drawn(c)
            c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: not state()["documents"][0]["dirty"], waiting_for="the save")
            self.assertEqual(page_tabs(path), [None, "/C"])


if __name__ == "__main__":
    unittest.main()
