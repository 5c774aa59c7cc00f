"""Shrinking, exporting and making files in the real program under a private Xvfb, with scripted
file dialogs: Reduce file size and the PDF Optimizer with its space audit, export to page images,
text and pictures, and new PDFs from nothing, the clipboard and image files. The outside tools
check every file written; screenshots of each dialog and of the progress overlay in both themes
go to FOLVEX_SHOTS when that names a folder."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, Session, answer_next_dialog, choose,  # noqa: E402
                            click_and_type, frames_drawn, retype, scripted_dialogs, theme_shots, wait_for_one,
                            wait_for_widget, wait_until, worded_pages)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
DISPLAY = ProgramDisplay(tools=("qpdf", "pdfimages", "pdftotext", "pdfinfo", "identify", "xclip",
                                "convert"),
                         corpus=("qpdf/digitally-signed.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")


def state(c):
    return c.call("ui.state")


def notice(c):
    return state(c)["notice"] or ""


def sizes(n):
    """The size format of the program's messages."""
    if n < 1024:
        return f"{n} bytes"
    if n < 1024 * 1024:
        return f"{n / 1024:.1f} KB"
    return f"{n / 1048576:.1f} MB"


def image_bytes(path):
    listed = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                            check=True).stdout.splitlines()[2:]
    total = 0
    for row in listed:
        size = row.split()[-2]
        scale = {"B": 1, "K": 1024, "M": 1048576}[size[-1]]
        total += float(size[:-1]) * scale
    return total


def shots(c, name):
    if SHOTS:
        theme_shots(c, SHOTS, name)


class Case(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-shrink-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.env, self.script, self.dialog_log = scripted_dialogs(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def start(self, argv=()):
        session = Session([os.path.abspath(DISPLAY.program()), "--control", "{control}", *argv],
                          xvfb=DISPLAY.xvfb, env=self.env).__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        return session.client

    def open(self, c, path):
        c.call("ui.open", {"path": path})
        wait_until(lambda: (state(c)["active"] or {}).get("pages_on_screen"), 60, "the page")

    def photos(self):
        path = self.path("photos.pdf")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "optimize", "tests",
                                                         "reportlab_image_pages.py"), path],
                       check=True)
        return path


def progress_figure(c):
    """The percentage the optimiser's progress overlay shows (the label after its text), or None."""
    widgets = c.widgets(limit=100000)
    for i, w in enumerate(widgets[:-1]):
        if w.get("label", "").startswith("Optimizing\u2026"):
            figure = widgets[i + 1].get("label", "")
            if figure.endswith("%"):
                return int(figure[:-1])
    return None


