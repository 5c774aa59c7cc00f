"""The window chrome through the real program under a private Xvfb: the tab strip with two
corpus documents (tabs, Home, "Open", the theme cycle, close boxes), the right rail's dots and
its Comments toggle, and the colours of the strip and the rail in both themes."""
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (Session, Xvfb, frames_drawn, png_rgba,  # noqa: E402
                            skip_without_corpus, stored_settings, wait_for_one,
                            wait_for_widgets, wait_until)

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
CORPUS = os.environ.get("FOLVEX_CORPUS", "")
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

LIGHT = {"chrome": (233, 233, 235), "panel": (255, 255, 255), "divider": (232, 232, 235),
         "accent": (27, 99, 224)}
DARK = {"chrome": (27, 27, 30), "panel": (38, 38, 42), "divider": (51, 51, 57),
        "accent": (75, 139, 245)}


def setUpModule():
    global XVFB
    skip_without_corpus()
    if not os.path.exists(PROGRAM):
        raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
    if not os.path.isdir(os.path.join(CORPUS, "qpdf")):
        raise RuntimeError(f"FOLVEX_CORPUS does not name the corpus: {CORPUS!r}")
    if not shutil.which("qpdf"):
        raise RuntimeError("qpdf is missing: run scripts/install-deps")
    XVFB = Xvfb()


def tearDownModule():
    XVFB.stop()


def with_comment(folder):
    """minimal-1.pdf's page with one sticky note, written out by qpdf."""
    plain = os.path.join(folder, "plain-note.pdf")
    objects = [
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Text /Rect [20 20 40 40] /Contents (A note) /T (Reviewer) >>",
    ]
    body, offsets = b"%PDF-1.7\n", []
    for number, text in enumerate(objects, 1):
        offsets.append(len(body))
        body += f"{number} 0 obj\n{text}\nendobj\n".encode()
    xref = len(body)
    body += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for at in offsets:
        body += f"{at:010d} 00000 n \n".encode()
    body += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(plain, "wb") as f:
        f.write(body)
    out = os.path.join(folder, "commented.pdf")
    subprocess.run(["qpdf", plain, out], check=True)
    return out


class Driver:
    def __init__(self, session):
        self.s = session
        self.c = session.client

    def all(self):
        return self.c.widgets(limit=100000)

    def find(self, label, role=None):
        return [w for w in self.all() if w.get("label") == label and (role is None or w["role"] == role)]

    def one(self, label, role=None):
        """The one widget with this label (and role), once exactly one is drawn."""
        return wait_for_one(self.c, label, role)

    def click(self, label, role=None):
        """A click by id; its answer comes after the frame that took it."""
        self.c.call("ui.click", {"id": wait_for_one(self.c, label, role, clickable=True)["id"]})

    def state(self):
        return self.c.call("ui.state")

    def open(self, path):
        """Opens the file in a new tab in front, once its tab is drawn."""
        self.c.call("ui.open", {"path": path})
        name = os.path.basename(path)
        wait_until(lambda: any(w.get("selected") for w in self.find(name, "Tab")),
                   waiting_for=f"the tab of {name} in front")

    def pixels(self, name):
        frames_drawn(self.c)  # what the last request changed is on screen
        _, png = self.c.screenshot()
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            with open(os.path.join(SHOTS, name), "wb") as f:
                f.write(png)
        width, height, rows = png_rgba(png)
        return width, height, lambda x, y: tuple(rows[int(y)][int(x) * 4:int(x) * 4 + 3])



def start():
    return Session([PROGRAM, "--control", "{control}"], xvfb=XVFB)


