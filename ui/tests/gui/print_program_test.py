"""Printing from the real program under a private Xvfb, against a private print scheduler whose
one queue "PDF" (cups-pdf's PPD) writes PDF files into the scheduler's own folder: the print
dialog on a five-page copy, a 2-up Letter job whose file is read back with pdfinfo and pdftotext, the preview's poster and its
refusals, the preview in grey with "Print in grayscale", "Save as PDF" through the scripted file
dialog, the spooler's failures, the printer's own options, and the named action Print of a form
button. Wrappers "lp" and "lpoptions" first in
PATH log their arguments and can be told to sleep. Screenshots in both themes go to FOLVEX_SHOTS.
The private scheduler and its backend run as root: the tests need root."""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_shots import both_themes, pixels_of, state  # noqa: E402
from folvex_control import (PageOnScreen, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            choose, click_and_type, frames_drawn, retype, scripted_dialogs,
                            wait_dialogs_finished, wait_for_one,
                            wait_for_widget, wait_until, worded_pages, write_objects,
                            write_pdf)

DISPLAY = ProgramDisplay(tools=("pdfinfo", "pdftotext", "pdfimages", "qpdf", "lpadmin", "lp"))
SPOOLER = {}
WORDS = ["Alpha", "Bravo", "Charlie", "Delta", "Echo"]
# Run under the tool's own name, so that its messages read as the real tool's do.
WRAPPER = """#!/bin/bash
echo "$@" >> "{log}"
# A held tool says so and waits until the test lets it go (or the program's time limit ends it).
if [ -e "{sleep}" ]; then
  echo $$ > "{sleep}.started"
  for _ in $(seq 2400); do [ -e "{sleep}" ] || break; sleep 0.05; done
fi
exec -a {name} {real} "$@"
"""


def setUpModule():
    DISPLAY.set_up()
    if os.geteuid() != 0:
        return
    helper = os.environ.get("FOLVEX_PRIVATE_SPOOLER", "")
    if not os.path.exists(helper):
        raise RuntimeError(f"FOLVEX_PRIVATE_SPOOLER does not name the helper: {helper!r}")
    proc = subprocess.Popen([helper], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    SPOOLER["proc"] = proc
    for line in proc.stdout:
        line = line.strip()
        if line == "ready":
            break
        if line.startswith("failed"):
            raise RuntimeError("the private spooler: " + line)
        key, _, value = line.partition("=")
        SPOOLER[key] = value


def tearDownModule():
    proc = SPOOLER.get("proc")
    if proc:
        proc.stdin.close()
        proc.wait(timeout=60)
    DISPLAY.tear_down()


def spooler_env():
    return {"CUPS_SERVER": SPOOLER["CUPS_SERVER"], "CUPS_SERVERROOT": SPOOLER["CUPS_SERVERROOT"],
            "LC_ALL": "C"}


def tool_env():
    """The test's own runs of the spooler's tools: the private scheduler, and the helper's empty
    home in place of the user's, whose ~/.cups/lpoptions could name a printer it lacks. (The
    program has a fresh home of its own.)"""
    return {**os.environ, **spooler_env(), "HOME": SPOOLER["HOME"]}


def tool(*argv):
    return subprocess.run(argv, env=tool_env(), capture_output=True, text=True, timeout=60)


def pdfinfo(path):
    out = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", path], capture_output=True,
                         text=True, check=True).stdout
    pages = int(re.search(r"^Pages:\s+(\d+)", out, re.M).group(1))
    sizes = re.findall(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", out, re.M)
    return pages, [(round(float(w)), round(float(h))) for w, h in sizes]


def words_in(path):
    text = subprocess.run(["pdftotext", "-raw", path, "-"], capture_output=True, text=True,
                          check=True).stdout
    return [w for w in re.findall(r"[A-Za-z]+", text) if w in WORDS]


def word_height(path):
    """The height of the first page's first word box, as pdftotext measures it."""
    out = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"],
                         capture_output=True, text=True, check=True).stdout
    y0, y1 = re.search(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">',
                       out).groups()
    return float(y1) - float(y0)


def shown(c, label):
    """What the closed list with this label shows."""
    return wait_for_one(c, label, "Button").get("hover")


SAVE_NOTE = "Save as PDF saves one copy in colour: Copies and grayscale apply only to a printer."
LOW_NOTE = "This document allows printing at low resolution only (150 dpi)"
PREPARING = "Preparing the pages to print\u2026"


