"""The PDF/A dialog in the real program under a private Xvfb, on copies saved through the scripted
file dialog: what a plain corpus file declares and needs, as qpdf and pdffonts read the same file;
Save as PDF/A as one undo step whose saved file qpdf, exiftool and xmllint accept, that claims no
PDF/A level while a face stays unembedded, and whose undo saves the copy's own bytes again; a file
whose faces are embedded that then conforms and says so; a Ghostscript PDF/A-3b file that
conforms until the level changes; the same with a file qpdf attached, associated with the
document by the conversion; and a file opened with its user password that may not be
converted. Screenshots of the listed report in the light and the dark theme go to FOLVEX_SHOTS
when that names a folder."""
import filecmp
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, choose, frames_drawn, saved_as,  # noqa: E402
                            start_with_scripted_dialogs, theme_shots, wait_for_one, wait_until)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
MINIMAL = "qpdf/minimal-1.pdf"
DISPLAY = ProgramDisplay(tools=("qpdf", "pdffonts", "exiftool", "xmllint", "gs"),
                         corpus=(MINIMAL,))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
VERIFY_FIRST = "Verify to see what the document needs."
FONT = "The font Helvetica isn't embedded"
NO_XMP = "The document has no XMP metadata"
UNCLAIMED = ["The metadata doesn't identify the file as PDF/A-2b",
             "ISO 19005 6.6.4  · not fixable here"]
# One face stays unembedded, so the identification is left out too: the toast counts both rows.
LEFT_TWO = "Fixed what could be fixed; 2 problems remain, so the file does not claim PDF/A-2b"


def run(*argv):
    done = subprocess.run(argv, capture_output=True, text=True, check=False)
    return done.stdout + done.stderr


def qpdf_json(path):
    return json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True,
                                     check=True).stdout)


def catalog_of(doc):
    objects = doc["qpdf"][1]
    root = doc["qpdf"][1]["trailer"]["value"]["/Root"]
    return objects, objects["obj:" + root]["value"]


def ghostscript_page(folder):
    """A page of coloured text whose face Ghostscript embeds; not PDF/A."""
    with open(os.path.join(folder, "embedded.ps"), "w") as f:
        f.write("%!PS\n[ /Title (Embedded) /DOCINFO pdfmark\n"
                "/Helvetica findfont 14 scalefont setfont\n"
                "0.2 0.4 0.8 setrgbcolor 72 700 moveto (Hello, archive) show\nshowpage\n")
    out = os.path.join(folder, "embedded.pdf")
    subprocess.run(["gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite",
                    "-dPDFSETTINGS=/prepress", f"-sOutputFile={out}",
                    os.path.join(folder, "embedded.ps")], check=True, capture_output=True)
    return out


def ghostscript_pdfa3(folder):
    """A page of text made by Ghostscript as PDF/A-3b: its PDFA_def.ps naming its own RGB
    profile, run with read permission for that profile's folder."""
    profile = "/usr/share/color/icc/ghostscript/default_rgb.icc"
    found = glob.glob("/usr/share/ghostscript/*/lib/PDFA_def.ps")
    if not found or not os.path.exists(profile):
        raise unittest.SkipTest("Ghostscript's PDF/A definition or profile is missing")
    with open(found[0], encoding="latin-1") as f:
        definition = f.read().replace("/ICCProfile (srgb.icc)", f"/ICCProfile ({profile})")
    with open(os.path.join(folder, "pdfa_definition.ps"), "w", encoding="latin-1") as f:
        f.write(definition)
    with open(os.path.join(folder, "page.ps"), "w") as f:
        f.write("%!PS\n/Helvetica findfont 14 scalefont setfont\n"
                "0.2 0.4 0.8 setrgbcolor 72 700 moveto (Hello, archive) show\nshowpage\n")
    out = os.path.join(folder, "archive.pdf")
    subprocess.run(["gs", "-q", "-dPDFA=3", "-dBATCH", "-dNOPAUSE", "-dPDFACompatibilityPolicy=1",
                    "-sColorConversionStrategy=RGB", "-sDEVICE=pdfwrite",
                    f"--permit-file-read={os.path.dirname(profile)}/", f"-sOutputFile={out}",
                    os.path.join(folder, "pdfa_definition.ps"), os.path.join(folder, "page.ps")],
                   check=True, capture_output=True)
    return out


