"""The Combine tab's grid view in the real program under a private Xvfb: six staged files (one
locked, one unreadable, one staged twice) as cards whose images match mutool's drawing of their
first page; the locked card's description; the thumbnail states; expanding a card into page
cards; a page and a selected pair of files dragged to new places, then combined and checked by
pdftotext, pdfinfo and qpdf; the preview opened by Space and by the hover bar and stepped through;
the page size from its button, kept over a restart. Screenshots of the grid, the expanded band,
the drag marker and the preview in both themes go to FOLVEX_SHOTS."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, mean_difference, mutool_rgb, outline_marks,
                            page_words, pdfinfo_pages, png_rgba, saved_and_checked, theme_shots,
                            wait_until, worded_pages)

LOCKED = "enc-XI-R6,V5,U=view,O=master.pdf"
DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "pdftotext", "mutool"),
                         corpus=("qpdf/" + LOCKED,))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
# The thumbnail box at page size 1 and a Letter page fitted into it.
BOX_W, BOX_H = 132, 172


def centre(widget):
    x0, y0, x1, y1 = widget["rect"]
    return (x0 + x1) / 2, (y0 + y1) / 2


def image_rect(card):
    """Where a file card paints a Letter page: the box 32 points below the cell's top (the card's
    widget is the cell less 4 points), the page fitted to its bottom, 3 points left of centre."""
    x0, y0, x1, y1 = card["rect"]
    fit = min(BOX_W / 612, BOX_H / 792)
    w, h = 612 * fit, 792 * fit
    cx, bottom = (x0 + x1) / 2, y0 - 4 + 32 + BOX_H
    return cx - w / 2 - 3, bottom - h, cx + w / 2 - 3, bottom


class CombineGrid(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-combine-grid-"

    def combine(self):
        return self.c.call("ui.state")["combine"]

    def settle(self, frames=3):
        frames_drawn(self.c, frames)

    def card(self, label):
        cards = [w for w in self.c.widgets(limit=100000)
                 if w["role"] == "Button" and w.get("label") == label and w.get("focusable")]
        self.assertTrue(cards, label)
        return cards[0]

    def hover(self, widget, dy=40):
        x, y = centre(widget)
        self.c.call("ui.move", {"x": x, "y": y + dy})
        self.settle(4)

    def press(self, widget, *modifiers):
        x, y = centre(widget)
        self.c.call("ui.drag", {"from": [x, y], "to": [x, y], "steps": 1,
                                "modifiers": list(modifiers)})
        self.settle()

    def key(self, key, *modifiers):
        self.c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        self.settle()

    def shots(self, name):
        theme_shots(self.c, os.environ.get("FOLVEX_SHOTS", ""), name, 4)

    def stage(self):
        words = {"alpha.pdf": ["Alpha one", "Alpha two"], "bravo.pdf": ["Bravo one"],
                 "charlie.pdf": ["Charlie one", "Charlie two", "Charlie three"]}
        for name, pages in words.items():
            worded_pages(self.path(name), pages)
        with open(self.path("broken.pdf"), "w") as f:
            f.write("plain text, not a PDF\n")
        self.c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: self.combine()["showing"], 30, "the Combine tab")
        files = [self.path("alpha.pdf"), self.path("bravo.pdf"), self.path("charlie.pdf"),
                 self.path("bravo.pdf"), DISPLAY.corpus("qpdf", LOCKED), self.path("broken.pdf")]
        answer_next_dialog(self.script, files)
        self.c.click_widget("Add files\u2026")
        wait_until(lambda: len(self.combine()["files"]) == 6, 60, "the staged files")
        wait_until(lambda: all(t.startswith("Ready") for t in self.combine()["thumbnails"][:4]),
                   60, "the thumbnails")

    def test_cards_expand_drag_preview_combine_and_page_size(self):
        c = self.c
        self.stage()
        state = self.combine()
        self.assertEqual(state["view"], "grid")
        self.assertEqual(state["thumbnails"][4:], ["None", "None"])
        for t in state["thumbnails"][:4]:
            self.assertRegex(t, r"^Ready \{ page: 0, width: \d+, height: \d+ \}$")
        c.call("ui.move", {"x": 5, "y": 5})
        self.settle()

        # Each card's image is mutool's drawing of the page at the card's size.
        for name in ("alpha.pdf", "bravo.pdf", "charlie.pdf"):
            with self.subTest(card=name):
                x0, y0, x1, y1 = image_rect(self.card(name))
                _, png = c.screenshot([round(x0), round(y0), round(x1), round(y1)])
                shot = png_rgba(png)
                ref = mutool_rgb(self.path(name), 1, shot[0], shot[1])
                self.assertLess(mean_difference(shot, ref), 6)
        locked = self.card(LOCKED)
        self.assertTrue(locked["hover"].endswith("Password-protected"), locked["hover"])
        self.assertTrue(self.card("broken.pdf")["hover"].startswith("0 pages. "))
        self.shots("combine-grid")

        # Space previews the clicked card's file: Page 1 of 3, stepping on with Right; the size
        # keys do nothing there.
        self.press(self.card("charlie.pdf"))
        self.assertEqual(self.combine()["selected"], [2])
        self.key("Space")
        wait_until(lambda: self.combine()["preview"], 30, "the preview")
        self.assertEqual(self.combine()["preview"]["file"], "charlie.pdf")
        self.assertEqual(self.combine()["preview"]["page"], 1)
        self.assertTrue(c.find("Page 1 of 3", "Label"))
        self.assertFalse(c.widget("Previous page", "Button")["enabled"])
        self.assertTrue(c.widget("Next page", "Button")["enabled"])
        wait_until(lambda: self.combine()["preview"]["render"].startswith("Ready"), 60,
                   "the preview image")
        self.shots("combine-preview")
        combine_button = c.widget("Combine", "Button")["rect"]
        self.key("Minus", "ctrl")
        self.assertEqual(self.combine()["zoom"], 1.0)
        self.assertEqual(c.widget("Combine", "Button")["rect"], combine_button)
        self.key("ArrowRight")
        self.assertEqual(self.combine()["preview"]["page"], 2)
        self.assertTrue(c.find("Page 2 of 3", "Label"))
        self.key("Escape")
        self.assertIsNone(self.combine()["preview"])
        # The hover bar's Preview opens it too.
        self.hover(self.card("alpha.pdf"))
        c.click_widget("Preview", "Button")
        wait_until(lambda: self.combine()["preview"], 30, "the preview from the hover bar")
        self.assertEqual(self.combine()["preview"]["file"], "alpha.pdf")
        self.assertTrue(c.find("Page 1 of 2", "Label"))
        self.key("Escape")

        # A selected pair of files dragged before the first card.
        self.press(self.card("bravo.pdf"))
        self.assertEqual(self.combine()["selected"], [1])
        self.press(self.card("charlie.pdf"), "ctrl")
        self.assertEqual(self.combine()["selected"], [1, 2])
        x, y = centre(self.card("bravo.pdf"))
        a0, ay0, _, ay1 = self.card("alpha.pdf")["rect"]
        c.call("ui.drag", {"from": [x, y], "to": [a0 + 10, (ay0 + ay1) / 2], "steps": 12,
                           "release": False})
        self.settle()
        self.shots("combine-drag-files")
        c.call("ui.drag", {"from": [a0 + 10, (ay0 + ay1) / 2], "to": [a0 + 12, (ay0 + ay1) / 2],
                           "steps": 2, "press": False})
        self.settle(4)
        self.assertEqual(self.combine()["files"][:4],
                         ["bravo.pdf", "charlie.pdf", "alpha.pdf", "bravo.pdf"])

        # Ctrl-clicks take the pair out of the selection again.
        self.press(self.card("bravo.pdf"), "ctrl")
        self.press(self.card("charlie.pdf"), "ctrl")
        self.assertEqual(self.combine()["selected"], [])

        # Expand gives three page cards on a band.
        self.hover(self.card("charlie.pdf"))
        c.click_widget("Expand", "Button")
        wait_until(lambda: self.combine()["expanded"] == ["charlie.pdf"], 30, "the expanded card")
        c.call("ui.move", {"x": 5, "y": 5})
        self.settle()
        pages = [self.card("Page %d \u00b7 charlie.pdf" % n) for n in (1, 2, 3)]
        self.assertEqual([p["hover"] for p in pages], ["Page 1 of 3", "Page 2 of 3", "Page 3 of 3"])
        wait_until(lambda: self.combine()["thumbnails"][1].startswith("Ready"), 60, "page 1")
        self.shots("combine-expanded")

        # Page 3 dragged before the first card, the marker looked at on the way.
        x, y = centre(pages[2])
        b0, by0, _, by1 = self.card("bravo.pdf")["rect"]
        c.call("ui.drag", {"from": [x, y], "to": [b0 + 10, (by0 + by1) / 2], "steps": 16,
                           "release": False})
        self.settle()
        self.shots("combine-drag-page")
        c.call("ui.drag", {"from": [b0 + 10, (by0 + by1) / 2], "to": [b0 + 12, (by0 + by1) / 2],
                           "steps": 2, "press": False})
        self.settle(4)
        self.assertEqual(self.combine()["files"][:5],
                         ["charlie.pdf", "bravo.pdf", "charlie.pdf", "alpha.pdf", "bravo.pdf"])

        # The locked file is removed from its menu; the unreadable one is left out when combining.
        locked = self.card(LOCKED)
        x, y = centre(locked)
        c.call("ui.click", {"x": x, "y": y, "button": "secondary"})
        self.settle()
        c.click_widget("Remove " + LOCKED, "MenuItem")
        wait_until(lambda: LOCKED not in self.combine()["files"], 30, "the locked file removed")
        wait_until(lambda: c.widget("Combine", "Button")["enabled"], 30, "Combine enabled")
        c.click_widget("Combine", "Button")
        wait_until(lambda: c.find("Combine the rest"), 30, "the skip prompt")
        c.click_widget("Combine the rest")
        wait_until(lambda: any(d["name"] == "Combined.pdf" for d in c.call("ui.state")["documents"]),
                   120, "the combined document")
        out = saved_and_checked(self)
        order = ["Charlie three", "Bravo one", "Charlie one", "Charlie two", "Alpha one",
                 "Alpha two", "Bravo one"]
        self.assertEqual(pdfinfo_pages(out), len(order))
        self.assertEqual(page_words(out), order)
        # One bookmark per staged input, at its first pages: the two pieces of charlie share one,
        # the file staged twice has two.
        self.assertEqual(outline_marks(out), [("charlie", 1), ("bravo", 2), ("alpha", 5), ("bravo", 7)])

    def test_the_larger_pages_button_is_kept_over_a_restart(self):
        self.stage()
        self.c.click_widget("Larger pages", "Button")
        self.settle()
        self.assertEqual(self.combine()["zoom"], 1.25)
        self.assertEqual(self.c.find("125%"), [])  # the percentage is painted, not a widget
        # Ctrl with equals and minus step the page size in the grid; Ctrl+0 resets it.
        self.key("Equals", "ctrl")
        self.assertEqual(self.combine()["zoom"], 1.5)
        self.key("0", "ctrl")
        self.assertEqual(self.combine()["zoom"], 1.0)
        self.key("Minus", "ctrl")
        self.assertAlmostEqual(self.combine()["zoom"], 0.8, places=6)
        self.c.click_widget("Larger pages", "Button")
        self.c.click_widget("Larger pages", "Button")
        self.settle()
        self.assertEqual(self.combine()["zoom"], 1.25)
        self.stop()
        self.start()
        self.c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: self.combine()["showing"], 30, "the Combine tab again")
        self.assertEqual(self.combine()["zoom"], 1.25)


if __name__ == "__main__":
    unittest.main()