class Shrinking(Case):
    def test_reduce_file_size_saves_a_smaller_copy(self):
        source = self.photos()
        # The job waits at its stages until this file exists, so the overlay is there to be seen.
        release = self.path("release-the-job")
        self.env = {**self.env, "FOLVEX_TEST_HOLD_OPTIMIZE": release}
        c = self.start()
        self.open(c, source)
        out = self.path("photos (reduced).pdf")
        answer_next_dialog(self.script, [out])
        c.call("ui.command", {"id": "optimize.reduce"})
        wait_until(lambda: any(w.get("label", "").startswith("Optimizing\u2026")
                               for w in c.widgets(limit=100000)), 60, "the overlay")
        self.assertTrue(c.find("Cancel", "Button"))
        shots(c, "optimize-overlay")
        open(release, "w").close()
        wait_until(lambda: notice(c).startswith("Saved "), 120, "the saved copy")
        before, after = os.stat(source).st_size, os.stat(out).st_size
        pct = round((1 - after / before) * 100)
        self.assertEqual(notice(c), f"Saved {out}: {sizes(before)} \u2192 {sizes(after)} "
                                    f"({pct}% smaller)")
        self.assertEqual(subprocess.run(["qpdf", "--check", out]).returncode, 0)
        self.assertLess(image_bytes(out), image_bytes(source))
        self.assertFalse(state(c)["documents"][0]["dirty"])
        with open(self.dialog_log) as f:
            self.assertIn("photos (reduced).pdf", f.read())

        # A photograph as reportlab stores it by default, ASCII85 over the JPEG, drawn at 576
        # pixels an inch: it too is resampled, and its copy holds the bare JPEG.
        wrapped = self.path("wrapped.pdf")
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "optimize", "tests",
                                                         "reportlab_jpeg_page.py"), wrapped,
                        "2400", "4.1667", "a85"], check=True)
        self.open(c, wrapped)
        out = self.path("wrapped (reduced).pdf")
        answer_next_dialog(self.script, [out])
        # The second run is held again: its overlay starts at 0 %, not where the first ended,
        # and its figure only rises.
        os.remove(release)
        c.call("ui.command", {"id": "optimize.reduce"})
        wait_until(lambda: progress_figure(c) is not None, 60, "the second overlay")
        figures = [progress_figure(c)]
        self.assertEqual(figures[0], 0)
        open(release, "w").close()
        while not notice(c).startswith(f"Saved {out}"):
            figure = progress_figure(c)
            if figure is not None:
                figures.append(figure)
        self.assertEqual(figures, sorted(figures))
        wait_until(lambda: notice(c).startswith(f"Saved {out}"), 120, "the saved copy")
        shots(c, "optimize-wrapped-jpeg")
        listed = subprocess.run(["pdfimages", "-list", out], capture_output=True, text=True,
                                check=True).stdout.splitlines()[2:]
        self.assertEqual([(row.split()[8], row.split()[12]) for row in listed], [("jpeg", "150")])
        objects = json.loads(subprocess.run(["qpdf", "--json=2", out], capture_output=True,
                                            text=True, check=True).stdout)["qpdf"][1]
        filters = [v["stream"]["dict"].get("/Filter") for v in objects.values()
                   if v.get("stream", {}).get("dict", {}).get("/Subtype") == "/Image"]
        self.assertEqual(filters, ["/DCTDecode"])

    def test_cancel_during_the_images(self):
        source = self.photos()
        # The job is held at its stages until Cancel has been clicked: in a fast build it would
        # otherwise be done before the click.
        release = self.path("release-the-job")
        self.env = {**self.env, "FOLVEX_TEST_HOLD_OPTIMIZE": release}
        c = self.start()
        self.open(c, source)
        c.call("ui.command", {"id": "optimize.reduce"})
        wait_until(lambda: c.find("Cancel", "Button"), 60, "the overlay's Cancel")
        c.click_widget("Cancel", "Button")
        open(release, "w").close()
        # While the image in hand is finished the overlay says so, without a second Cancel.
        cancelling = c.find("Cancelling\u2026")
        if cancelling:
            self.assertEqual(c.find("Cancel", "Button"), [])
            shots(c, "optimize-cancelling")
        wait_until(lambda: notice(c) == "Optimization cancelled", 120, "the cancel")
        self.assertFalse(os.path.exists(self.path("photos (reduced).pdf")))

    def test_a_small_file_and_a_signed_one(self):
        small = self.path("small.pdf")
        worded_pages(small, ["tiny"])
        subprocess.run(["qpdf", "--object-streams=generate", "--compress-streams=y",
                        "--replace-input", small], check=True)
        c = self.start()
        self.open(c, small)
        c.call("ui.command", {"id": "optimize.reduce"})
        size = os.stat(small).st_size
        wait_until(lambda: "No copy was saved" in notice(c), 60, "the refusal")
        self.assertEqual(notice(c), f"This file is already as small as it can be made "
                                    f"({sizes(size)}). No copy was saved.")
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(["small.pdf", "dialogs.txt"] +
                                (["dialogs.log"] if os.path.exists(self.dialog_log) else [])))
        self.open(c, DISPLAY.corpus("qpdf", "digitally-signed.pdf"))
        c.call("ui.command", {"id": "optimize.reduce"})
        wait_until(lambda: notice(c).startswith("Couldn't optimize the file: this document is "
                                                "signed: "), 60, "the signed refusal")

    def test_the_optimizer_tabs_audit_and_discarding_bookmarks(self):
        source = self.path("marked.pdf")
        subprocess.run(["/usr/bin/python3", "-c", (
            "import sys\nfrom reportlab.pdfgen import canvas\n"
            "c = canvas.Canvas(sys.argv[1])\n"
            "c.drawString(72, 700, 'Chapter one')\n"
            "c.bookmarkPage('p1')\n"
            "c.addOutlineEntry('Chapter one', 'p1')\n"
            "c.showPage()\n"
            "c.drawString(72, 700, 'More')\n"
            "c.showPage()\n"
            "c.save()\n"), source], check=True)
        c = self.start()
        self.open(c, source)
        c.call("ui.command", {"id": "optimize.advanced"})
        wait_for_one(c, "PDF Optimizer")
        shots(c, "optimizer-images")
        for tab, name in (("Discard Objects", "objects"), ("Discard User Data", "user-data"),
                          ("Clean Up", "clean-up")):
            c.click_widget(tab)
            wait_for_widget(c, {"objects": "Discard bookmarks",
                                "user-data": "Discard hidden text",
                                "clean-up": "Remove unreferenced named destinations"}[name])
            shots(c, "optimizer-" + name)
        c.click_widget("Discard Objects")
        c.click_widget("Discard bookmarks", "CheckBox")
        # The audit and back: the tab and the ticked box are as they were.
        c.click_widget("Audit space usage\u2026")
        wait_for_one(c, "Space Audit")
        shots(c, "space-audit")
        total = str(os.stat(source).st_size)
        labels = [w.get("label") for w in c.widgets(limit=100000)]
        self.assertIn("Total", labels)
        self.assertIn(total, labels)
        self.assertIn("100.00%", labels)
        c.click_widget("OK", "Button")
        wait_for_one(c, "PDF Optimizer")
        self.assertEqual(wait_for_one(c, "Discard bookmarks", "CheckBox")["toggled"], "true")
        out = self.path("copy.pdf")
        answer_next_dialog(self.script, [out])
        c.click_widget("OK", "Button")
        wait_until(lambda: notice(c).startswith("Saved "), 120, "the saved copy")
        self.assertTrue(notice(c).endswith("; 1 item discarded"), notice(c))
        dump = subprocess.run(["qpdf", "--json=2", out], capture_output=True, text=True,
                              check=True).stdout
        self.assertNotIn("/Outlines", dump)
        with open(self.dialog_log) as f:
            self.assertIn("marked (optimized).pdf", f.read())


