"""The mode bar and the main menu in the real program under a private Xvfb: the quick buttons
with the Home tab in front, the mode tabs and the right panel, the search field, the main menu's
sub-menus with File's rows and Open Recent, the View menu without a document, and the bar's
colours at one pixel per point in both themes. Screenshots with the menus open go to
FOLVEX_SHOTS when that names a folder."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (Session, class_session, click_centre, frames_drawn,  # noqa: E402
                            png_rgba, skip_without_corpus, wait_for_widgets, wait_for_window,
                            wait_until)

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
CORPUS = os.environ.get("FOLVEX_CORPUS", "")
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
MINIMAL = os.path.join(CORPUS, "qpdf", "minimal-1.pdf")
MAIN = ["File", "Edit", "Pages", "View", "Help"]
QUICK = ["Print (Ctrl+P)", "Save (Ctrl+S)", "Document properties (Ctrl+D)"]
VIEW_COMMANDS = ["Find tools and commands…", "Marquee zoom", "Full screen mode", "Read mode",
                 "Go to page…", "Reset panel layout", "Comments panel", "Form fields panel",
                 "Signatures panel"]
MODES = ["All tools", "Read", "Edit", "Convert", "E-Sign"]
# The File rows that have a shortcut, in the word form used off macOS; every other row has none.
FILE_SHORTCUTS = {"Open…": "Ctrl+O", "Save": "Ctrl+S", "Save as…": "Ctrl+Shift+S",
                  "Close file": "Ctrl+W", "Close all": "Ctrl+Shift+W", "Print…": "Ctrl+P",
                  "Document properties…": "Ctrl+D"}
VIEW_SHORTCUTS = {"Find tools and commands…": "Ctrl+K", "Full screen mode": "Ctrl+L",
                  "Read mode": "Ctrl+H", "Go to page…": "Ctrl+Shift+N"}
# The View menu's own entries with a document: the zoom ladder, rotation and view history.
VIEW_DOCUMENT_SHORTCUTS = {"Actual size": "Ctrl+1", "Zoom to page level": "Ctrl+0",
                           "Fit to width": "Ctrl+2", "Fit to height": None,
                           "Zoom in": "Ctrl++", "Zoom out": "Ctrl+\u2212",
                           "Rotate view clockwise": "Ctrl+Shift++",
                           "Rotate view counterclockwise": "Ctrl+Shift+\u2212",
                           "Previous view": "Ctrl+[", "Next view": "Ctrl+]"}


class ModeBar(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(PROGRAM):
            raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
        skip_without_corpus()
        if not os.path.exists(MINIMAL):
            raise RuntimeError(f"FOLVEX_CORPUS does not hold qpdf/minimal-1.pdf: {CORPUS!r}")
        class_session(cls, Session([PROGRAM, "--control", "{control}"]))
        wait_for_widgets(cls.c, "Menu")
        cls.c.call("ui.resize", {"width": 1440, "height": 920})
        wait_for_window(cls.c, 1440, 920)

    def state(self):
        return self.c.call("ui.state")

    def items(self):
        return self.c.widgets(role="menuitem", limit=100000)

    def close_menus(self):
        self.c.call("ui.key", {"key": "Escape"})
        self.c.call("ui.key", {"key": "Escape"})
        self.c.call("ui.click", {"x": 720, "y": 600})  # the page area or the Home page's margin
        wait_until(lambda: not self.items())

    def open_main(self):
        self.close_menus()
        click_centre(self.c, self.c.widget("Menu", "Button"))
        wait_until(lambda: [w["label"] for w in self.items()] == MAIN)

    def open_sub(self, name, shows):
        """Rests the pointer on the entry until its sub-menu shows `shows`; its entries."""
        entry = [w for w in self.items() if w["label"] == name][0]
        x0, y0, x1, y1 = entry["rect"]
        self.c.call("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        wait_until(lambda: any(w["label"] == shows for w in self.items()))
        frames_drawn(self.c)  # past the sub-menu's first frame, which sizes it
        return self.items()

    def selected_modes(self):
        """The mode tabs the widget tree reports selected."""
        return [w["label"] for w in self.c.widgets(role="tab", limit=100000)
                if w["label"] in MODES and w["selected"]]

    def below(self, items, entry):
        """The entries drawn after `entry` up to the next of the main menu's five."""
        start = [w["label"] for w in items].index(entry) + 1
        out = []
        for w in items[start:]:
            if w["label"] in MAIN:
                break
            out.append(w)
        return out

    def test_1_home_quick_buttons_and_menus(self):
        c = self.c
        self.assertTrue(self.state()["home"])
        before = self.state()
        for tip in QUICK:
            button = c.widget(tip, "Button")
            self.assertFalse(button["enabled"], tip)
            click_centre(c, button)
            self.assertIn("is disabled", c.error("ui.click", {"id": button["id"]}))
        frames_drawn(c)  # what the clicks might have started has happened by then
        after = self.state()
        for key in ("dialog", "notice", "documents", "home", "palette_open"):
            self.assertEqual(after[key], before[key], key)

        self.open_main()
        # File: the table's rows in order; the document rows greyed on Home, Open… not.
        items = self.open_sub("File", "Open…")
        rows = self.below(items, "File")
        table = [e for e in c.call("ui.commands")["commands"] if e.get("menu") == "File"]
        self.assertEqual(len(table), 27)
        self.assertEqual([w["label"] for w in rows], [e["label"] for e in table])
        enabled = {w["label"]: w["enabled"] for w in rows}
        for label in ("Save", "Save as…", "Close file", "Print…"):
            self.assertFalse(enabled[label], label)
        self.assertTrue(enabled["Open…"])
        # Each row carries the shortcut text drawn at its right end, greyed rows too.
        self.assertEqual({w["label"]: w.get("shortcut") for w in rows},
                         {w["label"]: FILE_SHORTCUTS.get(w["label"]) for w in rows})
        self.assertEqual(sorted(e["label"] for e in table if e["shortcut"]),
                         sorted(FILE_SHORTCUTS))
        # An empty recent list: Open Recent is greyed and opens nothing.
        self.assertFalse(enabled["Open Recent"])

        # View without a document: the nine commands and the two sub-menus, no headings.
        items = self.open_sub("View", "Marquee zoom")
        view_rows = self.below(items, "View")
        self.assertEqual([w["label"] for w in view_rows],
                         VIEW_COMMANDS + ["Display theme", "Side panels"])
        self.assertEqual({w["label"]: w.get("shortcut") for w in view_rows},
                         {w["label"]: VIEW_SHORTCUTS.get(w["label"]) for w in view_rows})
        labels = [w["label"] for w in c.widgets(role="label", limit=100000)]
        self.assertNotIn("Page navigation", labels)
        self.shot("menu-view-home-light.png")
        self.close_menus()

    def test_2_open_recent_with_twelve_files(self):
        c = self.c
        folder = os.path.join(self.session.home, "recent")
        os.makedirs(folder, exist_ok=True)
        names = [f"recent-{i:02}.pdf" for i in range(1, 14)]
        for name in names:
            path = os.path.join(folder, name)
            shutil.copyfile(MINIMAL, path)
            c.call("ui.open", {"path": path})
        wait_until(lambda: len(self.state()["documents"]) == 13, 60)
        c.call("ui.set", {"key": "home", "value": ""})
        self.open_main()
        self.open_sub("File", "Open Recent")
        items = self.open_sub("Open Recent", "Clear Recent Files")
        labels = [w["label"] for w in items]
        start = labels.index("Open Recent") + 1
        self.assertEqual(labels[start:start + 13],
                         list(reversed(names))[:12] + ["Clear Recent Files"])
        self.shot("menu-open-recent-light.png")
        click_centre(c, [w for w in items if w["label"] == "Clear Recent Files"][0])
        wait_until(lambda: not self.items())
        self.open_main()
        items = self.open_sub("File", "Open…")
        self.assertFalse([w for w in items if w["label"] == "Open Recent"][0]["enabled"])
        self.close_menus()

    def test_3_modes_panels_and_the_search_field(self):
        c = self.c
        c.call("ui.open", {"path": MINIMAL})  # a new tab in front
        wait_until(lambda: not self.state()["home"], 60)
        # The widget tree is the last drawn frame's: the buttons show enabled a frame later.
        for tip in QUICK:
            wait_until(lambda: c.widget(tip, "Button")["enabled"])

        self.assertEqual(self.selected_modes(), ["All tools"])
        c.call("ui.set", {"key": "panel", "value": "comments"})
        wait_until(lambda: self.state()["right_panel"] == "Comments")
        click_centre(c, c.widget("Read", "Tab"))
        wait_until(lambda: self.state()["mode"] == "Read")
        self.assertIsNone(self.state()["right_panel"])
        wait_until(lambda: self.selected_modes() == ["Read"])
        click_centre(c, c.widget("All tools", "Tab"))
        wait_until(lambda: self.state()["mode"] == "AllTools")
        self.assertEqual(self.state()["right_panel"], "Comments")
        for tab, group in (("Edit", "edit"), ("Convert", "export"), ("E-Sign", "fill_sign")):
            click_centre(c, c.widget(tab, "Tab"))
            wait_until(lambda: self.state()["left_panel"] == f'Tool("{group}")')
            wait_until(lambda: self.selected_modes() == [tab])
        click_centre(c, c.widget("All tools", "Tab"))
        wait_until(lambda: self.selected_modes() == ["All tools"])

        self.assertFalse(self.state()["palette_open"])
        click_centre(c, c.widget("Find tools and commands", "Button"))
        wait_until(lambda: self.state()["palette_open"])
        query = "Search tools and commands\u2026"

        def typed():
            field = c.find(query, "TextInput")
            return field[0].get("value", "") if field and field[0].get("focused") else None
        wait_until(lambda: typed() == "", waiting_for="the palette's field in focus")
        c.call("ui.type", {"text": "rotate"})
        wait_until(lambda: typed() == "rotate", waiting_for="the first query")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.state()["palette_open"])
        # Reopened, the palette shows the last query selected: what is typed replaces it.
        c.call("ui.command", {"id": "view.palette"})
        wait_until(lambda: typed() == "rotate", waiting_for="the kept query")
        c.call("ui.type", {"text": "light"})
        wait_until(lambda: typed() == "light", waiting_for=f"the query replaced, have {typed()!r}")
        self.assertFalse(c.find("No matching tools"))
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.state()["palette_open"])

    def test_4_bar_colours_and_menus_in_both_themes(self):
        c = self.c
        colours = {"light": ((255, 255, 255), (232, 232, 235)),
                   "dark": ((38, 38, 42), (51, 51, 57))}
        for theme, (fill, line) in colours.items():
            self.close_menus()
            c.call("ui.set", {"key": "theme", "value": theme})

            def drawn():
                """A screenshot of the bar in the theme's fill (the theme comes with a frame)."""
                result, png = c.screenshot()
                width, height, rows = png_rgba(png)
                return (width, height, rows) if tuple(rows[60][700 * 4:700 * 4 + 3]) == fill else None
            width, height, rows = wait_until(drawn, waiting_for=f"the {theme} bar")
            self.assertEqual((width, height), (1440, 920), "one pixel per point")

            def pixel(x, y):
                return tuple(rows[y][x * 4:x * 4 + 3])
            # Between the mode tabs and the search field nothing is drawn on the bar.
            for y in range(38, 85):
                self.assertEqual(pixel(700, y), fill, (theme, y))
            self.assertEqual(pixel(700, 85), line, theme)
            if not self.state()["home"]:
                self.open_main()
                items = self.open_sub("View", "Zoom in")
                own = {w["label"]: w.get("shortcut") for w in items
                       if w["label"] in VIEW_DOCUMENT_SHORTCUTS}
                self.assertEqual(own, VIEW_DOCUMENT_SHORTCUTS, theme)
                self.shot(f"menu-view-document-{theme}.png")
                self.open_main()
                self.open_sub("File", "Open…")
                self.shot(f"menu-file-document-{theme}.png")
        c.call("ui.set", {"key": "theme", "value": "light"})

    def shot(self, name):
        if not SHOTS:
            return
        frames_drawn(self.c)  # the menu that has just opened is on screen
        os.makedirs(SHOTS, exist_ok=True)
        _, png = self.c.screenshot()
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(png)


if __name__ == "__main__":
    unittest.main()
