"""Find on recognised text in the real program under a private Xvfb. The recognition tests'
fixture writer (engine/tests/ocr/scan_fixtures.py) draws nine lines of Helvetica with pdftoppm
and places the 300-dpi grey picture alone on a page; the page is recognised from the Recognize
Text dialog, then words with descenders, words of narrow letters (doubled in some) and one with
a wide capital are typed into the find bar one by one. The page picture is grey, so the find
highlight is the page's coloured pixels: on the word's line they must reach from the first
letter's ink to the last one's (the ink found in the same screenshot, inside the box
pdftotext -bbox gives the word in the source). Screenshots of a highlighted word in both themes
go to FOLVEX_SHOTS."""
import os
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, theme_shots,  # noqa: E402
                            wait_for_one, wait_until)
from panel_steps import open_document  # noqa: E402
from recognized_marks import highlight_and_ink, start_over_fixtures  # noqa: E402

DISPLAY = ProgramDisplay(tools=("pdftoppm", "pdftotext", "convert"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "engine",
                        "tests", "ocr", "scan_fixtures.py")
# Words whose letters go below the baseline (the last letter's among them); words of narrow
# letters and of a wide capital, whose Helvetica widths the text layer must take as readers do;
# and words of two equal narrow letters, which its stretching sets closer than they are tall.
WORDS = ("jumps", "apples", "brings", "daily", "games", "light", "fields", "Winter", "forgotten",
         "Old", "sell", "falls", "hills")


def source_boxes(path):
    """Each word of the source page with its box (x0, y0, x1, y1 in points from the top left), as
    pdftotext -bbox reads it."""
    xhtml = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                           check=True).stdout
    ns = "{http://www.w3.org/1999/xhtml}"
    page = next(ET.fromstring(xhtml).iter(ns + "page"))
    boxes = {w.text: tuple(float(w.get(k)) for k in ("xMin", "yMin", "xMax", "yMax"))
             for w in page.iter(ns + "word")}
    return (float(page.get("width")), float(page.get("height"))), boxes


class RecognizedFind(unittest.TestCase):
    def setUp(self):
        self.folder, self.c = start_over_fixtures(self, DISPLAY, FIXTURES,
                                                  "folvex-recognized-find-")

    def state(self):
        return self.c.call("ui.state")

    def marks(self, size, box):
        """On the screen now: the columns (window pixels) of the word's line that show the
        highlight (coloured pixels), and those of the word's ink (dark pixels inside its box)."""
        # The box's own rows, a little higher and lower for the ascenders and descenders; half
        # a blank on each side: the neighbours' ink stays out, the highlight may reach it.
        coloured, ink = highlight_and_ink(self.c, size, box, (6, 2), (2, 2))
        return {x for x, _ in coloured}, {x for x, _ in ink}

    def test_find_highlights_recognised_words_from_their_first_letter_to_their_last(self):
        c = self.c
        scan = os.path.join(self.folder, "scan300.pdf")
        size, boxes = source_boxes(os.path.join(self.folder, "source.pdf"))
        open_document(c, scan)
        c.call("ui.set", {"key": "zoom", "value": "150"})
        c.call("ui.command", {"id": "ocr.recognize"})
        wait_until(lambda: self.state()["dialog"] == "RecognizeText", 30, "the dialog")
        c.click_widget("Recognize text", "Button")
        wait_until(lambda: (self.state()["notice"] or "").startswith("Recognized "), 240,
                   "the recognition's end")
        c.call("ui.command", {"id": "edit.find"})
        wait_until(lambda: c.widgets(role="TextInput", focused=True), 30, "the find bar's focus")
        for word in WORDS:
            with self.subTest(word=word):
                c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
                c.call("ui.type", {"text": word})
                wait_until(lambda: c.widgets(role="TextInput", focused=True)[0].get("value")
                           == word, 30, f"{word} typed")

                def highlighted():
                    coloured, ink = self.marks(size, boxes[word])
                    return coloured and (coloured, ink)
                coloured, ink = wait_until(highlighted, 30, f"{word} highlighted")
                frames_drawn(c, 3)
                coloured, ink = self.marks(size, boxes[word])
                self.assertTrue(ink, word)
                self.assertLessEqual(min(coloured), min(ink), (word, sorted(coloured), sorted(ink)))
                self.assertGreaterEqual(max(coloured), max(ink),
                                        (word, sorted(coloured), sorted(ink)))
                if word == "apples":
                    theme_shots(c, SHOTS, "recognized-find")


if __name__ == "__main__":
    unittest.main()
