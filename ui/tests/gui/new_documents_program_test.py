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
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot, wait_until,  # noqa: E402
                            write_objects)

DISPLAY = ProgramDisplay(tools=("convert", "pdfimages", "qpdf", "mutool"))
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

    def test_a_picture_placed_with_the_image_tool_is_saved_and_drawn(self):
        path = self.path("page.pdf")
        write_objects(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                             b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] >>"])
        picture = self.path("red.png")
        subprocess.run(["convert", "-size", "1000x500", "xc:red", picture], check=True)
        with DISPLAY.start() as s:
            c = s.client
            c.call("ui.open", {"path": path})
            wait_until(lambda: (state(c)["active"] or {}).get("pages_on_screen"), 60, "the page")
            c.call("ui.set", {"key": "image-answer", "value": picture})
            c.call("ui.command", {"id": "edit.image"})
            wait_until(lambda: any(d["dirty"] for d in state(c)["documents"]), 60, "the picture")
            frames_drawn(c, 3)
            keep_screenshot(c, SHOTS, "placed-picture.png")
            c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: not any(d["dirty"] for d in state(c)["documents"]), 60, "the save")
        check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout)
        listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                                check=True).stdout.splitlines()[2:]
        self.assertEqual([row.split()[3:5] for row in listed], [["1000", "500"]])
        # Drawn at 72 dpi: red inside (60, 280)-(540, 520), white outside.
        drawn = self.path("drawn.ppm")
        subprocess.run(["mutool", "draw", "-r", "72", "-o", drawn, path, "1"], check=True)

        def pixel(x, y):
            out = subprocess.run(["convert", drawn, "-format", f"%[pixel:p{{{x},{y}}}]", "info:"],
                                 capture_output=True, text=True, check=True).stdout
            return out
        self.assertIn(pixel(300, 400), ("srgb(255,0,0)", "red"))
        self.assertIn(pixel(30, 400), ("srgb(255,255,255)", "white"))
        self.assertIn(pixel(300, 250), ("srgb(255,255,255)", "white"))


if __name__ == "__main__":
    unittest.main()
