"""The page marks dialog in the real program under a private Xvfb, one program for the class,
its file dialogs answered by a zenity stand-in that waits on a FIFO: the watermark's states (a
text of blanks, even pages, the engine's answer to OK), the update command refused on a file
without marks, the background's source file (a PDF shows its page field, a second Browse is
refused while the first dialog is open, a FIFO as the answer is not waited on, an answer after
the dialog closed changes nothing), the header and footer's tokens, and a copy of a corpus file
carrying an engine-made watermark (written by FOLVEX_WATERMARK_FIXTURE), whose watermark
commands are enabled until the watermark is removed. What the marks wrote is read from the file
saved in place: pdftotext finds the watermark on the even pages only, the header's page numbers
and today's date and the Bates numbers; mutool draws the background's colour. Screenshots of
the three kinds and of the page before and after the removal in both themes are kept
(FOLVEX_SHOTS)."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, RpcError, choose, class_session,  # noqa: E402
                            skip_without_corpus,
                            frames_drawn, png_rgba, retype, theme_shots, wait_for_one,
                            wait_for_widget, wait_for_window, wait_until, write_pdf)

DISPLAY = ProgramDisplay(tools=("pdftotext", "mutool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# A zenity that shows nothing: it logs its arguments and waits on a FIFO for the test's answer,
# so that its dialog stays open exactly as long as the test needs it.
STAND_IN = """#!/bin/sh
printf '%s\\n' "$@" >> "{log}"
read -r answer < "{fifo}"
[ "$answer" = cancel ] && exit 1
printf '%s\\n' "$answer"
"""


class PageMarks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-page-marks-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        bin_dir = os.path.join(cls.folder, "bin")
        os.mkdir(bin_dir)
        cls.fifo = os.path.join(cls.folder, "answer")
        os.mkfifo(cls.fifo)
        cls.log = os.path.join(cls.folder, "zenity.log")
        stand_in = os.path.join(bin_dir, "zenity")
        with open(stand_in, "w") as f:
            f.write(STAND_IN.format(log=cls.log, fifo=cls.fifo))
        os.chmod(stand_in, 0o755)
        class_session(cls, DISPLAY.start(
            env={"FOLVEX_FILE_DIALOG": "zenity", "PATH": bin_dir + ":/usr/bin:/bin"}))
        cls.path = os.path.join(cls.folder, "ten.pdf")
        write_pdf(cls.path, [(612, 792, (1, 1, 1))] * 10)
        cls.c.call("ui.open", {"path": cls.path})
        wait_until(lambda: (cls.c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")

    def notice(self):
        return self.c.call("ui.state")["notice"]

    def open_marks(self, command):
        c = self.c
        c.call("ui.command", {"id": command})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Marks", 30, "the marks dialog")
        frames_drawn(c, 2)

    def ok_enabled(self):
        return wait_for_one(self.c, "OK", "Button")["enabled"]

    def close_marks(self):
        self.c.click_widget("Cancel", "Button")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 30, "the dialog closed")

    def answer(self, text):
        """Answers the stand-in's open dialog (the FIFO blocks until it reads)."""
        with open(self.fifo, "w") as f:
            f.write(text + "\n")

    def saved_text(self, page):
        """The page's text in the file as saved in place, read by pdftotext in content order."""
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not [d for d in c.call("ui.state")["documents"] if d["dirty"]], 30,
                   "the save")
        return subprocess.run(["pdftotext", "-raw", "-f", str(page), "-l", str(page), self.path, "-"],
                              capture_output=True, text=True, check=True).stdout

    @staticmethod
    def page_pixels(path):
        """The first page's pixels at 18 dpi as mutool draws them (plain PPM bytes)."""
        out = subprocess.run(["mutool", "draw", "-q", "-r", "18", "-F", "ppm", "-o", "-", path,
                              "1"], capture_output=True, check=True).stdout
        # The header's three fields ("P6", size, maximum) end at the third newline.
        start = 0
        for _ in range(3):
            start = out.index(b"\n", start) + 1
        return out[start:]

    def steps_back_and_forth(self, label):
        """The last edit is one undo step of that label, done again afterwards."""
        c = self.c
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == f"Undid {label}", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.notice() == f"Redid {label}", 30, "the redo")

    def enabled(self, *ids):
        commands = {e["id"]: e for e in self.c.call("ui.commands")["commands"]}
        return [commands[i]["enabled"] for i in ids]

    def test_1_the_watermark_waits_for_text_and_reaches_even_pages(self):
        c = self.c
        self.assertEqual(self.enabled("edit.watermark.update", "edit.watermark.remove"),
                         [False, False])
        with self.assertRaises(RpcError) as refused:
            c.call("ui.command", {"id": "edit.watermark.update"})
        self.assertEqual(str(refused.exception.message),
                         "edit.watermark.update is disabled right now")
        update = next(e for e in c.call("ui.commands")["commands"]
                      if e["id"] == "edit.watermark.update")
        self.assertEqual(update["reason"], "This document has no watermark to change")
        self.open_marks("edit.watermark")
        wait_for_widget(c, "Add Watermark", "Label")
        self.assertEqual(wait_for_one(c, "Size", "TextInput")["value"], "72")
        retype(c, "Text", "   ")
        frames_drawn(c, 2)
        self.assertFalse(self.ok_enabled())
        wait_for_widget(c, "CONFIDENTIAL", "Label")  # the preview's text
        retype(c, "Text", "DRAFT")
        wait_until(self.ok_enabled, 30, "OK enabled")
        choose(c, "Subset", "Even pages only")
        wait_for_widget(c, "Applies to 5 pages", "Label")
        theme_shots(c, SHOTS, "marks-watermark")
        c.click_widget("OK", "Button")
        wait_until(lambda: self.enabled("edit.watermark.update") == [True], 30,
                   "the watermark's commands enabled")
        self.steps_back_and_forth("Add watermark")
        # Saved: the even pages carry the text, the odd ones do not (pdftotext reads the turned
        # letters one by one, in their order).
        self.assertIn("DRAFT", "".join(self.saved_text(2).split()))
        self.assertNotIn("DRAFT", "".join(self.saved_text(3).split()))
        # The settings stay for the next opening.
        self.open_marks("edit.watermark")
        self.assertEqual(wait_for_one(c, "Text", "TextInput")["value"], "DRAFT")
        wait_for_widget(c, "Applies to 5 pages", "Label")
        self.close_marks()

    def test_2_the_background_source_file(self):
        c = self.c
        self.open_marks("edit.background")
        wait_for_widget(c, "Add Background", "Label")
        self.assertTrue(self.ok_enabled(), "a colour always applies")
        theme_shots(c, SHOTS, "marks-background")
        c.click_widget("File", "CheckBox")
        wait_for_widget(c, "No file chosen", "Label")
        self.assertFalse(self.ok_enabled())
        source = os.path.join(self.folder, "source.pdf")
        write_pdf(source, [(300, 300, (1, 0, 0))])
        c.click_widget("Browse…", "Button")
        wait_until(lambda: os.path.exists(self.log), 30, "the file dialog")
        # A second Browse while the first dialog is open.
        c.click_widget("Browse…", "Button")
        wait_until(lambda: self.notice() ==
                   "Another file dialog is still open. Finish with it first.", 30, "the refusal")
        self.answer(source)
        wait_for_widget(c, "source.pdf", "Label")
        wait_for_one(c, "Page number", "TextInput")
        self.assertTrue(self.ok_enabled())
        theme_shots(c, SHOTS, "marks-background-file")
        # A FIFO for the answer is refused, not waited on: the window keeps answering.
        pipe = os.path.join(self.folder, "pipe.pdf")
        os.mkfifo(pipe)
        c.click_widget("Browse…", "Button")
        self.answer(pipe)
        wait_for_widget(c, "No file chosen", "Label")
        self.assertFalse(c.find("Page number", "TextInput"))
        self.assertEqual(c.call("ui.state")["dialog"], "Marks")
        # An answer that comes after the dialog closed changes nothing.
        c.click_widget("Browse…", "Button")
        self.close_marks()
        self.answer(source)
        frames_drawn(c, 5)
        self.open_marks("edit.background")
        wait_for_widget(c, "No file chosen", "Label")
        self.close_marks()

    def test_3_the_header_and_footer_take_tokens(self):
        c = self.c
        self.open_marks("edit.header_footer")
        wait_for_widget(c, "Add Header and Footer", "Label")
        self.assertFalse(self.ok_enabled())
        c.click_widget("Insert Page Number", "Button")
        wait_until(lambda: wait_for_one(c, "Center Header Text", "TextInput")["value"] == "<<1>>",
                   30, "the page number token")
        choose(c, "Date format", "yyyy-mm-dd")
        c.call("ui.focus", {"id": wait_for_one(c, "Left Footer Text", "TextInput")["id"]})
        frames_drawn(c, 2)
        c.click_widget("Insert Date", "Button")
        wait_until(lambda: wait_for_one(c, "Left Footer Text", "TextInput")["value"] ==
                   "<<yyyy-mm-dd>>", 30, "the date token")
        self.assertTrue(self.ok_enabled())
        theme_shots(c, SHOTS, "marks-header-footer")
        retype(c, "Center Header Text", "Page <<1 of n>>")
        # The watermark's choice of even pages stays in the dialog: every page this time.
        choose(c, "Subset", "All pages in range")
        frames_drawn(c, 2)
        c.click_widget("OK", "Button")
        wait_until(lambda: self.enabled("edit.header_footer.update") == [True], 30,
                   "the header's commands enabled")
        # Today by the program's clock, read around the save: a save across midnight has either.
        before = datetime.date.today().isoformat()
        first, last = self.saved_text(1), self.saved_text(10)
        today = {before, datetime.date.today().isoformat()}
        self.assertIn("Page 1 of 10", first)
        self.assertIn("Page 10 of 10", last)
        self.assertTrue(any(day in first for day in today), (first, today))
        # "edit.bates" opens the section with a Bates number in the right footer. The pages
        # hold this header already: the dialog updates it, so the header stays single.
        c.call("ui.command", {"id": "edit.bates"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Marks", 30, "the marks dialog")
        wait_for_widget(c, "Update Header and Footer", "Label")
        wait_until(lambda: wait_for_one(c, "Right Footer Text", "TextInput")["value"] ==
                   "<<Bates Number#6#1##>>", 30, "the Bates token")
        c.click_widget("OK", "Button")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 30, "the dialog closed")
        wait_until(lambda: [d for d in c.call("ui.state")["documents"] if d["dirty"]], 30,
                   "the Bates numbers added")
        first, last = self.saved_text(1), self.saved_text(10)
        self.assertIn("000001", first)
        self.assertIn("000010", last)
        self.assertEqual(first.count("Page 1 of 10"), 1, first)
        self.assertEqual(last.count("Page 10 of 10"), 1, last)

    def test_4_an_engine_made_watermark_is_removed_and_undone(self):
        c = self.c
        skip_without_corpus()
        source = os.path.join(os.environ["FOLVEX_CORPUS"], "qpdf", "minimal-1.pdf")
        marked = os.path.join(self.folder, "marked.pdf")
        subprocess.run([os.environ["FOLVEX_WATERMARK_FIXTURE"], source, marked], check=True)
        c.call("ui.open", {"path": marked})
        def marked_on_screen():
            state = c.call("ui.state")
            names = [d["name"] for d in state["documents"] if d["active"]]
            return names == ["marked.pdf"] and (state["active"] or {}).get("pages_on_screen")
        wait_until(marked_on_screen, 60, "the marked copy on the screen")
        both = ("edit.watermark.update", "edit.watermark.remove")
        # The record's marks come with the document's reading, which may follow the first page.
        wait_until(lambda: self.enabled(*both) == [True, True], 30, "the watermark found")
        theme_shots(c, SHOTS, "marks-watermark-before-removal")
        c.call("ui.command", {"id": "edit.watermark.remove"})
        wait_until(lambda: self.enabled(*both) == [False, False], 30, "the commands disabled")
        theme_shots(c, SHOTS, "marks-watermark-removed")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Remove watermark", 30, "the undo's toast")
        wait_until(lambda: self.enabled(*both) == [True, True], 30, "the commands back")
        # A background from a colour, saved: the page's white turns the colour behind its text.
        before = self.page_pixels(marked)
        self.open_marks("edit.background")
        c.click_widget("From colour")
        wait_until(self.ok_enabled, 30, "OK enabled")
        c.click_widget("OK", "Button")
        wait_until(lambda: self.enabled("edit.background.remove") == [True], 30,
                   "the background's commands enabled")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not [d for d in c.call("ui.state")["documents"] if d["dirty"]], 30,
                   "the save")
        after = self.page_pixels(marked)
        self.assertEqual(len(before), len(after))
        pixels = range(0, len(before), 3)
        changed = sum(1 for i in pixels if before[i:i + 3] != after[i:i + 3])
        self.assertGreater(changed, len(pixels) // 2, "most of the page takes the colour")

    def test_5_the_range_follows_the_document_bates_settings_and_a_short_window(self):
        c = self.c
        five = os.path.join(self.folder, "five.pdf")
        write_pdf(five, [(612, 792, (1, 1, 1))] * 5)
        c.call("ui.open", {"path": five})
        wait_until(lambda: [d["name"] for d in c.call("ui.state")["documents"] if d["active"]]
                   == ["five.pdf"], 60, "five.pdf in front")
        self.open_marks("edit.watermark")
        wait_until(lambda: wait_for_one(c, "Last page", "TextInput")["value"] == "5", 30,
                   "all five pages")
        self.close_marks()
        # The ten-page file: all pages are its ten, not the five of the file before.
        c.click_widget("ten.pdf", "Tab")
        wait_until(lambda: [d["name"] for d in c.call("ui.state")["documents"] if d["active"]]
                   == ["ten.pdf"], 60, "ten.pdf in front")
        self.open_marks("edit.watermark")
        wait_until(lambda: wait_for_one(c, "Last page", "TextInput")["value"] == "10", 30,
                   "all ten pages")
        self.assertEqual(wait_for_one(c, "First page", "TextInput")["value"], "1")
        wait_for_widget(c, "Applies to 10 pages", "Label")
        self.close_marks()

        # Bates numbering: prefix, start and digits written into the token, the preview showing
        # the first page's number, and a notice once the marks are in.
        c.call("ui.command", {"id": "edit.bates"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Marks", 30, "the marks dialog")
        retype(c, "Prefix", "ACME-")

        def number(label, text):
            """Types over a number field and enters it."""
            c.call("ui.focus", {"id": wait_for_one(c, label, "TextInput")["id"]})
            wait_until(lambda: wait_for_one(c, label, "TextInput").get("focused"), 30, label)
            c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
            c.call("ui.type", {"text": text})
            c.call("ui.key", {"key": "Enter"})
            wait_until(lambda: wait_for_one(c, label, "TextInput")["value"] == text, 30,
                       lambda: f"{label} {text}, have {wait_for_one(c, label, 'TextInput')}")
        number("Bates start number", "42")
        number("Bates digits", "4")
        wait_until(lambda: wait_for_one(c, "Right Footer Text", "TextInput")["value"] ==
                   "<<Bates Number#4#42#ACME-#>>", 30,
                   lambda: wait_for_one(c, "Right Footer Text", "TextInput")["value"])
        theme_shots(c, SHOTS, "marks-bates")
        c.click_widget("OK", "Button")
        wait_until(lambda: self.notice() == "Updated the header and footer on 10 pages", 30,
                   lambda: f"the notice, have {self.notice()!r}")
        self.assertIn("ACME-0042", self.saved_text(1))
        self.assertIn("ACME-0051", self.saved_text(10))

        # At 900 by 600 the settings scroll and OK and Cancel stay in the window; the header
        # and footer boxes narrow to the room the settings' scroll bar leaves them.
        c.call("ui.resize", {"width": 900, "height": 600})
        self.addCleanup(c.call, "ui.resize", {"width": 1440, "height": 920})
        wait_for_window(c, 900, 600)
        for command in ("edit.watermark", "edit.header_footer"):
            self.open_marks(command)
            frames_drawn(c, 3)
            for button in ("OK", "Cancel"):
                rect = wait_for_one(c, button, "Button")["rect"]
                self.assertLessEqual(rect[3], 600, (command, button, rect))
                self.assertGreaterEqual(rect[1], 0, (command, button, rect))
            if command == "edit.header_footer":
                for theme in ("light", "dark"):
                    c.call("ui.set", {"key": "theme", "value": theme})
                    frames_drawn(c, 3)
                    for box in ("Right Header Text", "Right Footer Text", "Left Header Text"):
                        self.assertTrue(self.frame_whole(box), (theme, box))
                c.call("ui.set", {"key": "theme", "value": "light"})
            theme_shots(c, SHOTS, f"marks-900x600-{command.split('.')[1]}")
            self.close_marks()

    def frame_whole(self, label):
        """Whether the field's frame shows at both its ends: the colour of its left edge, on the
        middle row of its rectangle, shows again among the last pixels of the rectangle (a field
        cut by the edge of the area it lies in shows what is beyond there instead)."""
        x0, y0, x1, y1 = wait_for_one(self.c, label, "TextInput")["rect"]
        middle = round((y0 + y1) / 2)
        _, _, rows = png_rgba(self.c.screenshot([x0, middle, x1, middle + 1])[1])
        row = rows[0]
        pixels = [tuple(row[i:i + 3]) for i in range(0, len(row), 4)]
        return pixels[0] in pixels[-3:]


if __name__ == "__main__":
    unittest.main()
