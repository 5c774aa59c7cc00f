"""New bookmarks from the tagged headings in the real program under a private Xvfb: on a copy of
the tagged report "bookmark.from_structure" then a save through the scripted file dialog gives
the outline "Untitled" with the headings nested by level, as mutool and qpdf read the saved file;
on an untagged file the notice says there are no tagged headings and the file gets no outline."""
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, saved_as, start_with_scripted_dialogs,  # noqa: E402
                            wait_until, write_pdf)

DISPLAY = ProgramDisplay(tools=("mutool", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "a11y",
                      "tests", "tagged_report.py")


def outline_of(path):
    """qpdf's outline as (depth, title, page) in order."""
    data = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", path],
                                     capture_output=True, text=True, check=True).stdout)
    rows = []

    def walk(items, depth):
        for item in items:
            rows.append((depth, item["title"], item["destpageposfrom1"]))
            walk(item["kids"], depth + 1)
    walk(data["outlines"], 0)
    return rows


class BookmarksFromStructure(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-bookmarks-structure-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.c.call("ui.state")["documents"]),
                   waiting_for="the document to open")

    def test_tagged_headings_become_a_nested_outline(self):
        source = self.path("report.pdf")
        subprocess.run(["/usr/bin/python3", WRITER, source], check=True)
        self.open(source)
        self.assertEqual(self.c.call("ui.command", {"id": "bookmark.from_structure"}),
                         {"ran": "bookmark.from_structure"})
        wait_until(lambda: any(d["path"] == source and d["dirty"]
                               for d in self.c.call("ui.state")["documents"]),
                   waiting_for="the bookmarks to be made")
        saved = saved_as(self, "with-bookmarks.pdf")
        self.assertEqual(outline_of(saved), [
            (0, "Untitled", None), (1, "Annual Report", 1), (2, "Introduction", 1),
            (2, "Results", 2), (3, "Details", 2), (2, "Summary", 3)])
        shown = subprocess.run(["mutool", "show", saved, "outline"], capture_output=True,
                               text=True, check=True).stdout
        titles = [line.split('"')[1] for line in shown.splitlines() if '"' in line]
        self.assertEqual(titles, ["Untitled", "Annual Report", "Introduction", "Results",
                                  "Details", "Summary"])

    def test_untagged_file_is_refused_and_keeps_no_outline(self):
        source = self.path("plain.pdf")
        write_pdf(source, [(300, 400, (0.2, 0.4, 0.6))])
        self.open(source)
        self.c.call("ui.command", {"id": "bookmark.from_structure"})
        notice = ("New bookmarks from structure failed: this document has no tagged headings to "
                  "make bookmarks from")
        wait_until(lambda: self.c.call("ui.state")["notice"] == notice,
                   waiting_for=f"the notice {notice!r}")
        self.assertEqual(outline_of(source), [])
        self.assertFalse(any(d["dirty"] for d in self.c.call("ui.state")["documents"]))


if __name__ == "__main__":
    unittest.main()
