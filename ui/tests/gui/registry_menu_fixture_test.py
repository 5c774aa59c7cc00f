"""The command table's File and Edit menus in the automation fixture window (control_fixture.cpp)
under a private Xvfb: table order, the Undo entry's label and state, Open Recent with an empty
list, and a recent file that is open in a tab."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (Session, class_session, frames_drawn, wait_for_widgets,  # noqa: E402
                            skip_without_corpus, wait_until)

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
        skip_without_corpus()
        if not os.path.exists(MINIMAL):
            raise RuntimeError(f"FOLVEX_CORPUS does not hold qpdf/minimal-1.pdf: {CORPUS!r}")
        class_session(cls, Session([FIXTURE, "{control}"]))
        wait_for_widgets(cls.c, "Rotate first page")

    def label(self, prefix):
        for w in self.c.widgets(role="label", limit=100000):
            if w["label"].startswith(prefix):
                return w["label"]
        raise AssertionError(f"no label starting {prefix!r}")

    def wait_label(self, text):
        """Until a label reads `text` (the frame after an input draws what it changed)."""
        wait_until(lambda: any(w["label"] == text
                               for w in self.c.widgets(role="label", limit=100000)),
                   waiting_for=f"the label {text!r}")

    def menu_items(self):
        """The open menus' items (the menu bar's own entries left out)."""
        return [w for w in self.c.widgets(role="menuitem", limit=100000)
                if w["label"] not in ("File", "Edit")]

    def close_menus(self):
        # A click on empty space closes an open menu.
        self.c.call("ui.click", {"x": 500, "y": 570})  # empty space of the menus window
        wait_until(lambda: not self.menu_items(), waiting_for="the menus to close")

    def open_menu(self, name):
        """Opens the menu and answers its items."""
        self.close_menus()
        bar = [w for w in self.c.widgets(role="menuitem", limit=100000) if w["label"] == name]
        self.assertEqual(len(bar), 1, bar)
        x, y = centre(bar[0])
        self.c.call("ui.click", {"x": x, "y": y})
        wait_until(self.menu_items, waiting_for=f"the {name} menu")
        frames_drawn(self.c)  # past the menu's first frame, which sizes it
        return self.menu_items()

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
        frames_drawn(c)  # a sub-menu would show in the frames after the pointer came
        labels = [w["label"] for w in c.widgets(role="menuitem", limit=100000)]
        self.assertNotIn("Clear Recent Files", labels)
        self.assertEqual([w["label"] for w in files], [e["label"] for e in self.commands("File")])

        # A fresh document: the first Edit entry is a greyed "Undo"; the rest in table order.
        c.call("ui.open", {"path": MINIMAL})
        self.wait_label("tabs 1")
        edit = self.open_menu("Edit")
        want = [e["label"] for e in self.commands("Edit")]
        self.assertEqual(len(want), 8)
        self.assertEqual([w["label"] for w in edit], want)
        self.assertEqual(edit[0]["label"], "Undo")
        self.assertFalse(edit[0]["enabled"])

        # After a rotation it names it.
        self.close_menus()
        c.call("ui.click", {"label": "Rotate first page"})
        edit = self.open_menu("Edit")
        self.assertEqual(edit[0]["label"], "Undo Rotate page")
        self.assertTrue(edit[0]["enabled"])

        # Opening the open file again brings its tab forward and makes no second one; another
        # file active: choosing the first from Open Recent activates its tab.
        self.close_menus()
        self.assertTrue(c.call("ui.open", {"path": MINIMAL}).get("already_open"))
        c.call("ui.open", {"path": OTHER})
        self.wait_label("tabs 2")
        self.assertEqual(self.label("active tab "), "active tab 1")
        files = self.open_menu("File")
        recent = [w for w in files if w["label"] == "Open Recent"][0]
        self.assertTrue(recent["enabled"])
        x, y = centre(recent)
        c.call("ui.move", {"x": x, "y": y})
        wait_until(lambda: any(w["label"] == "minimal-1.pdf" for w in self.menu_items()),
                   waiting_for="the Open Recent sub-menu")
        frames_drawn(c)  # past the sub-menu's first frame, which sizes it
        entry = next(w for w in self.menu_items() if w["label"] == "minimal-1.pdf")
        labels = [w["label"] for w in c.widgets(role="menuitem", limit=100000)]
        self.assertIn("Clear Recent Files", labels)
        c.call("ui.click", {"id": entry["id"]})
        self.wait_label("active tab 0")
        self.assertEqual(self.label("tabs "), "tabs 2")


if __name__ == "__main__":
    unittest.main()