class PdfaDialog(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-pdfa-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def copy_of_minimal(self, name):
        target = self.path(name)
        shutil.copyfile(DISPLAY.corpus(MINIMAL), target)
        return target

    def open(self, path, password=None):
        self.c.call("ui.open", {"path": path})
        if password is not None:
            field = lambda: wait_for_one(self.c, "Password", "PasswordInput")  # noqa: E731
            wait_until(lambda: field().get("focused"), waiting_for="the password field focused")
            self.c.call("ui.type", {"text": password})
            self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.state()["documents"]),
                   waiting_for="the document to open")

    def open_dialog(self):
        self.c.call("ui.command", {"id": "standards.pdfa"})
        wait_until(lambda: self.state()["dialog"] == "PdfA", 30, "the PDF/A dialog")
        wait_for_one(self.c, "Verify", "Button", clickable=True)
        frames_drawn(self.c)

    def close_dialog(self):
        self.click("Close")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")

    def click(self, label):
        self.c.click_widget(label, "Button")
        frames_drawn(self.c)

    def labels(self):
        """The dialog's labels in drawing order, from the declared line to the button row."""
        widgets = self.c.widgets(limit=100000)
        starts = [i for i, w in enumerate(widgets)
                  if w["role"] == "Label" and w.get("label", "").startswith("Declared conformance: ")]
        self.assertTrue(starts, widgets)
        shown = []
        for w in widgets[starts[-1]:]:
            if w["role"] == "Button" and w.get("label") == "Save as PDF/A":
                break
            if w["role"] == "Label":
                shown.append(w.get("label", ""))
        return shown

    def report(self):
        """The report box's lines: the labels after the level row's label."""
        shown = self.labels()
        return shown[shown.index("Conformance level:") + 1:]

    def verify_lines(self):
        self.click("Verify")
        wait_until(lambda: self.report() != [VERIFY_FIRST], 30, "the report")
        return self.report()

    def test_a_plain_file_is_listed_converted_and_undone(self):
        first = self.copy_of_minimal("first.pdf")
        self.open(first)
        copy = saved_as(self, "plain.pdf")
        self.open_dialog()
        shown = self.labels()
        self.assertEqual(shown[0], "Declared conformance: none")
        self.assertFalse([t for t in shown if t.startswith("Output intent")], shown)
        self.assertEqual(self.report(), [VERIFY_FIRST])

        lines = self.verify_lines()
        # Every issue is its message and its clause line.
        self.assertEqual(len(lines) % 2, 0, lines)
        for clause in lines[1::2]:
            self.assertRegex(clause, r"^ISO 19005 \d+(\.\d+)+(  · not fixable here)?$")
        # The outside readers agree: no metadata in the catalog, the face not embedded.
        _, catalog = catalog_of(qpdf_json(copy))
        self.assertNotIn("/Metadata", catalog)
        self.assertIn(NO_XMP, lines[0::2])
        fonts = run("pdffonts", copy)
        self.assertRegex(fonts, r"Helvetica\s+Type 1\s+\S+\s+no")
        at = lines.index(FONT)
        self.assertEqual(lines[at + 1], "ISO 19005 6.2.11.4  · not fixable here")
        # The checker finds these two in the corpus file (the windowless tests hold the dialog's
        # lines to the checker's own list): nothing more is listed.
        self.assertEqual(lines, [NO_XMP, "ISO 19005 6.6.2.1",
                                 FONT, "ISO 19005 6.2.11.4  · not fixable here"])
        theme_shots(self.c, SHOTS, "pdfa-report")

        self.click("Save as PDF/A")
        wait_until(lambda: self.state()["notice"] == LEFT_TWO, 30, "the conversion's toast")
        # The face stays unembedded, so the file doesn't claim PDF/A, and says so; the toast's
        # number is the rows listed (each a message and its clause line).
        self.assertEqual(self.report(), UNCLAIMED + [FONT, "ISO 19005 6.2.11.4  · not fixable here"])
        self.assertIn(f"; {len(self.report()) // 2} problems remain", self.state()["notice"])
        shown = self.labels()
        self.assertEqual(shown[0], "Declared conformance: none")
        self.assertEqual(shown[1], "Output intent: sRGB IEC61966-2.1")
        theme_shots(self.c, SHOTS, "pdfa-converted-unclaimed")
        self.close_dialog()
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == "Undid Save as PDF/A-2b", 30, "the undo")
        self.c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.state()["notice"] == "Redid Save as PDF/A-2b", 30, "the redo")
        saved = saved_as(self, "archived.pdf")

        self.assertEqual(subprocess.run(["qpdf", "--check", saved], capture_output=True).returncode,
                         0, run("qpdf", "--check", saved))
        objects, catalog = catalog_of(qpdf_json(saved))
        intents = catalog["/OutputIntents"]
        if isinstance(intents, str):
            intents = objects["obj:" + intents]["value"]
        self.assertEqual(len(intents), 1)
        intent = intents[0]
        if isinstance(intent, str):
            intent = objects["obj:" + intent]["value"]
        self.assertEqual(intent["/S"], "/GTS_PDFA1")
        profile = objects["obj:" + intent["/DestOutputProfile"]]["stream"]["dict"]
        self.assertEqual(profile["/N"], 3)
        self.assertEqual(run("exiftool", "-XMP-pdfaid:all", "-s", saved), "")
        self.assertRegex(run("pdffonts", saved), r"Helvetica\s+Type 1\s+\S+\s+no")
        metadata = catalog["/Metadata"].split()[0]
        packet = subprocess.run(["qpdf", f"--show-object={metadata}", "--filtered-stream-data",
                                 saved], capture_output=True, check=True).stdout
        with open(self.path("packet.xmp"), "wb") as f:
            f.write(packet)
        lint = subprocess.run(["xmllint", "--noout", self.path("packet.xmp")],
                              capture_output=True, text=True)
        self.assertEqual(lint.returncode, 0, lint.stderr)

        self.open_dialog()
        shown = self.labels()
        self.assertEqual(shown[0], "Declared conformance: none")
        self.assertEqual(shown[1], "Output intent: sRGB IEC61966-2.1")
        self.assertEqual(self.report(), [VERIFY_FIRST])
        self.close_dialog()

        # Another copy: converted, then undone, it saves as its own bytes.
        second = self.copy_of_minimal("second.pdf")
        self.open(second)
        copy = saved_as(self, "second-copy.pdf")
        self.open_dialog()
        self.click("Save as PDF/A")
        wait_until(lambda: self.state()["notice"] == LEFT_TWO, 30, "the conversion's toast")
        self.close_dialog()
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == "Undid Save as PDF/A-2b", 30, "the undo")
        undone = saved_as(self, "undone.pdf")
        self.assertTrue(filecmp.cmp(copy, undone, shallow=False))

    def test_a_file_with_embedded_faces_now_conforms_and_claims_it(self):
        made = ghostscript_page(self.folder)
        self.open(made)
        self.open_dialog()
        self.assertEqual(self.labels()[0], "Declared conformance: none")
        self.assertIn("Device colour is used, but there is no PDF/A output intent",
                      self.verify_lines())
        self.click("Save as PDF/A")
        wait_until(lambda: self.state()["notice"] ==
                   "The document now conforms to PDF/A-2b; save it to keep the changes",
                   30, "the conversion's toast")
        self.assertEqual(self.report(), ["No problems found: the document conforms to PDF/A-2b."])
        shown = self.labels()
        self.assertEqual(shown[0], "Declared conformance: PDF/A-2b")
        self.assertEqual(shown[1], "Output intent: sRGB IEC61966-2.1")
        theme_shots(self.c, SHOTS, "pdfa-converted-conforms")
        self.close_dialog()
        saved = saved_as(self, "conforming.pdf")
        xmp = run("exiftool", "-XMP-pdfaid:all", "-s", saved)
        self.assertRegex(xmp, r"Part\s*:\s*2")
        self.assertRegex(xmp, r"Conformance\s*:\s*B")
        self.assertNotRegex(run("pdffonts", saved), r"\s+no\s+(yes|no)\s+(yes|no)\s+\d+\s+\d+")

    def test_a_ghostscript_archive_conforms_until_the_level_changes(self):
        made = ghostscript_pdfa3(self.folder)
        self.open(made)
        saved_as(self, "archive-copy.pdf")
        self.open_dialog()
        self.assertEqual(self.labels()[0], "Declared conformance: PDF/A-3b")
        choose(self.c, "Conformance level:", "PDF/A-3b")
        self.assertEqual(self.verify_lines(),
                         ["No problems found: the document conforms to PDF/A-3b."])
        choose(self.c, "Conformance level:", "PDF/A-2b")
        wait_until(lambda: self.report() == [VERIFY_FIRST], 30, "the report discarded")
        self.close_dialog()

    def test_an_attachment_is_associated_with_the_document_at_pdfa3b(self):
        archive = ghostscript_pdfa3(self.folder)
        note = self.path("note.txt")
        with open(note, "w") as f:
            f.write("kept with the archive\n")
        attached = self.path("attached.pdf")
        subprocess.run(["qpdf", archive, "--add-attachment", note, "--key=note.txt", "--",
                        attached], check=True)
        self.open(attached)
        self.open_dialog()
        choose(self.c, "Conformance level:", "PDF/A-3b")
        # Both rows share the clause line "ISO 19005 6.8", which the widget list names once.
        self.assertEqual(self.verify_lines(),
                         ["An embedded file has no AFRelationship", "ISO 19005 6.8",
                          "An embedded file isn't associated with the document (no /AF names it)"])
        theme_shots(self.c, SHOTS, "pdfa-attachment-report")
        self.click("Save as PDF/A")
        wait_until(lambda: self.state()["notice"] ==
                   "The document now conforms to PDF/A-3b; save it to keep the changes",
                   30, "the conversion's toast")
        self.assertEqual(self.report(), ["No problems found: the document conforms to PDF/A-3b."])
        self.close_dialog()
        saved = saved_as(self, "attached-archive.pdf")
        # The catalog's /AF names the file specification the attachment list holds.
        objects, catalog = catalog_of(qpdf_json(saved))
        names = catalog["/Names"]["/EmbeddedFiles"]
        if isinstance(names, str):
            names = objects["obj:" + names]["value"]
        spec = names["/Names"][1]
        self.assertEqual(catalog["/AF"], [spec])
        self.assertEqual(objects["obj:" + spec]["value"]["/AFRelationship"], "/Unspecified")
        self.assertEqual(run("qpdf", "--show-attachment=note.txt", saved), "kept with the archive\n")
        self.assertRegex(run("exiftool", "-XMP-pdfaid:all", "-s", saved), r"Part\s*:\s*3")
        # The program's own check of the saved file, opened afresh, finds nothing either.
        reopened = self.path("reopened.pdf")
        shutil.copyfile(saved, reopened)
        self.open(reopened)
        self.open_dialog()
        choose(self.c, "Conformance level:", "PDF/A-3b")
        self.assertEqual(self.verify_lines(),
                         ["No problems found: the document conforms to PDF/A-3b."])
        self.close_dialog()

    def test_a_file_opened_with_its_user_password_is_not_converted(self):
        locked = self.path("locked.pdf")
        subprocess.run(["qpdf", "--encrypt", "view", "master", "256", "--print=none",
                        "--extract=n", "--", DISPLAY.corpus(MINIMAL), locked], check=True)
        self.open(locked, password="view")
        self.open_dialog()
        before = self.verify_lines()
        self.click("Save as PDF/A")
        wait_until(lambda: self.state()["notice"] ==
                   "Save as PDF/A-2b failed: the document's security settings don't allow "
                   "changing security; open it with the owner password to make this change",
                   30, "the refusal")
        self.assertEqual(self.report(), before)
        self.assertFalse(any(d["dirty"] for d in self.state()["documents"]))
        self.close_dialog()


if __name__ == "__main__":
    unittest.main()
