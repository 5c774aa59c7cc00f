"""The page clipboard through the real program under a private Xvfb: pages copied from one
document and pasted twice into another (counted by pdfinfo in the saved file, the pasted pages
selected), cutting every page refused with the clipboard unchanged, and a paste before any copy."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import Session, Xvfb, skip_without_corpus  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
CORPUS = os.environ.get("FOLVEX_CORPUS", "")
# Its page n says "Potato n".
POTATOES = "append-xref-loop-fixed.pdf"


def setUpModule():
    global XVFB
    skip_without_corpus()
    if not os.path.exists(PROGRAM):
        raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
    if not os.path.isfile(os.path.join(CORPUS, "qpdf", POTATOES)):
        raise RuntimeError(f"FOLVEX_CORPUS does not name the corpus: {CORPUS!r}")
    for tool in ("qpdf", "pdfinfo", "pdftotext"):
        if not shutil.which(tool):
            raise RuntimeError(f"{tool} is missing: run scripts/install-deps")
    XVFB = Xvfb()


def tearDownModule():
    XVFB.stop()


def potato_pages(folder, name, pages):
    out = os.path.join(folder, name)
    subprocess.run(["qpdf", os.path.join(CORPUS, "qpdf", POTATOES), "--pages", ".", pages, "--",
                    out], check=True)
    return out


def page_count(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Pages:\s+(\d+)", info).group(1))


def page_texts(path):
    texts = []
    for page in range(1, page_count(path) + 1):
        text = subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                              capture_output=True, text=True, check=True).stdout
        texts.append("".join(text.split()))
    return texts


def state(c):
    return c.call("ui.state")


def command(c, id):
    c.call("ui.command", {"id": id})


def notice(c):
    return state(c)["notice"]


def active_pages(c):
    return next((d["pages"] for d in state(c)["documents"] if d["active"]), None)


def open_file(c, path):
    c.call("ui.open", {"path": path})
    until(lambda: any(d["path"] == path and d["active"] for d in state(c)["documents"]))


class PageClipboard(unittest.TestCase):
    def test_copy_two_pages_and_paste_them_twice_into_another_document(self):
        folder = tempfile.mkdtemp(prefix="folvex-clip-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        a = potato_pages(folder, "A.pdf", "1-2")    # Potato 0, 1
        b = potato_pages(folder, "B.pdf", "11-12")  # Potato 10, 11
        with Session([PROGRAM, "--control", "{control}"], xvfb=XVFB) as s:
            c = s.client
            open_file(c, a)
            # Both pages selected in the organiser with Command+A.
            command(c, "page.organize")
            until(lambda: state(c)["active"]["organize"])
            c.call("ui.key", {"key": "A", "modifiers": ["command"]})
            until(lambda: state(c)["active"]["selected_pages"] == [1, 2])
            command(c, "page.copy")
            until(lambda: notice(c) == "Copied 2 pages")
            # Cutting every page is refused; the clipboard keeps both pages.
            command(c, "page.cut")
            until(lambda: notice(c) == "A document needs at least one page: copy instead")
            self.assertEqual(active_pages(c), 2)

            open_file(c, b)
            command(c, "page.paste")
            until(lambda: state(c)["active"]["selected_pages"] == [2, 3])
            command(c, "page.paste")
            until(lambda: state(c)["active"]["selected_pages"] == [4, 5])
            self.assertEqual(active_pages(c), 6)
            command(c, "file.save")
            until(lambda: not any(d["dirty"] for d in state(c)["documents"]))
        self.assertEqual(page_count(b), 6, "B gains four pages")
        self.assertEqual(page_texts(b), ["Potato10", "Potato0new", "Potato1", "Potato0new",
                                         "Potato1", "Potato11"])
        self.assertEqual(page_count(a), 2)

    def test_a_paste_before_any_copy_asks_for_one(self):
        folder = tempfile.mkdtemp(prefix="folvex-clip-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        b = potato_pages(folder, "B.pdf", "11-12")
        with Session([PROGRAM, "--control", "{control}"], xvfb=XVFB) as s:
            c = s.client
            open_file(c, b)
            command(c, "page.paste")
            until(lambda: notice(c) == "Copy or cut pages first")
            self.assertEqual(active_pages(c), 2)
            self.assertFalse(any(d["dirty"] for d in state(c)["documents"]))


if __name__ == "__main__":
    unittest.main()
