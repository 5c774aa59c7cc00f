"""The title, author, subject and keywords in both records of the file, in the real program under a
private Xvfb: changed in Document Properties, by this.info in the JavaScript console and by the
Action Wizard's "Set document title" step on a file whose XMP packet Ghostscript wrote, the saved
file reads the same in pdfinfo (the information dictionary) and exiftool (the packet), letters
beyond Latin-1 included; a file without a packet (from reportlab) is saved without one."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, retype,  # noqa: E402
                            start_with_scripted_dialogs, theme_shots, wait_for_one,
                            wait_for_widget, wait_until)
from form_scripts import new_action, run_console_line, start_action  # noqa: E402

DISPLAY = ProgramDisplay(tools=("gs", "qpdf", "pdfinfo", "exiftool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
NEW = {"Title": "Ωmega Zoë 日本語", "Author": "Ægir Ñandú", "Subject": "Σύνοψη & notes",
       "Keywords": "alpha, β"}
OLD = {"Title": "untitled", "Author": "anonymous", "Subject": "old subject",
       "Keywords": "old words"}


def ghostscript_file(path):
    """One page with the old information, which Ghostscript also writes into its XMP packet."""
    ps = path + ".ps"
    with open(ps, "w") as f:
        f.write("%!PS\n[ /Title (untitled) /Author (anonymous) /Subject (old subject) "
                "/Keywords (old words) /DOCINFO pdfmark\n"
                "/Helvetica findfont 20 scalefont setfont 72 700 moveto (Hello) show showpage\n")
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-sOutputFile=" + path, ps], check=True, capture_output=True)


def reportlab_file(path):
    """The same information without any XMP packet."""
    subprocess.run(["/usr/bin/python3", "-c",
                    "import sys\nfrom reportlab.pdfgen import canvas\n"
                    "c = canvas.Canvas(sys.argv[1])\nc.setTitle('untitled')\n"
                    "c.setAuthor('anonymous')\nc.setSubject('old subject')\n"
                    "c.setKeywords('old words')\nc.drawString(72, 700, 'Hello')\nc.save()\n",
                    path], check=True)


def pdfinfo(path):
    out = subprocess.run(["pdfinfo", path], capture_output=True, check=True, text=True).stdout
    return {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in out.splitlines()
                                              if ":" in line)}


def exif(path):
    """The packet's four properties as exiftool reads them, by information key."""
    out = subprocess.run(["exiftool", "-S", "-XMP-dc:all", "-XMP-pdf:Keywords", path],
                         capture_output=True, check=True, text=True).stdout
    read = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in out.splitlines()
                                              if ":" in line)}
    return {"Title": read.get("Title"), "Author": read.get("Creator"),
            "Subject": read.get("Description"), "Keywords": read.get("Keywords")}


class InfoMetadata(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-info-metadata-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def dirty(self):
        return [d["dirty"] for d in self.state()["documents"] if d["active"]][0]

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] for d in self.state()["documents"]),
                   waiting_for="the document to open")
        frames_drawn(self.c, 3)

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), waiting_for="the save")

    def agree(self, path, want, packet=True):
        subprocess.run(["qpdf", "--check", path], check=True, capture_output=True)
        info = pdfinfo(path)
        self.assertEqual({k: info.get(k) for k in want}, want)
        if packet:
            self.assertEqual(exif(path), want)
        else:
            self.assertEqual(exif(path), dict.fromkeys(want))
            json = subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True).stdout
            self.assertNotIn("/Metadata", json)

    def properties(self, values, shots):
        self.c.call("ui.command", {"id": "file.properties"})
        wait_for_one(self.c, "Title", "TextInput")
        for key, value in values.items():
            retype(self.c, key, value)
        if shots:
            theme_shots(self.c, SHOTS, "properties-info-packet")
        self.c.click_widget("OK", "Button")
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")

    def test_document_properties_change_both_records(self):
        for name, make, packet in (("gs.pdf", ghostscript_file, True),
                                   ("plain.pdf", reportlab_file, False)):
            with self.subTest(name):
                path = self.path(name)
                make(path)
                self.agree(path, OLD, packet)
                self.open(path)
                self.properties(NEW, packet)
                self.save()
                self.agree(path, NEW, packet)

    def test_a_console_script_changes_both_records(self):
        path = self.path("gs.pdf")
        ghostscript_file(path)
        self.open(path)
        self.c.call("ui.set", {"key": "dialog", "value": "js-console"})
        wait_for_widget(self.c, "JavaScript Console")
        run_console_line(self.c, "; ".join(f"this.info.{k} = {v!r}" for k, v in NEW.items()))
        wait_until(self.dirty, waiting_for="the tab marked changed")
        frames_drawn(self.c, 3)
        self.c.call("ui.click", {"label": "Close"})
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")
        self.save()
        self.agree(path, NEW)

    def test_the_wizards_title_step_changes_both_records(self):
        os.makedirs(self.path("in"))
        os.makedirs(self.path("out"))
        source = self.path("in/gs.pdf")
        ghostscript_file(source)
        c = self.c
        c.call("ui.command", {"id": "actions.wizard"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        new_action(c, "Retitle", [("Set document title", NEW["Title"])])
        start_action(c, self.script, "Retitle", source, self.path("out"))
        wait_until(lambda: (self.state().get("notice") or "").startswith("Retitle: 1 file done"),
                   60, lambda: f"the report (now {self.state().get('notice')!r})")
        self.agree(self.path("out/gs.pdf"), dict(OLD, Title=NEW["Title"]))


if __name__ == "__main__":
    unittest.main()
