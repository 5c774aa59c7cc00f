"""The Home page in the real program under a private Xvfb, driven through the automation channel:
the recommended tiles, the recent-file rows (open, activate, remove) and Clear on an empty list."""
import json
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, wait_for_widgets, wait_for_window  # noqa: E402
from folvex_control import wait_until  # noqa: E402

TILES = ["Organize pages", "Add comments", "Prepare a form", "Edit a PDF", "Protect a PDF",
         "Open file"]
DISPLAY = ProgramDisplay(corpus=("qpdf/minimal-1.pdf", "qpdf/lin1.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down


def labelled(c, label):
    return [w for w in c.widgets(limit=100000) if w.get("label") == label]


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return [(x0 + x1) / 2, (y0 + y1) / 2]


def write_settings(home, doc):
    settings = os.path.join(home, ".local", "share", "Folvex")
    os.makedirs(settings, mode=0o700)
    with open(os.path.join(settings, "store.json"), "w") as f:
        json.dump({"folvex": json.dumps(doc)}, f)


class HomePage(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-home-files-")
        self.home = tempfile.mkdtemp(prefix="folvex-home-")
        self.files = {}
        for name, source in (("alpha.pdf", "minimal-1.pdf"), ("beta.pdf", "lin1.pdf"),
                             ("gamma.pdf", "minimal-1.pdf")):
            path = os.path.join(self.folder, name)
            shutil.copyfile(DISPLAY.corpus("qpdf", source), path)
            self.files[name] = path
        recent = [{"name": n, "pages": 1, "path": p, "size": os.path.getsize(p)}
                  for n, p in self.files.items()]
        # gamma twice: removing it takes every entry of that path.
        recent.append(dict(recent[2]))
        write_settings(self.home, {"recent": recent})

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def test_tiles_recent_rows_and_clear(self):
        with DISPLAY.start(home=self.home) as s:
            c = s.client
            wait_for_widgets(c, "Prepare a form")
            c.call("ui.resize", {"width": 1440, "height": 1100})
            wait_for_window(c, 1440, 1100)
            # The tiles as laid out in the larger window.
            wait_until(lambda: all(labelled(c, tile) for tile in TILES),
                       waiting_for=f"every tile of {TILES} in the widget tree")

            c.call("ui.click", {"id": labelled(c, "Prepare a form")[0]["id"]})
            wait_until(lambda: c.call("ui.state")["left_panel"] == 'Tool("form")')
            self.assertTrue(c.call("ui.state")["home"], "a tile keeps Home in front")

            # Removing a row: hover it so its remove button is drawn, then press that.
            row = wait_until(lambda: labelled(c, "gamma.pdf"))[0]
            x, y = centre(row)
            c.call("ui.move", {"x": x, "y": y})
            remove = wait_until(lambda: labelled(c, "Remove gamma.pdf from Recent"))[0]
            c.call("ui.click", {"id": remove["id"]})
            wait_until(lambda: not labelled(c, "gamma.pdf"))
            state = c.call("ui.state")
            self.assertEqual(state["documents"], [], "removing opens nothing")

            # A row opens its file; a second click on it activates that tab, opening no other.
            c.call("ui.click", {"id": labelled(c, "alpha.pdf")[0]["id"]})
            wait_until(lambda: len(c.call("ui.state")["documents"]) == 1)
            c.call("ui.set", {"key": "home", "value": True})
            wait_until(lambda: labelled(c, "alpha.pdf"))
            c.call("ui.click", {"id": labelled(c, "alpha.pdf")[0]["id"]})
            wait_until(lambda: not c.call("ui.state")["home"])
            self.assertEqual(len(c.call("ui.state")["documents"]), 1)

            # Clear empties the list; on an empty list it says so.
            c.call("ui.set", {"key": "home", "value": True})
            clear = wait_until(lambda: labelled(c, "Clear Recent Files"))[0]
            c.call("ui.click", {"id": clear["id"]})
            wait_until(lambda: not labelled(c, "beta.pdf"))
            clear = wait_until(lambda: labelled(c, "Clear Recent Files"))[0]
            c.call("ui.click", {"id": clear["id"]})
            wait_until(lambda: c.call("ui.state")["notice"] == "No recent files")


if __name__ == "__main__":
    unittest.main()
