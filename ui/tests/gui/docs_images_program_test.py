"""docs/make_images.py against the real program under Xvfb, into a temporary folder (the
committed pictures stay as they are): every screen the user guide shows is reached, and every
picture the guide and the README name is one the script writes."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import png_rgba  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")
SCRIPT = os.path.join(ROOT, "docs", "make_images.py")
PAGES = [os.path.join(ROOT, "README.md"), os.path.join(ROOT, "docs", "user-guide.md")]
SECONDS = 900  # the whole run of the script; each of its waits has its own bound


def pictures_named():
    named = set()
    for page in PAGES:
        with open(page, encoding="utf-8") as f:
            named.update(re.findall(r"\]\((?:docs/)?images/([^)]+\.png)\)", f.read()))
    return named


def slug(heading):
    """The anchor a Markdown renderer gives a heading."""
    return re.sub(r"[^a-z0-9 -]", "", heading.lower()).replace(" ", "-")


def works_rows():
    """The README's rows marked works: (area, the guide's anchor)."""
    with open(PAGES[0], encoding="utf-8") as f:
        return re.findall(r"^\| \[([^]]+)\]\(docs/user-guide\.md#([^)]+)\) \| works \|",
                          f.read(), re.M)


def guide_sections():
    """The user guide's sections by anchor: their text."""
    with open(PAGES[1], encoding="utf-8") as f:
        parts = re.split(r"^## (.+)$", f.read(), flags=re.M)
    return {slug(parts[i]): parts[i + 1] for i in range(1, len(parts), 2)}


class Pictures(unittest.TestCase):
    def test_every_documented_screen_is_reached(self):
        program = os.environ.get("FOLVEX_PROGRAM", "")
        self.assertTrue(os.path.exists(program), f"FOLVEX_PROGRAM: {program!r}")
        folder = tempfile.mkdtemp(prefix="folvex-doc-images-test-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        done = subprocess.run([sys.executable, SCRIPT, program, folder], capture_output=True,
                              text=True, timeout=SECONDS)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        written = set(done.stdout.split())
        self.assertEqual(written, set(os.listdir(folder)))
        missing = pictures_named() - written
        self.assertFalse(missing, f"pictures the pages name but the script does not take: {missing}")
        committed = set(os.listdir(os.path.join(ROOT, "docs", "images")))
        self.assertEqual(committed, written, "docs/images holds what the script writes")
        # Every row the README says works leads to a section of the guide with a picture the
        # script took, so a step of the script reached that screen.
        sections = guide_sections()
        rows = works_rows()
        self.assertGreater(len(rows), 5, rows)
        for area, anchor in rows:
            with self.subTest(area=area):
                self.assertIn(anchor, sections)
                shown = set(re.findall(r"\]\(images/([^)]+\.png)\)", sections[anchor]))
                self.assertTrue(shown & written, f"{area}: no picture the script took")
        for name in sorted(written):
            with self.subTest(name):
                with open(os.path.join(folder, name), "rb") as f:
                    width, height, _ = png_rgba(f.read())
                self.assertEqual((width, height), (1100, 700))


if __name__ == "__main__":
    unittest.main()