def images_in(path):
    """(page, x-ppi, y-ppi) of every image pdfimages lists in the file."""
    out = subprocess.run(["pdfimages", "-list", path], capture_output=True, text=True,
                         check=True).stdout.splitlines()[2:]
    return [(int(w[0]), int(w[12]), int(w[13])) for w in (line.split() for line in out)
            if len(w) >= 14]


def text_in(path):
    return subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          check=True).stdout.strip(" \n\f")


def protect(path, flag):
    """The file encrypted in place by qpdf with an empty user password and the printing flag."""
    locked = path + ".locked"
    subprocess.run(["qpdf", "--encrypt", "", "OWNER", "256", flag, "--", path, locked],
                   check=True)
    os.replace(locked, path)


def inside(inner, outer):
    return (outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and
            inner[3] <= outer[3])


def notice(c):
    return state(c).get("notice") or ""


@unittest.skipUnless(os.geteuid() == 0, "the private scheduler runs as root")
class Printing(unittest.TestCase):
    counter = 0

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-print-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        os.chmod(self.folder, 0o755)
        bin_dir = os.path.join(self.folder, "bin")
        os.mkdir(bin_dir)
        self.logs = {}
        self.sleeps = {}
        for name in ("lp", "lpoptions", "lpstat"):
            self.logs[name] = os.path.join(self.folder, name + ".log")
            self.sleeps[name] = os.path.join(self.folder, name + ".sleep")
            with open(os.path.join(bin_dir, name), "w") as f:
                f.write(WRAPPER.format(log=self.logs[name], sleep=self.sleeps[name], name=name,
                                       real=shutil.which(name)))
            os.chmod(os.path.join(bin_dir, name), 0o755)
        env, self.script, self.dialog_log = scripted_dialogs(self.folder)
        self.env = {**env, **spooler_env(), "PATH": bin_dir + ":/usr/bin:/bin"}
        Printing.counter += 1
        # The queue names its file after the job's title, the document's file name.
        self.title = f"folvexprint{os.getpid()}x{Printing.counter}"
        self.document = os.path.join(self.folder, self.title + ".pdf")
        worded_pages(self.document, WORDS)
        tool("lpadmin", "-p", "PDF", "-E")
        tool("cupsenable", "PDF")

    def start_red(self):
        """The program on a one-page Letter file whose page is red all over."""
        path = os.path.join(self.folder, "red.pdf")
        write_pdf(path, [(612, 792, (1, 0, 0))])
        self.document = path
        return self.start()

    def start(self, extra=None):
        session = DISPLAY.start(env={**self.env, **(extra or {})}).__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": self.document})
        wait_until(lambda: state(c)["documents"], waiting_for="the document open")
        return c

    def open_dialog(self, c):
        c.call("ui.command", {"id": "print.dialog"})
        wait_until(lambda: state(c)["dialog"] == "Print", waiting_for="the print dialog")
        # The background listing finds the private queue.
        wait_until(lambda: shown(c, "Printer") == "PDF", waiting_for="the printer PDF chosen")

    def two_up_letter_portrait(self, c):
        c.click_widget("Multiple", "Tab")
        wait_for_widget(c, "Pages per sheet:", "Label")
        c.click_widget("Portrait", "CheckBox")
        frames_drawn(c)

    def printed_file(self):
        # The helper's queue writes into the folder PDF of the home it names.
        out_dir = os.path.join(SPOOLER["HOME"], "PDF")

        def found():
            files = glob.glob(os.path.join(out_dir, f"*{self.title}*.pdf"))
            # The queue renames the file into place once written.
            return files if files and tool("lpstat", "-o", "PDF").stdout.strip() == "" else None
        path = wait_until(found, 120, "the queue's file")[0]
        kept = os.path.join(self.folder, "printed.pdf")
        shutil.move(path, kept)
        return kept

    def test_a_two_up_letter_job_on_an_a4_queue(self):
        # The queue's own paper is A4: the job names Letter, so the sheets stay Letter.
        self.assertEqual(tool("lpadmin", "-p", "PDF", "-o", "PageSize=A4").returncode, 0)
        self.addCleanup(tool, "lpadmin", "-p", "PDF", "-o", "PageSize=Letter")
        c = self.start()
        self.open_dialog(c)
        c.click_widget("Printer", "Button")
        wait_for_widget(c, "PDF (default)")
        c.click_widget("PDF (default)")
        self.two_up_letter_portrait(c)
        self.assertEqual(shown(c, "Paper"), "US Letter")
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c).startswith("Sending to PDF") or
                   notice(c).startswith("Sent to PDF"), waiting_for="the job handed on")
        wait_until(lambda: re.fullmatch(r"Sent to PDF: request id is PDF-\d+", notice(c)), 120,
                   "the spooler's answer")
        self.assertIsNone(state(c)["dialog"])
        printed = self.printed_file()
        self.assertEqual(pdfinfo(printed), (3, [(612, 792)] * 3))
        self.assertEqual(words_in(printed), WORDS)
        with open(self.logs["lp"]) as f:
            logged = f.read()
        self.assertIn("-o media=Letter", logged)
        self.assertIn(f"-t {self.title}.pdf", logged)

    def assert_pictures(self, path, pages):
        """Each page one image of at most 150 pixels per inch, and no text."""
        images = images_in(path)
        self.assertEqual([page for page, _, _ in images], list(range(1, pages + 1)), images)
        for _, x_ppi, y_ppi in images:
            self.assertLessEqual(x_ppi, 150, images)
            self.assertLessEqual(y_ppi, 150, images)
        self.assertEqual(text_in(path), "")

    def test_a_file_that_allows_low_resolution_printing_only(self):
        """Opened without the owner password, a file whose printing is "low resolution" prints
        as pictures, at the printer (cups-pdf's file) and through Save as PDF alike, and the
        dialog says so."""
        protect(self.document, "--print=low")
        # The pictures are drawn on a worker, held until this file exists: meanwhile the dialog
        # is closed and the window answers and shows what it is doing.
        release = os.path.join(self.folder, "release-the-copy")
        c = self.start({"FOLVEX_TEST_HOLD_PRINT": release})
        self.open_dialog(c)
        wait_for_widget(c, LOW_NOTE, "Label")
        both_themes(c, "print-low-resolution")
        c.click_widget("Print", "Button")
        wait_until(lambda: state(c)["progress"] == PREPARING, waiting_for="the progress notice")
        self.assertIsNone(state(c)["dialog"])
        wait_for_widget(c, PREPARING, "Label")
        both_themes(c, "print-preparing")
        self.assertEqual(state(c)["progress"], PREPARING)
        open(release, "w").close()
        wait_until(lambda: notice(c).startswith("Sent to PDF"), 120, "the job sent")
        self.assertIsNone(state(c)["progress"])
        printed = self.printed_file()
        self.assertEqual(pdfinfo(printed), (5, [(612, 792)] * 5))
        self.assert_pictures(printed, 5)
        self.open_dialog(c)
        c.click_widget("Printer", "Button")
        c.click_widget("Save as PDF")
        wait_for_widget(c, LOW_NOTE, "Label")
        target = os.path.join(self.folder, "out.pdf")
        answer_next_dialog(self.script, [target])
        c.click_widget("Save as PDF", "Button")
        wait_until(lambda: notice(c) == f"Saved the print-ready PDF to {target}", 120,
                   "the saved PDF")
        self.assertEqual(subprocess.run(["qpdf", "--check", target]).returncode, 0)
        self.assertEqual(pdfinfo(target), (5, [(612, 792)] * 5))
        self.assert_pictures(target, 5)

    def test_a_file_that_allows_high_resolution_printing(self):
        protect(self.document, "--print=full")
        c = self.start()
        self.open_dialog(c)
        wait_for_widget(c, "Sheet 1 of 5", "Label")
        self.assertFalse(c.find(LOW_NOTE, "Label"))
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c).startswith("Sent to PDF"), 120, "the job sent")
        printed = self.printed_file()
        self.assertEqual(pdfinfo(printed), (5, [(612, 792)] * 5))
        self.assertEqual(words_in(printed), WORDS)
        self.assertEqual(images_in(printed), [])

    def set_custom_scale(self, c, percent):
        field = wait_for_one(c, "Custom scale", "TextInput")
        c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: wait_for_one(c, "Custom scale", "TextInput").get("focused"),
                   waiting_for="Custom scale focused")
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.type", {"text": str(percent)})
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: wait_for_one(c, "Custom scale", "TextInput").get("value") ==
                   f"{percent} %", waiting_for=f"the custom scale {percent} %")
        frames_drawn(c, 4)

    def test_the_preview_stays_in_its_frame_at_every_custom_scale(self):
        """A page scaled past the sheet is cut at the paper's edge in the preview: the sheet's
        drawing stays inside the preview's frame, and the controls beside and below it look
        exactly as they do at 100 %."""
        # A red page: what the preview draws of it shows wherever it lands.
        c = self.start_red()
        self.open_dialog(c)
        c.click_widget("Custom scale:", "CheckBox")
        red = lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60  # noqa: E731
        controls = [("Properties…", "Button"), ("Print in grayscale", "CheckBox"),
                    ("Page range", "TextInput"), ("Auto portrait/landscape", "CheckBox"),
                    ("Portrait", "CheckBox"), ("Landscape", "CheckBox"), ("Collate", "CheckBox")]
        seen = {}
        for percent in (100, 250, 1000):
            self.set_custom_scale(c, percent)
            frame = wait_for_one(c, "Sheet preview", "Group")["rect"]
            drawn = wait_for_one(c, "Sheet drawing", "Group")["rect"]
            self.assertTrue(inside(drawn, frame), (percent, drawn, frame))
            # The part of the page on the sheet is drawn, red to the paper's edges.
            x0, y0, x1, y1 = drawn
            wait_until(lambda: all(map(red, pixels_of(c, [x0 + 2, y0 + 2, x1 - 2, y1 - 2]))),
                       waiting_for=f"the red page on the whole sheet at {percent} %")
            both_themes(c, f"print-custom-scale-{percent}")
            for label, role in controls:
                rect = wait_for_one(c, label, role)["rect"]
                self.assertFalse(inside(rect, frame), label)
                pixels = pixels_of(c, rect)
                if percent == 100:
                    seen[label] = pixels
                else:
                    self.assertEqual(pixels, seen[label], f"{label} at {percent} %")

    def test_printer_options_when_the_spooler_cannot_tell_them(self):
        """Through the scheduler's socket with a server root of no PPD files, "lpoptions -l"
        lists nothing and says why on standard error (with status 0): Properties says the
        settings couldn't be read, with the tool's own message."""
        socket = {"CUPS_SERVER": SPOOLER["CUPS_SERVER"], "CUPS_SERVERROOT": self.folder}
        failed = subprocess.run(["lpoptions", "-p", "PDF", "-l"], capture_output=True, text=True,
                                timeout=60, env={**tool_env(), **socket})
        self.assertEqual(failed.stdout.strip(), "")
        message = failed.stderr.strip()
        self.assertTrue(message)
        c = self.start(socket)
        self.open_dialog(c)
        c.click_widget("Properties…", "Button")
        wait_for_widget(c, "Printer properties", "Label")
        wait_for_widget(c, f"Couldn't read this printer's settings: {message}", "Label")
        self.assertFalse(c.find("This printer offers no settings of its own.", "Label"))
        both_themes(c, "print-properties-unread")

    def test_poster_preview_and_refusals(self):
        c = self.start()
        self.open_dialog(c)
        c.click_widget("Poster", "Tab")
        wait_until(lambda: c.find("8.50 \u00d7 11.00 in", "Label"), waiting_for="the sheet size")
        sheets = wait_until(lambda: [w for w in c.widgets(limit=100000)
                                     if re.fullmatch(r"Sheet 1 of \d+", w.get("label", ""))],
                            waiting_for="the sheet count")
        self.assertNotEqual(sheets[0]["label"], "Sheet 1 of 1")
        both_themes(c, "print-poster")
        c.click_widget("Multiple", "Tab")
        choose(c, "Page order", "Cut and stack")
        choose(c, "Two-sided", "Flip on long edge")
        refusal = "Cut and stack needs Two-sided: Off. Print single-sided sheets."
        wait_for_widget(c, refusal, "Label")
        wait_for_widget(c, "No sheets", "Label")
        self.assertFalse(wait_for_one(c, "Print", "Button")["enabled"])
        both_themes(c, "print-cut-and-stack")
        choose(c, "Two-sided", "Off")
        c.click_widget("Pages", "CheckBox")
        retype(c, "Page range", "9")
        wait_for_widget(c, "page 9 is out of range (1\u20135)", "Label")
        self.assertFalse(wait_for_one(c, "Print", "Button")["enabled"])

    def test_copies_and_scale_typed_by_pointer(self):
        """A single pointer click in the middle of a number box, Ctrl+A, the number and Tab: the
        number typed is the job's; a scale the dialog can't print with is refused under its box
        and holds Print back, never bent to the nearest end."""
        c = self.start()
        self.open_dialog(c)
        self.assertEqual(click_and_type(c, "Copies", "3"), "3")
        c.click_widget("Custom scale:", "CheckBox")
        for typed, reason in (("99999", "Enter a number from 1 to 1000"),
                              ("0", "Enter a number from 1 to 1000"),
                              ("50", None)):
            self.assertEqual(click_and_type(c, "Custom scale", typed),
                             typed if reason else "50 %")
            if reason:
                wait_for_widget(c, reason, "Label")
                self.assertFalse(wait_for_one(c, "Print", "Button")["enabled"], typed)
                if typed == "99999":
                    both_themes(c, "print-scale-refused")
            else:
                wait_until(lambda: wait_for_one(c, "Print", "Button")["enabled"],
                           waiting_for="Print enabled")
                self.assertFalse(c.find("Enter a number from 1 to 1000", "Label"))
        c.click_widget("Print", "Button")
        wait_until(lambda: re.fullmatch(r"Sent to PDF: request id is PDF-\d+", notice(c)), 120,
                   "the spooler's answer")
        printed = self.printed_file()
        # The queue's file holds the three collated copies typed.
        self.assertEqual(words_in(printed), WORDS * 3)
        with open(self.logs["lp"]) as f:
            self.assertIn("-n 3", f.read())
        # At half size the words stand half as tall as they do in the document.
        self.assertAlmostEqual(word_height(printed) / word_height(self.document), 0.5, delta=0.03)

    def test_save_as_pdf(self):
        c = self.start()
        self.open_dialog(c)
        c.click_widget("Printer", "Button")
        c.click_widget("Save as PDF")
        # The saved file takes neither the copies nor grayscale, and the dialog says so there.
        wait_for_widget(c, SAVE_NOTE, "Label")
        both_themes(c, "print-save-as-pdf")
        self.two_up_letter_portrait(c)
        target = os.path.join(self.folder, "out.pdf")
        answer_next_dialog(self.script, [target])
        c.click_widget("Save as PDF", "Button")
        wait_until(lambda: notice(c) == f"Saved the print-ready PDF to {target}", 60,
                   "the saved PDF")
        with open(self.dialog_log) as f:
            self.assertIn(f"{self.title} (print).pdf", f.read())
        self.assertEqual(subprocess.run(["qpdf", "--check", target]).returncode, 0)
        self.assertEqual(pdfinfo(target), (3, [(612, 792)] * 3))
        # Cancelled: nothing written.
        self.open_dialog(c)
        c.click_widget("Printer", "Button")
        c.click_widget("Save as PDF")
        answer_next_dialog(self.script, ["cancel"])
        before = state(c)["notice"]
        c.click_widget("Save as PDF", "Button")
        wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")
        # The file dialog comes once the copy is made, and its answer is taken.
        wait_dialogs_finished(c, self.dialog_log, 2)
        wait_until(lambda: state(c)["progress"] is None, waiting_for="the copy made")
        self.assertEqual(sorted(os.listdir(self.folder)).count("out.pdf"), 1)
        self.assertEqual(state(c)["notice"], before)

    def test_a_spooler_past_its_limit(self):
        c = self.start({"FOLVEX_TEST_SPOOL_LIMIT_MS": "1500"})
        self.open_dialog(c)
        open(self.sleeps["lp"], "w").close()
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c).startswith("Sending to PDF"), waiting_for="the job sent")
        wait_until(lambda: notice(c) == "the print spooler did not answer in time", 60,
                   "the time limit")
        os.unlink(self.sleeps["lp"])

    def test_a_removed_queue(self):
        c = self.start()
        self.open_dialog(c)
        c.click_widget("Cancel", "Button")
        wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")
        # The queue goes away after the reopened dialog chose it: lp's own refusal is the notice.
        # That dialog lists printers again meanwhile; the listing is held until the job is sent,
        # or it could find the queue gone first and rightly offer only "Save as PDF".
        open(self.sleeps["lpstat"], "w").close()
        self.open_dialog(c)
        wait_until(lambda: os.path.exists(self.sleeps["lpstat"] + ".started"),
                   waiting_for="the second listing held")
        # Made again afterwards as the helper made it: its device, cups-pdf's PPD.
        device = tool("lpstat", "-v", "PDF").stdout.strip().rpartition(" ")[2]
        self.assertTrue(device)
        self.assertEqual(tool("lpadmin", "-x", "PDF").returncode, 0)
        self.addCleanup(tool, "lpadmin", "-d", "PDF")
        self.addCleanup(tool, "lpadmin", "-p", "PDF", "-E", "-v", device, "-m",
                        "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")
        expected = subprocess.run(["lp", "-d", "PDF"], input="%PDF-1.4\n", capture_output=True,
                                  text=True, env=tool_env()).stderr.strip()
        self.assertTrue(expected)
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c) == expected, 60,
                   lambda: f"the notice {expected!r}, not {notice(c)!r}")
        os.unlink(self.sleeps["lpstat"])

    def test_printer_options(self):
        c = self.start()
        self.open_dialog(c)
        open(self.sleeps["lpoptions"], "w").close()
        c.click_widget("Properties…", "Button")
        wait_for_widget(c, "Reading the printer's settings…", "Label")
        # While lpoptions is held the window still answers, and still says it is reading: a window
        # that waited on the tool would answer only once the tool had ended.
        wait_until(lambda: os.path.exists(self.sleeps["lpoptions"] + ".started"),
                   waiting_for="lpoptions held")
        self.assertTrue(c.find("Reading the printer's settings…", "Label"))
        self.assertFalse(wait_for_one(c, "Properties…", "Button")["enabled"])
        os.unlink(self.sleeps["lpoptions"])
        wait_for_widget(c, "Printer properties", "Label")
        with open(self.logs["lpoptions"]) as f:
            runs = f.read().count("\n")
        both_themes(c, "print-properties")
        reset = wait_for_one(c, "Reset to printer defaults", "Button")
        self.assertFalse(reset["enabled"])
        # One of the PPD's options changed, then back to its default.
        option = wait_until(lambda: [w for w in c.widgets(limit=100000)
                                     if w.get("role") == "Button" and w.get("label") == "Output Resolution"],
                            waiting_for="an option of the PPD")[0]
        default = option["hover"]
        c.call("ui.click", {"id": option["id"]})
        entries = wait_until(lambda: [w for w in c.widgets(limit=100000)
                                      if w.get("role") == "MenuItem" and w["label"] != default],
                             waiting_for="the option's list")
        chosen = entries[0]["label"]
        c.call("ui.click", {"id": entries[0]["id"]})
        wait_until(lambda: wait_for_one(c, "Reset to printer defaults", "Button")["enabled"],
                   waiting_for="a choice kept")
        choose(c, "Output Resolution", default)
        wait_until(lambda: not wait_for_one(c, "Reset to printer defaults", "Button")["enabled"],
                   waiting_for="the default again")
        choose(c, "Output Resolution", chosen)
        # A second press hides the panel without asking the spooler again.
        c.click_widget("Properties…", "Button")
        wait_until(lambda: not c.find("Printer properties", "Label"), waiting_for="panel hidden")
        with open(self.logs["lpoptions"]) as f:
            self.assertEqual(f.read().count("\n"), runs)
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c).startswith("Sent to PDF"), 120, "the job sent")
        with open(self.logs["lp"]) as f:
            sent = f.read()
        self.assertRegex(sent, r"-o Resolution=\S+")
        # Grayscale unticked is asked for as colour, never left to the queue's default.
        self.assertIn("-o print-color-mode=color", sent)
        self.assertFalse(c.find(SAVE_NOTE, "Label"))
        self.printed_file()

    def test_printer_options_of_a_spooler_whose_files_are_out_of_reach(self):
        """The scheduler reached through its loopback port with a server root of no PPD files, as
        a remote spooler or one whose files only its own group may read: Properties lists the
        options "lpoptions -l" lists (less those the dialog sets itself), and the job carries
        the one chosen into the spool's control file."""
        remote = {"CUPS_SERVER": SPOOLER["CUPS_SERVER_BY_NETWORK"], "CUPS_SERVERROOT": self.folder}
        listed = subprocess.run(["lpoptions", "-p", "PDF", "-l"], capture_output=True, text=True,
                                timeout=60, env={**tool_env(), **remote}).stdout
        labels = {}
        for line in listed.splitlines():
            name, _, rest = line.partition(":")
            key, _, label = name.partition("/")
            if key not in ("PageSize", "PageRegion", "Duplex", "Collate"):
                labels[label or key] = rest.split()
        self.assertIn("Output Resolution", labels)
        c = self.start(remote)
        self.open_dialog(c)
        c.click_widget("Properties…", "Button")
        wait_for_widget(c, "Printer properties", "Label")
        buttons = wait_until(lambda: {w["label"]: w for w in c.widgets(limit=100000)
                                      if w.get("role") == "Button" and w.get("label") in labels},
                             waiting_for="the options")
        self.assertEqual(sorted(buttons), sorted(labels))
        default = next(w[1:] for w in labels["Output Resolution"] if w.startswith("*"))
        self.assertEqual(buttons["Output Resolution"]["hover"], default)
        chosen = next(w for w in labels["Output Resolution"] if not w.startswith("*"))
        both_themes(c, "print-properties-lpoptions")
        choose(c, "Output Resolution", chosen)
        c.click_widget("Print", "Button")
        wait_until(lambda: notice(c).startswith("Sent to PDF"), 120, "the job sent")
        self.printed_file()
        # The scheduler's record of the job: the attribute's name, then the value after its
        # two-byte length.
        held = b"Resolution" + len(chosen).to_bytes(2, "big") + chosen.encode()

        def recorded():
            for path in glob.glob(os.path.join(SPOOLER["CUPS_SERVERROOT"], "spool", "c*")):
                with open(path, "rb") as f:
                    data = f.read()
                if self.title.encode() in data and held in data:
                    return path
            return None
        wait_until(recorded, 60, "the job's control file with the chosen resolution")

    def preview_pixels(self, c):
        """The pixels of the inner part of the preview's paper: a Letter page fitted to a Letter
        sheet is 275 × 356 points in the 320 × 380 preview, which ends just above the sheet
        arrows' row."""
        x0, y0, _, _ = wait_for_one(c, "\u2039", "Button")["rect"]
        return pixels_of(c, [x0 + 40, y0 - 350, x0 + 280, y0 - 40])

    def test_the_preview_in_grayscale_is_grey(self):
        # A red page: in colour the preview shows it red, in grayscale grey, with every pixel's
        # three channels equal.
        c = self.start_red()
        self.open_dialog(c)
        red = lambda p: p[0] > 200 and p[1] < 60 and p[2] < 60  # noqa: E731
        wait_until(lambda: sum(map(red, self.preview_pixels(c))) > 1000,
                   waiting_for="the red page in the preview")
        c.click_widget("Print in grayscale", "CheckBox")

        def grey():
            pixels = self.preview_pixels(c)
            if any(r != g or g != b for r, g, b in pixels):
                return None
            return pixels
        pixels = wait_until(grey, waiting_for="a preview whose pixels are all grey")
        # The page is there in a dark grey: not the placeholder a page without an image gets,
        # which is light grey.
        self.assertGreater(sum(40 <= r <= 140 for r, _, _ in pixels), 1000)
        both_themes(c, "print-grayscale")
        self.assertTrue(all(r == g == b for r, g, b in self.preview_pixels(c)))
        c.click_widget("Print in grayscale", "CheckBox")
        wait_until(lambda: sum(map(red, self.preview_pixels(c))) > 1000,
                   waiting_for="the red page in colour again")

    def test_a_form_button_with_the_named_action_print(self):
        path = os.path.join(self.folder, "button.pdf")
        write_objects(path, [
            b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
            b"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (print) "
            b"/Rect [100 500 400 700] /P 3 0 R /A << /S /Named /N /Print >> "
            b"/MK << /BG [0.8 0.8 1] >> >>"])
        session = DISPLAY.start(env=self.env).__enter__()
        self.addCleanup(session.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": path})
        page = PageOnScreen(c)
        x, y = page.at(250, 600)
        c.call("ui.click", {"x": x, "y": y})
        wait_until(lambda: state(c)["dialog"] == "Print", waiting_for="the print dialog")


if __name__ == "__main__":
    unittest.main()
