"""Commands that ask for files, through the real program under a private Xvfb with the file
dialogs answered by a script: inserting pages from chosen files (checked after saving by pdfinfo,
mutool and qpdf), with a file among them that cannot be converted."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, mutool_page,  # noqa: E402
                            pdfinfo_pages, start_with_scripted_dialogs, wait_until,
                            write_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "mutool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down


def grey(i):
    return (i / 20, i / 20, i / 20)


class ChosenFiles(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-files-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path for d in self.c.call("ui.state")["documents"]))

    def dialogs_asked(self):
        with open(self.log) as f:
            return [json.loads(line) for line in f]

    def test_insert_pages_from_chosen_files_with_one_that_cannot_be_converted(self):
        doc = self.path("ten.pdf")
        write_pdf(doc, [(200, 300, grey(i)) for i in range(10)])
        original = self.path("original.pdf")
        shutil.copyfile(doc, original)
        three = self.path("three.pdf")
        write_pdf(three, [(250, 250, (1, 0, 0)), (250, 250, (0, 1, 0)), (250, 250, (0, 0, 1))])
        two = self.path("two.pdf")
        write_pdf(two, [(300, 200, (1, 1, 0)), (300, 200, (0, 1, 1))])
        broken = self.path("broken.pdf")
        with open(broken, "wb") as f:
            f.write(b"%PDF-1.4\nthis is no PDF\n")
        self.open(doc)
        self.c.call("ui.set", {"key": "page", "value": "4"})
        answer_next_dialog(self.script, [three, broken, two])
        self.assertEqual(self.c.call("ui.command", {"id": "page.insert"}), {"ran": "page.insert"})
        wait_until(lambda: self.c.call("ui.state")["documents"][0]["pages"] == 15)
        state = self.c.call("ui.state")
        self.assertEqual(state["active"]["selected_pages"], [5, 6, 7, 8, 9])
        # The broken file's error stays in the toast; the other two went in around it.
        self.assertIsNotNone(state["notice"])
        self.assertNotIn("Wrote", state["notice"])
        asked = self.dialogs_asked()
        self.assertEqual(asked[0]["kind"], "open_files")
        self.assertEqual([f["name"] for f in asked[0]["filters"]], ["PDF, images and text", "PDF"])

        self.assertEqual(self.c.call("ui.command", {"id": "file.save"}), {"ran": "file.save"})
        wait_until(lambda: not self.c.call("ui.state")["documents"][0]["dirty"])
        self.assertEqual(pdfinfo_pages(doc), 15)
        check = subprocess.run(["qpdf", "--check", doc], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        sources = [(three, 1), (three, 2), (three, 3), (two, 1), (two, 2)]
        for page, (source, number) in zip(range(5, 10), sources):
            with self.subTest(page=page):
                self.assertEqual(mutool_page(doc, page), mutool_page(source, number))
        self.assertEqual(mutool_page(doc, 4), mutool_page(original, 4))
        self.assertEqual(mutool_page(doc, 10), mutool_page(original, 5))
        self.assertEqual(mutool_page(doc, 15), mutool_page(original, 10))


if __name__ == "__main__":
    unittest.main()