class Exporting(Case):
    def test_pages_text_and_pictures(self):
        source = self.path("Report.pdf")
        worded_pages(source, ["alpha", "bravo", "charlie"])
        c = self.start()
        self.open(c, source)
        out = self.path("out")
        os.mkdir(out)
        c.call("ui.command", {"id": "export.image"})
        wait_for_one(c, "Export to Image")
        choose(c, "Resolution", "300 pixels/inch")
        choose(c, "Format", "JPEG")
        c.click_widget("Pages from", "CheckBox")
        # Typed by pointer (a click in the middle of the box, Ctrl+A, the number, Tab): a range
        # the document can't give is refused under the row as typed, and Export waits.
        for first, last, reason in (("9", "2", "There is no page 9 (1\u20133)"),
                                    ("3", "2", "Page 3 comes after page 2"),
                                    ("2", "3", None)):
            self.assertEqual(click_and_type(c, "First page", first), first)
            self.assertEqual(click_and_type(c, "Last page", last), last)
            if reason:
                wait_for_widget(c, reason, "Label")
                self.assertFalse(wait_for_one(c, "Export", "Button")["enabled"], reason)
            else:
                wait_until(lambda: wait_for_one(c, "Export", "Button")["enabled"], 30, "Export")
        shots(c, "export-image")
        answer_next_dialog(self.script, [out])
        c.click_widget("Export", "Button")
        wait_until(lambda: notice(c) == f"Exported 2 images to {out}", 120, "the images")
        for n in (2, 3):
            shown = subprocess.run(["identify", "-format", "%m %w %h",
                                    os.path.join(out, f"Report_page_{n}.jpg")],
                                   capture_output=True, text=True, check=True).stdout
            self.assertEqual(shown, "JPEG 2550 3300")
        c.call("ui.command", {"id": "export.text"})
        wait_for_one(c, "Export to Text")
        shots(c, "export-text")
        answer_next_dialog(self.script, [out])
        c.click_widget("Export", "Button")
        wait_until(lambda: notice(c) == f"Exported the text of 2 pages to {out}", 120, "the text")
        with open(os.path.join(out, "Report.txt"), encoding="utf-8") as f:
            got = "".join(f.read().split())
        want = subprocess.run(["pdftotext", "-f", "2", "-l", "3", source, "-"],
                              capture_output=True, text=True, check=True).stdout
        self.assertEqual(got, "".join(want.split()))
        c.call("ui.command", {"id": "export.all_images"})
        wait_for_one(c, "Export All Images")
        shots(c, "export-all-images")
        c.click_widget("Cancel", "Button")
        wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")

    def test_a_long_export_counts_its_pages(self):
        source = self.path("Long.pdf")
        worded_pages(source, ["page%d" % n for n in range(50)])
        c = self.start()
        self.open(c, source)
        out = self.path("out")
        os.mkdir(out)
        c.call("ui.command", {"id": "export.image"})
        choose(c, "Resolution", "300 pixels/inch")
        answer_next_dialog(self.script, [out])
        c.click_widget("Export", "Button")
        seen = wait_until(lambda: (lambda n: n if re.fullmatch(r"Exporting\u2026 \d+ of 50", n)
                                   else None)(notice(c)), 300, "the count")
        self.assertTrue(seen)
        # Fifty pages at 300 pixels/inch take minutes on a busy machine: the wait lasts as long
        # as the count goes on, and fails only when it stands still.
        counted = [seen, time.monotonic()]

        def exported():
            now = notice(c)
            if now.startswith("Exported 50 images"):
                return True
            if now != counted[0]:
                counted[:] = [now, time.monotonic()]
            self.assertLess(time.monotonic() - counted[1], 300, f"the export stood at {now!r}")
            return False
        wait_until(exported, 3600, "the export")