class TabStrip(unittest.TestCase):

    def test_home_tabs_open_theme_and_close_boxes(self):
        with start() as session:
            d = Driver(session)
            wait_for_widgets(d.c, "Home")
            home = d.one("Home", "Button")
            opener = d.one("Open", "Button")
            self.assertEqual(opener["hover"], "Open a PDF (Ctrl+O)")
            first = shutil.copy(os.path.join(CORPUS, "qpdf", "minimal-1.pdf"), session.home)
            second = shutil.copy(os.path.join(CORPUS, "qpdf", "link-annots.pdf"), session.home)
            d.open(first)
            d.open(second)
            self.assertTrue(d.one("minimal-1.pdf", "Tab"))
            self.assertTrue(d.one("link-annots.pdf", "Tab")["selected"])
            # An edit marks the tab's accessible name.
            d.c.call("ui.command", {"id": "page.rotate"})
            self.assertTrue(d.one("link-annots.pdf (edited)", "Tab"))

            d.click("Home", "Button")
            self.assertTrue(d.state()["home"])
            self.assertTrue(d.one("Home", "Button") and home)

            # Three clicks on the theme button come back through Light and Dark.
            start_pref = d.state()["theme_preference"]
            seen = []
            for _ in range(3):
                theme = [w for w in d.all() if w.get("label", "").startswith("Display theme: ")]
                self.assertEqual(len(theme), 1)
                d.c.call("ui.click", {"id": theme[0]["id"]})
                # Until the button names the next step, as drawn after the preference changed.
                wait_until(lambda: (lambda t: t and t[0]["label"] != theme[0]["label"])(
                    [w for w in d.all() if w.get("label", "").startswith("Display theme: ")]),
                    waiting_for="the theme button's new label")
                seen.append(d.state()["theme_preference"])
            self.assertEqual(seen[-1], start_pref)
            self.assertIn("Light", seen + [start_pref])
            self.assertIn("Dark", seen)

            # The edited tab's close box asks; the clean one closes at once.
            d.click("Close link-annots.pdf", "Button")
            self.assertTrue(d.state()["close_prompt"])
            self.assertEqual(len(d.state()["documents"]), 2)
            d.c.call("ui.key", {"key": "Escape"})
            wait_until(lambda: not d.state()["close_prompt"], waiting_for="the prompt to close")
            d.click("Close minimal-1.pdf", "Button")
            names = [doc["name"] for doc in d.state()["documents"]]
            self.assertEqual(names, ["link-annots.pdf"])
            # The frame that took the click drew the tab before its close box closed it.
            wait_until(lambda: not d.find("minimal-1.pdf", "Tab"), waiting_for="the tab to go")


