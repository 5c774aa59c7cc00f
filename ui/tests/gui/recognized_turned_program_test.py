"""Text recognition of scans that stand turned, in the real program under a private Xvfb. The
fixture writer (engine/tests/ocr/turned_scans.py) places a 300-dpi grey picture of three lines
of Helvetica alone on a page: with /Rotate 0, 90, 180 and 270 (the picture stored so that the
reader sees it upright), a landscape page whose picture holds the text turned a quarter, one
holding it upside down, an upright picture given /Rotate 90 (its text runs down the reader's
view), and pages whose crop box is away from the origin. Each is recognised
from the Recognize Text dialog and saved: the notice's word count is the count pdftotext reads
from the saved file. Find then highlights a chosen word: the page picture is grey, so the
highlight is the page's coloured pixels, which must cover the word's ink (dark pixels inside the
box the fixture drew the word in, as the reader sees the page) and stay near it. Screenshots of
a highlighted word on the sideways page in both themes go to FOLVEX_SHOTS."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, theme_shots, wait_until  # noqa: E402
from panel_steps import open_document  # noqa: E402
from recognized_marks import highlight_and_ink, start_over_fixtures  # noqa: E402

DISPLAY = ProgramDisplay(tools=("pdftoppm", "pdftotext", "pdfinfo"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "engine",
                        "tests", "ocr", "turned_scans.py")
# Each case with the word looked for: one from each line, so that every line's placement shows.
CASES = (("rotate0", "lazy"), ("rotate90", "brown"), ("rotate180", "quiet"),
         ("rotate270", "sleep"), ("turned90", "fences"), ("sideways90", "lazy"),
         ("upside180", "brown"), ("cropped", "across"), ("cropped90", "rivers"))


def drawn_boxes(path):
    """The fixture's words: {word: (x0, y0, x1, y1)} in points from the page's top left."""
    boxes = {}
    with open(path) as f:
        for line in f:
            word, *box = line.split()
            boxes[word] = tuple(float(v) for v in box)
    return boxes


def reader_words(path):
    return subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          check=True).stdout.split()


class RecognizedTurned(unittest.TestCase):
    def setUp(self):
        self.folder, self.c = start_over_fixtures(self, DISPLAY, FIXTURES,
                                                  "folvex-recognized-turned-")

    def state(self):
        return self.c.call("ui.state")

    def active(self):
        return [d for d in self.state()["documents"] if d["active"]][0]

    def test_turned_scans_are_counted_as_read_and_found_on_their_ink(self):
        c = self.c
        for name, word in CASES:
            with self.subTest(case=name):
                path = os.path.join(self.folder, name + ".pdf")
                boxes = drawn_boxes(os.path.join(self.folder, name + ".txt"))
                # The page as the reader sees it: the crop box, turned by /Rotate.
                info = subprocess.run(["pdfinfo", "-box", path], capture_output=True, text=True,
                                      check=True).stdout
                crop = [float(v) for v in re.search(r"CropBox:\s+(.*)", info).group(1).split()]
                turn = int(re.search(r"Page rot:\s+(\d+)", info).group(1))
                size = (crop[2] - crop[0], crop[3] - crop[1])
                if turn % 180:
                    size = size[::-1]
                open_document(c, path)
                c.call("ui.set", {"key": "zoom", "value": "150"})
                c.call("ui.command", {"id": "ocr.recognize"})
                wait_until(lambda: self.state()["dialog"] == "RecognizeText", 30, "the dialog")
                c.click_widget("Recognize text", "Button")
                seen = []

                def recognized():
                    notice = self.state()["notice"] or ""
                    seen.append(notice)
                    return self.active()["dirty"] and notice.startswith("Recognized ")
                wait_until(recognized, 240, "the recognition's end")
                notice = seen[-1]
                c.call("ui.command", {"id": "file.save"})
                wait_until(lambda: not self.active()["dirty"], 60, "the save")
                self.assertEqual(notice, f"Recognized {len(reader_words(path))} words on 1 page")

                c.call("ui.command", {"id": "edit.find"})
                wait_until(lambda: c.widgets(role="TextInput", focused=True), 30,
                           "the find bar's focus")
                c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
                c.call("ui.type", {"text": word})
                wait_until(lambda: c.widgets(role="TextInput", focused=True)[0].get("value")
                           == word, 30, f"{word} typed")
                # Around the box by a little less than the lines' spacing; the ink inside it.
                def marks():
                    return highlight_and_ink(c, size, boxes[word], (4, 4), (0, 0))
                wait_until(lambda: marks()[0], 30, f"{word} highlighted")
                frames_drawn(c, 3)
                coloured, ink = marks()
                self.assertTrue(ink, word)
                # The highlight covers the word's ink from end to end, along and across it.
                for axis in (0, 1):
                    self.assertLessEqual(min(p[axis] for p in coloured),
                                         min(p[axis] for p in ink), (word, axis))
                    self.assertGreaterEqual(max(p[axis] for p in coloured),
                                            max(p[axis] for p in ink), (word, axis))
                if name == "sideways90":
                    theme_shots(c, SHOTS, "recognized-turned")
                c.call("ui.key", {"key": "Escape"})
                c.call("ui.command", {"id": "file.close"})
                wait_until(lambda: not any(d["path"] == path for d in self.state()["documents"]),
                           30, f"{name} closed")


if __name__ == "__main__":
    unittest.main()