class NewDocuments(Case):
    def clip(self, args, data):
        env = {**os.environ, "DISPLAY": DISPLAY.xvfb.display}
        proc = subprocess.Popen(["xclip", "-selection", "clipboard", *args, "-i"],
                                stdin=subprocess.PIPE, env=env)
        proc.communicate(data)
        # xclip serves the clipboard from a child it leaves behind, which may take it over after
        # the parent has ended: until then the program would read the earlier owner's data.
        wait_until(lambda: subprocess.run(["xclip", "-selection", "clipboard", *args, "-o"],
                                          capture_output=True, env=env, timeout=30).stdout == data,
                   60, "the clipboard set")

    def names(self, c):
        return [d["name"] for d in state(c)["documents"]]

    def test_blank_clipboard_and_images(self):
        c = self.start()
        c.call("ui.command", {"id": "create.blank"})
        wait_until(lambda: "Untitled.pdf" in self.names(c), 60, "the blank tab")
        self.assertTrue(state(c)["documents"][0]["dirty"])
        picture = self.path("clip.png")
        subprocess.run(["convert", "-size", "320x240", "xc:orange", picture], check=True)
        with open(picture, "rb") as f:
            self.clip(["-t", "image/png"], f.read())
        c.call("ui.command", {"id": "create.clipboard"})
        wait_until(lambda: "Clipboard.pdf" in self.names(c), 60, "the clipboard tab")
        saved = self.path("clip.pdf")
        answer_next_dialog(self.script, [saved])
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: os.path.exists(saved), 60, "the saved clipboard file")
        listed = subprocess.run(["pdfimages", "-list", saved], capture_output=True, text=True,
                                check=True).stdout.splitlines()[2:]
        self.assertEqual([row.split()[3:5] for row in listed], [["320", "240"]])
        self.assertIn("320 x 240 pts", subprocess.run(["pdfinfo", saved], capture_output=True,
                                                      text=True).stdout)
        self.clip([], b"Minutes of the meeting")
        c.call("ui.command", {"id": "create.clipboard"})
        # The picture's tab took its saved file's name.
        wait_until(lambda: "Clipboard.pdf" in self.names(c), 60, "the text tab")
        text_file = self.path("text.pdf")
        answer_next_dialog(self.script, [text_file])
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: os.path.exists(text_file), 60, "the saved text file")
        self.assertIn("Minutes of the meeting", subprocess.run(
            ["pdftotext", text_file, "-"], capture_output=True, text=True).stdout)
        self.clip([], b"   ")
        c.call("ui.command", {"id": "create.clipboard"})
        wait_until(lambda: notice(c) == "The clipboard has no image or text", 60, "the refusal")

        a, b = self.path("a.png"), self.path("b.png")
        for p in (a, b):
            subprocess.run(["convert", "-size", "600x400", "xc:teal", "-units", "PixelsPerInch",
                            "-density", "300", p], check=True)
        answer_next_dialog(self.script, [a, b])
        c.call("ui.command", {"id": "create.images"})
        wait_for_one(c, "Create PDF from images")
        wait_for_widget(c, "Selected image files: 2")
        c.click_widget("Use 72 DPI (one point per pixel)", "CheckBox")
        shots(c, "create-from-images")
        c.click_widget("Create", "Button")
        wait_until(lambda: "Images.pdf" in self.names(c), 60, "the images tab")
        images = self.path("images.pdf")
        answer_next_dialog(self.script, [images])
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: os.path.exists(images), 60, "the saved images file")
        info = subprocess.run(["pdfinfo", "-f", "1", "-l", "2", images], capture_output=True,
                              text=True).stdout
        self.assertEqual(re.findall(r"size:\s+(\S+ x \S+) pts", info), ["600 x 400"] * 2)

    def test_create_images_on_the_command_line(self):
        picture = self.path("a.png")
        subprocess.run(["convert", "-size", "60x40", "xc:red", picture], check=True)
        c = self.start(["--create-images", picture])
        wait_for_one(c, "Create PDF from images")
        self.assertEqual(state(c)["dialog"], "CreateImages")
        fifo = self.path("pipe.png")
        os.mkfifo(fifo)
        c2 = self.start(["--create-images", picture, fifo])
        wait_until(lambda: notice(c2), 60, "the notice")
        self.assertEqual(notice(c2), f"Couldn't read {fifo}: not a regular file")
        self.assertIsNone(state(c2)["dialog"])


if __name__ == "__main__":
    unittest.main()
