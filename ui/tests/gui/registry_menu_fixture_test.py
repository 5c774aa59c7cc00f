"""The command table's File and Edit menus in the automation fixture window (control_fixture.cpp)
under a private Xvfb: table order, the Undo entry's label and state, Open Recent with an empty
list, and a recent file that is open in two tabs."""
import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import Session, wait_for_widgets  # noqa: E402

FIXTURE = os.environ.get("FOLVEX_CONTROL_FIXTURE", "")
CORPUS = os.environ.get("FOLVEX_CORPUS", "")
MINIMAL = os.path.join(CORPUS, "qpdf", "minimal-1.pdf")
OTHER = os.path.join(CORPUS, "qpdf", "enc-base.pdf")


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


class FixtureMenus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(FIXTURE):
            raise RuntimeError(f"FOLVEX_CONTROL_FIXTURE does not name the fixture: {FIXTURE!r}")
        if not os.path.exists(MINIMAL):
            raise RuntimeError(f"FOLVEX_CORPUS does not hold qpdf/minimal-1.pdf: {CORPUS!r}")
        cls.session = Session([FIXTURE, "{control}", "3000"]).__enter__()
        cls.c = cls.session.client
        wait_for_widgets(cls.c, "Rotate first page")

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)

    def label(self, prefix):
        for w in self.c.widgets(role="label", limit=100000):
            if w["label"].startswith(prefix):
                return w["label"]
        raise AssertionError(f"no label starting {prefix!r}")

    def close_menus(self):
        # A click on empty space closes an open menu.
        self.c.call("ui.click", {"x": 500, "y": 570})  # empty space of the menus window
        time.sleep(0.3)

    def open_menu(self, name):
        """Opens the menu and answers its items (the menu bar's own entries left out)."""
        self.close_menus()
        bar = [w for w in self.c.widgets(role="menuitem", limit=100000) if w["label"] == name]
        self.assertEqual(len(bar), 1, bar)
        x, y = centre(bar[0])
        self.c.call("ui.click", {"x": x, "y": y})
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            items = [w for w in self.c.widgets(role="menuitem", limit=100000)
                     if w["label"] not in ("File", "Edit")]
            if items:
                return items
            time.sleep(0.1)
        raise AssertionError(f"the {name} menu did not open")

    def commands(self, menu):
        listed = self.c.call("ui.commands")
        if isinstance(listed, dict):
            listed = listed["commands"]
        return [c for c in listed if c.get("menu") == menu]

    def test_menus_in_order(self):
        c = self.c
        # An empty recent list: Open Recent is a greyed item and opens no sub-menu.
        files = self.open_menu("File")
        recent = [w for w in files if w["label"] == "Open Recent"]
        self.assertEqual(len(recent), 1, [w["label"] for w in files])
        self.assertFalse(recent[0]["enabled"])
        x, y = centre(recent[0])
        c.call("ui.move", {"x": x, "y": y})
        time.sleep(0.5)
        labels = [w["label"] for w in c.widgets(role="menuitem", limit=100000)]
        self.assertNotIn("Clear Recent Files", labels)
        self.assertEqual([w["label"] for w in files], [e["label"] for e in self.commands("File")])

        # A fresh document: the first Edit entry is a greyed "Undo"; the rest in table order.
        c.call("ui.open", {"path": MINIMAL})
        edit = self.open_menu("Edit")
        want = [e["label"] for e in self.commands("Edit")]
        self.assertEqual(len(want), 8)
        self.assertEqual([w["label"] for w in edit], want)
        self.assertEqual(edit[0]["label"], "Undo")
        self.assertFalse(edit[0]["enabled"])

        # After a rotation it names it.
        self.close_menus()
        c.call("ui.click", {"label": "Rotate first page"})
        time.sleep(0.3)
        edit = self.open_menu("Edit")
        self.assertEqual(edit[0]["label"], "Undo Rotate page")
        self.assertTrue(edit[0]["enabled"])

        # The same file in two tabs, another file active: choosing it activates the first tab.
        self.close_menus()
        c.call("ui.open", {"path": MINIMAL})
        c.call("ui.open", {"path": OTHER})
        time.sleep(0.3)
        self.assertEqual(self.label("tabs "), "tabs 3")
        self.assertEqual(self.label("active tab "), "active tab 2")
        files = self.open_menu("File")
        recent = [w for w in files if w["label"] == "Open Recent"][0]
        self.assertTrue(recent["enabled"])
        x, y = centre(recent)
        c.call("ui.move", {"x": x, "y": y})
        deadline = time.monotonic() + 20
        entry = None
        while time.monotonic() < deadline and entry is None:
            for w in c.widgets(role="menuitem", limit=100000):
                if w["label"] == "minimal-1.pdf":
                    entry = w
            time.sleep(0.1)
        self.assertIsNotNone(entry, "the Open Recent sub-menu did not open")
        labels = [w["label"] for w in c.widgets(role="menuitem", limit=100000)]
        self.assertIn("Clear Recent Files", labels)
        c.call("ui.click", {"id": entry["id"]})
        time.sleep(0.3)
        self.assertEqual(self.label("tabs "), "tabs 3")
        self.assertEqual(self.label("active tab "), "active tab 0")


if __name__ == "__main__":
    unittest.main()
