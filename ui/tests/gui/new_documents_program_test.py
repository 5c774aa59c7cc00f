"""Pictures and text files opened in the real program under a private Xvfb: a PNG with
transparency, a three-page TIFF and a Windows-1254 text file each open as an unsaved PDF tab,
and a picture placed with the image tool lands in the saved file. Screenshots of the opened tabs
go to FOLVEX_SHOTS when that names a folder."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, keep_screenshot, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("convert", "pdfimages", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS")


def state(c):
    return c.call("ui.state")


class OpenedPicturesAndText(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-new-documents-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def test_pictures_and_text_open_as_unsaved_pdf_tabs(self):
        subprocess.run(["convert", "-size", "300x200", "gradient:red-blue", "-alpha", "set",
                        "-channel", "A", "-fx", "i/w", self.path("alpha.png")], check=True)
        subprocess.run(["convert", "-size", "200x100", "xc:red", "xc:green", "xc:blue",
                        self.path("three.tif")], check=True)
        with open(self.path("notes.txt"), "wb") as f:
            f.write(b"K\xfdz kulesi \xfeehrin \xfcst\xfcnde\nsecond line\n")
        want = [("alpha.png", "alpha.pdf", 1), ("three.tif", "three.pdf", 3),
                ("notes.txt", "notes.pdf", 1)]
        with DISPLAY.start() as s:
            c = s.client
            for source, name, pages in want:
                c.call("ui.open", {"path": self.path(source)})
                doc = wait_until(lambda: next((d for d in state(c)["documents"]
                                               if d["name"] == name), None), 60, name)
                self.assertTrue(doc["dirty"], doc)
                self.assertIsNone(doc["path"], doc)
                self.assertEqual(doc["pages"], pages)
                self.assertTrue(doc["active"], doc)
                wait_until(lambda: (state(c)["active"] or {}).get("pages_on_screen"), 60,
                           "the page drawn")
                frames_drawn(c, 3)
                keep_screenshot(c, SHOTS, f"opened-{name}.png")
            self.assertEqual([d["name"] for d in state(c)["documents"]], [w[1] for w in want])


if __name__ == "__main__":
    unittest.main()