class RightRail(unittest.TestCase):

    def test_dots_comments_toggle_and_colours(self):
        with start() as session:
            d = Driver(session)
            wait_for_widgets(d.c, "Home")
            self.assertFalse(d.find("Comments", "Button"))  # no rail with Home in front
            commented = with_comment(session.home)
            plain = shutil.copy(os.path.join(CORPUS, "qpdf", "minimal-1.pdf"), session.home)
            d.open(plain)
            d.open(commented)
            # The file's comments are read in the background; once in, they open the inspector
            # on Comments. No dot shows while that toggle is active: it is closed first.
            wait_until(lambda: d.state()["right_panel"] == "Comments",
                       waiting_for="the comments read")
            d.click("Comments", "Button")
            self.assertIsNone(d.state()["right_panel"])
            width, height, pixel = d.pixels("chrome-light.png")
            comments = d.one("Comments", "Button")
            x1, y0 = comments["rect"][2], comments["rect"][1]
            self.assertEqual(pixel(x1 - 8, y0 + 8), LIGHT["accent"])
            # Bookmarks: this file has none, so no dot.
            bookmarks = d.one("Bookmarks", "Button")
            self.assertNotEqual(pixel(bookmarks["rect"][2] - 8, bookmarks["rect"][1] + 8), LIGHT["accent"])
            self.assertFalse(d.find("Accessibility Checker", "Button"))

            # The strip is 38 rows of chrome fill outside its widgets; the rail 48 wide at the right.
            opener = d.one("Open", "Button")
            contact = d.one("Contact", "Button")
            gap = (opener["rect"][2] + contact["rect"][0]) / 2
            self.assertGreater(contact["rect"][0] - opener["rect"][2], 40)
            for y in range(0, 38):
                self.assertEqual(pixel(gap, y), LIGHT["chrome"], y)
            self.assertNotEqual(pixel(gap, 38), LIGHT["chrome"])
            rail_edge = width - 48
            self.assertEqual(pixel(rail_edge, height - 300), LIGHT["divider"])
            self.assertEqual(pixel(rail_edge + 3, height - 300), LIGHT["panel"])
            self.assertNotEqual(pixel(rail_edge - 1, height - 300), LIGHT["panel"])

            # The plain file shows no dot on Comments.
            d.click("minimal-1.pdf", "Tab")
            _, _, pixel = d.pixels("chrome-plain.png")
            comments = d.one("Comments", "Button")
            self.assertNotEqual(pixel(comments["rect"][2] - 8, comments["rect"][1] + 8), LIGHT["accent"])

            # Comments chosen, then its active toggle closes the inspector.
            d.c.call("ui.command", {"id": "view.theme.dark"})
            d.click("Comments", "Button")
            self.assertEqual(d.state()["right_panel"], "Comments")
            width, height, pixel = d.pixels("chrome-dark.png")
            for y in range(0, 38):
                self.assertEqual(pixel(gap, y), DARK["chrome"], y)
            self.assertEqual(pixel(rail_edge, height - 300), DARK["divider"])
            self.assertEqual(pixel(rail_edge + 3, height - 300), DARK["panel"])
            d.click("Comments", "Button")
            self.assertIsNone(d.state()["right_panel"])
            self.assertEqual(d.c.call("ui.quit", {}), {"needs_confirmation": False, "quitting": True})
            self.assertEqual(session.wait(), 0)
            self.assertIs(stored_settings(session.home)["comments_panel_closed"], True)

    def test_go_to_page_takes_the_page_field_with_its_text_selected(self):
        with start() as session:
            d = Driver(session)
            wait_for_widgets(d.c, "Home")
            three = os.path.join(session.home, "three.pdf")
            one = os.path.join(CORPUS, "qpdf", "minimal-1.pdf")
            subprocess.run(["qpdf", "--empty", "--pages", one, one, one, "--", three], check=True)
            d.open(three)

            def field_focused():
                return d.one("Current page", "TextInput").get("focused")

            # The shortcut and the View menu's command both put the keys in the rail's field; the
            # old text is selected, so the typed number replaces it.
            for way, to in (("key", 3), ("command", 2)):
                if way == "key":
                    d.c.call("ui.key", {"key": "N", "modifiers": ["command", "shift"]})
                else:
                    d.c.call("ui.command", {"id": "view.focus_page_input"})
                wait_until(field_focused, waiting_for=f"the page field's focus by {way}")
                self.assertIsNone(d.state()["notice"])
                d.c.call("ui.type", {"text": str(to)})
                d.c.call("ui.key", {"key": "Enter"})
                wait_until(lambda: d.state()["active"]["page"] == to, waiting_for=f"page {to}")
                self.assertEqual(d.one("Current page", "TextInput")["value"], str(to))
                # A click on the page takes the keys from the field again.
                region = d.state()["active"]["pages_on_screen"][0]["rect"]
                d.c.call("ui.click", {"x": (region[0] + region[2]) / 2, "y": region[1] + 40})
                wait_until(lambda: not field_focused(), waiting_for="the field let go")
            d.pixels("go-to-page.png")
            # A page the document lacks is named, and the page stays where it was.
            for typed in ("99999", "abc"):
                # The field may still hold the keyboard from the last Enter: it is let go first,
                # so that the focus waited for below is the one this command gives.
                region = d.state()["active"]["pages_on_screen"][0]["rect"]
                d.c.call("ui.click", {"x": (region[0] + region[2]) / 2, "y": region[1] + 40})
                wait_until(lambda: not field_focused(), waiting_for="the field let go")
                d.c.call("ui.command", {"id": "view.focus_page_input"})
                wait_until(field_focused, waiting_for="the page field's focus")
                d.c.call("ui.type", {"text": typed})
                wait_until(lambda: d.one("Current page", "TextInput")["value"] == typed,
                           waiting_for=f"{typed} in the field")
                d.c.call("ui.key", {"key": "Enter"})
                wait_until(lambda: d.state()["notice"] == f"There is no page {typed} (1\u20133)",
                           waiting_for=f"the refusal of {typed}")
                self.assertEqual(d.state()["active"]["page"], 2)

            # The find bar's options: a tick closes the menu, so that the next click does what it
            # is aimed at (here the bar's close button) instead of only closing the menu.
            d.c.call("ui.command", {"id": "edit.find"})
            d.click("Find options", "Button")
            d.click("Whole words only", "CheckBox")
            wait_until(lambda: not d.find("Case-sensitive", "CheckBox"), waiting_for="the menu closed")
            r = d.one("Close (Esc)", "Button")["rect"]
            d.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2})
            wait_until(lambda: not d.find("Find options", "Button"), waiting_for="the bar closed")


if __name__ == "__main__":
    unittest.main()
