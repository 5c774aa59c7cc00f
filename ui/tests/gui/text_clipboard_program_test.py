"""Copied page text reaches other programs, through the real program under a private Xvfb: xclip
reads the selection after Command+C as UTF-8 text under every text target, with the ligatures
written out as pdftotext writes them; a snapshot that follows replaces the text with its picture,
and a text copy after the snapshot replaces the picture again."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import Session, Xvfb  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
TEXT_TARGETS = ("UTF8_STRING", "text/plain;charset=utf-8", "STRING")

# One line of Helvetica whose codes 128 and 129 draw the glyphs "fi" and "fl" (the ligatures
# U+FB01 and U+FB02); qpdf writes the cross-reference table.
LIGATURES = b"""%PDF-1.4
1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj
2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj
3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200]
  /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >> endobj
4 0 obj << /Length 44 >> stream
BT /F1 24 Tf 20 120 Td (a \\200sh \\201ow) Tj ET
endstream endobj
5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Type /Encoding
  /BaseEncoding /WinAnsiEncoding /Differences [128 /fi /fl] >> >> endobj
trailer << /Root 1 0 R /Size 6 >>
%%EOF
"""


def setUpModule():
    global XVFB
    if not os.path.exists(PROGRAM):
        raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
    for tool in ("qpdf", "pdftotext", "xclip"):
        if not shutil.which(tool):
            raise RuntimeError(f"{tool} is missing: run scripts/install-deps")
    XVFB = Xvfb()


def tearDownModule():
    XVFB.stop()


def clipboard(target):
    """What another program reads under `target`, or None when it is not offered."""
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target],
                       capture_output=True, timeout=30, env={**os.environ, "DISPLAY": XVFB.display})
    return r.stdout if r.returncode == 0 else None


def targets():
    listed = clipboard("TARGETS")
    return set(listed.decode().split()) if listed else set()


def state(c):
    return c.call("ui.state")


class TextClipboard(unittest.TestCase):
    def setUp(self):
        folder = tempfile.mkdtemp(prefix="folvex-text-clip-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        source = os.path.join(folder, "source.pdf")
        with open(source, "wb") as f:
            f.write(LIGATURES)
        self.pdf = os.path.join(folder, "ligatures.pdf")
        # Exit 3: written with warnings (the hand-made file has no cross-reference table).
        self.assertIn(subprocess.run(["qpdf", source, self.pdf]).returncode, (0, 3))
        self.words = subprocess.run(["pdftotext", self.pdf, "-"], capture_output=True,
                                    check=True).stdout.decode().split()
        self.assertEqual(self.words, ["a", "fish", "flow"], "pdftotext writes the letters")

    def copy_all_text(self, c):
        """Command+A and Command+C until the clipboard holds the page's text: the page text
        arrives from the render workers a few frames after the page is shown."""
        def copied():
            c.call("ui.key", {"key": "A", "modifiers": ["command"]})
            c.call("ui.key", {"key": "C", "modifiers": ["command"]})
            text = clipboard("UTF8_STRING")
            return text if text and "png" not in targets() else None
        return until(copied, waiting_for="the copied text on the clipboard")

    def check_text(self, text):
        self.assertEqual(text.decode("utf-8").split(), self.words)
        offered = targets()
        for target in ("TARGETS",) + TEXT_TARGETS:
            self.assertIn(target, offered)
        self.assertNotIn("image/png", offered)
        self.assertIsNone(clipboard("image/png"))
        for target in TEXT_TARGETS:
            self.assertEqual(clipboard(target), text, target)

    def test_text_then_snapshot_then_text(self):
        with Session([PROGRAM, "--control", "{control}"], xvfb=XVFB) as s:
            c = s.client
            c.call("ui.open", {"path": self.pdf})
            until(lambda: (state(c)["active"] or {}).get("pages_on_screen"))
            self.check_text(self.copy_all_text(c))

            # A snapshot over the page's line of text: the picture takes the text's place.
            c.call("ui.command", {"id": "edit.snapshot"})
            until(lambda: state(c)["quick_tool"] == "snapshot")
            x0, y0, x1, y1 = state(c)["active"]["pages_on_screen"][0]["rect"]
            c.call("ui.drag", {"from": [x0 + 10, y0 + 10], "to": [x1 - 10, y0 + (y1 - y0) / 2],
                               "steps": 4})
            until(lambda: (state(c)["notice"] or "").startswith("The selected area has been copied"))
            offered = targets()
            self.assertIn("image/png", offered)
            for target in TEXT_TARGETS:
                self.assertNotIn(target, offered)
                self.assertIsNone(clipboard(target), target)
            self.assertEqual(clipboard("image/png")[:4], b"\x89PNG")

            # Back to selecting: a text copy replaces the picture.
            c.call("ui.key", {"key": "V"})
            until(lambda: state(c)["quick_tool"] == "select")
            self.check_text(self.copy_all_text(c))


if __name__ == "__main__":
    unittest.main()
