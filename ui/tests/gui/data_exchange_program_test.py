"""Form data and comments in and out of the real program under a private Xvfb, with the file
dialogs answered by a script: importing an XFDF into a form made by reportlab, importing an FDF
of comments, exporting form data, merging three data files into one table, and an empty file
refused without a change, and a report exported to Word, RTF and HTML. Each result is read back
with qpdf, LibreOffice, unzip or tidy, or from the written file.
Screenshots of the filled form and of the imported comments in the light and the dark theme go
to FOLVEX_SHOTS when that names a folder."""
import csv
import json
import os
import signal
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog,  # noqa: E402
                            pdftk_field_values, start_with_scripted_dialogs, theme_shots,
                            wait_until, write_objects)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "soffice", "unzip", "tidy", "pdftotext",
                                 "pdftk"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
HERE = os.path.dirname(os.path.abspath(__file__))
FORM_SCRIPT = os.path.join(HERE, "..", "..", "..", "xfdf", "tests", "reportlab_data_form.py")
REPORT_SCRIPT = os.path.join(HERE, "..", "..", "..", "engine", "tests", "reportlab_office_export.py")
OFFICE_LIMIT = 180  # seconds; a fresh LibreOffice profile's first start is slow

XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve">
<fields>
<field name="name"><value>{name}</value></field>
<field name="agree"><value>Yes</value></field>
<field name="colour"><value>blue</value></field>
<field name="size"><value>L</value></field>
</fields>
</xfdf>
"""

# An unknown field, an option the drop-down lacks and a state the check box lacks, beside a
# value that fits.
BAD_XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve">
<fields>
<field name="name"><value>Ann</value></field>
<field name="pet"><value>cat</value></field>
<field name="size"><value>Narnia</value></field>
<field name="agree"><value>Maybe</value></field>
</fields>
</xfdf>
"""

COMMENTS_FDF = (b"%FDF-1.2\n1 0 obj\n<< /FDF << /Annots [2 0 R 3 0 R] >> >>\nendobj\n"
                b"2 0 obj\n<< /Type /Annot /Subtype /Square /Page 0 /Rect [300 600 500 700] "
                b"/C [1 0 0] /BS << /W 4 >> /NM (box-1) /T (Ann) /Contents (A red box) >>\nendobj\n"
                b"3 0 obj\n<< /Type /Annot /Subtype /Text /Page 0 /Rect [300 500 320 520] "
                b"/C [1 0.8 0] /NM (note-1) /T (Ann) /Contents (A note) /Name /Comment >>\nendobj\n"
                b"trailer\n<< /Root 1 0 R >>\n%%EOF\n")


def reviewed_oval(path, plain):
    """An oval with three replies and a review status, as the comment tools make them (each
    reply a sticky note with the oval's rectangle, an empty appearance and IRT to it); `plain`
    the same page without any comment."""
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s>>"
    ellipse = b"1 0 0 RG 4 w 100 50 m 100 77 55 100 0 100 c S"
    oval = (b"<< /Type /Annot /Subtype /Circle /Rect [200 400 400 500] /P 3 0 R /C [1 0 0] "
            b"/NM (oval-1) /T (Ann) /Contents (The oval) /BS << /W 4 >> /AP << /N 5 0 R >> >>")
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page % b"/Annots [4 0 R 7 0 R 8 0 R 9 0 R 10 0 R] ", oval,
               b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 100] /Matrix [1 0 0 1 200 400] "
               b"/Length %d >>\nstream\n%s\nendstream" % (len(ellipse), ellipse),
               b"<< /Type /XObject /Subtype /Form /BBox [0 0 0 0] /Length 0 >>\nstream\n\nendstream"]
    for i, extra in enumerate((b"", b"", b"", b"/State (Accepted) /StateModel (Review) ")):
        objects.append(b"<< /Type /Annot /Subtype /Text /Rect [200 400 400 500] /P 3 0 R "
                       b"/IRT 4 0 R /F 28 /Name /Comment /NM (reply-%d) /T (Bo) /Contents (%s) "
                       b"%s/AP << /N 6 0 R >> >>"
                       % (i, b"Accepted set by Bo" if extra else b"Reply %d" % i, extra))
    write_objects(path, objects)
    write_objects(plain, [objects[0], objects[1], page % b""])


ATTACHED = bytes(range(256)) * 3


def attached_and_replaced(path, plain):
    """A file attachment comment holding ATTACHED, and a text replacement: a strike-out and a
    caret that answers it as its group, each with its own name; `plain` the same page without
    them."""
    page = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] %s>>"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page % b"/Annots [4 0 R 7 0 R 8 0 R] ",
               b"<< /Type /Annot /Subtype /FileAttachment /Rect [100 600 120 620] /P 3 0 R "
               b"/NM (file-1) /T (Ann) /Name /Paperclip /C [0 0 1] /F 28 /FS 5 0 R >>",
               b"<< /Type /Filespec /F (data.bin) /UF (data.bin) /EF << /F 6 0 R >> >>",
               b"<< /Type /EmbeddedFile /Subtype /application#2Fx-test /Params << /Size %d >> "
               b"/Length %d >>\nstream\n%s\nendstream" % (len(ATTACHED), len(ATTACHED), ATTACHED),
               b"<< /Type /Annot /Subtype /StrikeOut /Rect [72 500 200 512] /P 3 0 R /NM (strike-1) "
               b"/T (Ann) /C [1 0 0] /F 4 /IT /StrikeOutTextEdit "
               b"/QuadPoints [72 512 200 512 72 500 200 500] >>",
               b"<< /Type /Annot /Subtype /Caret /Rect [196 495 204 503] /P 3 0 R /NM (caret-1) "
               b"/T (Ann) /C [1 0 0] /F 4 /Contents (better words) /IRT 7 0 R /RT /Group "
               b"/Subj (Replace Text) >>"]
    write_objects(path, objects)
    write_objects(plain, [objects[0], objects[1], page % b""])


def office_words(path, folder):
    """The words of LibreOffice's text conversion of a DOCX or RTF file, with a profile folder of
    the test's own; LibreOffice runs in a process group of its own, killed whole at the time
    limit and after the conversion, so that none of its processes outlives the test."""
    out = os.path.join(folder, "office-out")
    run = subprocess.Popen(["soffice", "--headless", "--norestore", "--nolockcheck",
                            "-env:UserInstallation=file://" + os.path.join(folder, "office-profile"),
                            "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out, path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    try:
        run.wait(timeout=OFFICE_LIMIT)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"LibreOffice did not convert {path} within {OFFICE_LIMIT} seconds")
    finally:
        try:
            os.killpg(run.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        run.wait()
    name = os.path.splitext(os.path.basename(path))[0] + ".txt"
    with open(os.path.join(out, name), encoding="utf-8-sig") as f:
        return f.read().split()


def qpdf_json(path, key):
    out = subprocess.run(["qpdf", "--json=2", "--json-key=" + key, path], capture_output=True,
                         text=True, check=True).stdout
    return json.loads(out)


def commands(c):
    return {e["id"]: e for e in c.call("ui.commands")["commands"]}


class DataExchange(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-data-exchange-")

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        path = self.path(name)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path

    def form(self):
        path = self.path("form.pdf")
        subprocess.run(["/usr/bin/python3", FORM_SCRIPT, path], check=True)
        return path

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.c.call("ui.state")["documents"]),
                   waiting_for="the document to open")

    def dirty(self):
        return self.c.call("ui.state")["documents"][0]["dirty"]

    def notice(self):
        return self.c.call("ui.state")["notice"]

    def run_command(self, command):
        self.assertEqual(self.c.call("ui.command", {"id": command}), {"ran": command})

    def import_into_form(self, name, data, command):
        """Opens a fresh reportlab form and runs the import command on a file of the data;
        the form's path."""
        form = self.form()
        self.open(form)
        answer_next_dialog(self.script, [self.write(name, data)])
        self.run_command(command)
        return form

    def table(self, path, toast):
        """The rows of the CSV file once the toast says it was written."""
        wait_until(lambda: self.notice() == toast, waiting_for=toast)
        with open(path, newline="") as f:
            return list(csv.reader(f))

    def save(self):
        self.run_command("file.save")
        wait_until(lambda: not self.dirty(), waiting_for="the save")

    def shots(self, name):
        theme_shots(self.c, SHOTS, name)

    def test_office_exports_write_files_other_programs_read(self):
        report = self.path("report.pdf")
        subprocess.run(["/usr/bin/python3", REPORT_SCRIPT, report, self.path("ramp.jpg"),
                        self.path("faded.png")], check=True)
        self.open(report)
        words = subprocess.run(["pdftotext", report, "-"], capture_output=True, text=True,
                               check=True).stdout.split()
        for command, name in (("export.docx", "report.docx"), ("export.rtf", "report-rtf.rtf"),
                              ("export.html", "report.html")):
            with self.subTest(command=command):
                target = self.path(name)
                answer_next_dialog(self.script, [target])
                self.run_command(command)
                toast = "Exported to " + target
                wait_until(lambda: self.notice() == toast, waiting_for=toast)
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    with open(os.path.join(SHOTS, f"exported-{name}.png"), "wb") as f:
                        f.write(self.c.screenshot()[1])
                if name.endswith(".html"):
                    tidy = subprocess.run(["tidy", "-q", "-e", target], capture_output=True,
                                          text=True)
                    self.assertLess(tidy.returncode, 2, tidy.stderr)
                    continue
                if name.endswith(".docx"):
                    subprocess.run(["unzip", "-tq", target], check=True,
                                   stdout=subprocess.DEVNULL)
                self.assertEqual(office_words(target, self.folder), words)

    def test_xfdf_fills_the_form(self):
        form = self.import_into_form("values.xfdf", XFDF.format(name="Zo\u00eb Example"),
                                     "form.import_data")
        wait_until(self.dirty, waiting_for="the import")
        self.assertEqual(self.c.call("ui.state")["documents"][0]["name"], "form.pdf")
        self.shots("form-imported")
        self.save()
        fields = {f["fullname"]: f["value"]
                  for f in qpdf_json(form, "acroform")["acroform"]["fields"]}
        self.assertEqual(fields["name"], "u:Zo\u00eb Example")
        self.assertEqual(fields["agree"], "/Yes")
        self.assertEqual(fields["colour"], "/blue")
        self.assertEqual(fields["size"], "u:L")

        # Into a fresh copy, a file whose values the form can't all take: what matches goes in,
        # the notice names the rest, and the box "Maybe" was meant for stays unticked.
        self.run_command("file.close")
        fresh = self.path("fresh.pdf")
        subprocess.run(["/usr/bin/python3", FORM_SCRIPT, fresh], check=True)
        self.open(fresh)
        answer_next_dialog(self.script, [self.write("bad.xfdf", BAD_XFDF)])
        self.run_command("form.import_data")
        wait_until(lambda: self.notice() == "Imported bad.xfdf; 3 values not applied: pet, size, "
                                            "agree",
                   waiting_for=lambda: f"the import's notice, have {self.notice()!r}")
        self.shots("form-import-left-out")
        self.save()
        values = pdftk_field_values(fresh)
        self.assertEqual(values["name"], "Ann")
        self.assertEqual(values["agree"], "Off")
        self.assertEqual(values["size"], "S")

    def test_fdf_comments_show_on_the_page(self):
        form = self.import_into_form("comments.fdf", COMMENTS_FDF, "comment.import")
        wait_until(self.dirty, waiting_for="the import")
        self.shots("comments-imported")
        self.save()
        objects = qpdf_json(form, "qpdf")["qpdf"][1]
        names = sorted(o["value"].get("/NM") for o in objects.values()
                       if isinstance(o, dict) and isinstance(o.get("value"), dict)
                       and o["value"].get("/NM"))
        self.assertEqual(names, ["u:box-1", "u:note-1"])

    def test_imported_replies_stay_under_their_oval(self):
        source, clean = self.path("reviewed.pdf"), self.path("clean.pdf")
        reviewed_oval(source, clean)
        self.open(source)
        exported = self.path("reviewed.xfdf")
        answer_next_dialog(self.script, [exported])
        self.run_command("comment.export")
        wait_until(lambda: self.notice() == f"Exported to {exported}", waiting_for="the export")
        with open(exported, encoding="utf-8") as f:
            self.assertEqual(f.read().count("inreplyto="), 4)
        self.run_command("file.close")
        self.open(clean)
        answer_next_dialog(self.script, [exported])
        self.run_command("comment.import")
        wait_until(lambda: self.notice() == "Imported reviewed.xfdf",
                   waiting_for=lambda: f"the import's notice, have {self.notice()!r}")
        self.shots("replies-imported")
        self.save()
        objects = qpdf_json(clean, "qpdf")["qpdf"][1]
        annots = [o["value"] for o in objects.values() if isinstance(o, dict)
                  and isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Annot"]
        self.assertEqual(sorted(a["/Subtype"] for a in annots), ["/Circle"] + ["/Text"] * 4)
        oval = next(a for a in annots if a["/Subtype"] == "/Circle")
        for reply in (a for a in annots if a["/Subtype"] == "/Text"):
            # Each keeps the rectangle the file gave it, answers the oval, and draws nothing.
            self.assertEqual([round(v) for v in reply["/Rect"]], [200, 400, 400, 500])
            self.assertIn("/IRT", reply)
            self.assertIn("/AP", reply)
        # mutool draws the page as it draws it with the oval alone: no note icon over the oval.
        j = qpdf_json(clean, "qpdf")["qpdf"]
        page_key = next(k for k, o in j[1].items() if isinstance(o, dict)
                        and isinstance(o.get("value"), dict) and o["value"].get("/Type") == "/Page")
        page = dict(j[1][page_key]["value"])
        refs = page["/Annots"] if isinstance(page["/Annots"], list) else \
            j[1]["obj:" + page["/Annots"]]["value"]
        page["/Annots"] = [r for r in refs if j[1]["obj:" + r]["value"]["/Subtype"] == "/Circle"]
        patch = self.write("oval-only.json", json.dumps(
            {"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": False,
                       "calledgetallpages": False, "maxobjectid": j[0]["maxobjectid"]},
                      {page_key: {"value": page}}]}))
        alone = self.path("oval-only.pdf")
        subprocess.run(["qpdf", clean, "--update-from-json=" + patch, alone], check=True)

        def drawn(path):
            return subprocess.run(["mutool", "draw", "-q", "-r", "36", "-F", "pgm", "-o", "-", path,
                                   "1"], capture_output=True, check=True).stdout
        self.assertEqual(drawn(clean), drawn(alone))

    def test_a_form_that_allows_only_filling_takes_and_gives_its_values(self):
        """Importing values is filling and exporting them is reading: both run on a form whose
        permissions allow filling only, while flattening, which changes the pages, is refused
        with the security reason and asks for the permissions password."""
        plain = self.form()
        form = self.path("fill-only.pdf")
        subprocess.run(["qpdf", "--encrypt", "", "Owner-7", "256", "--modify=form", "--", plain,
                        form], check=True)
        self.open(form)
        wait_until(lambda: commands(self.c)["form.export_data"]["enabled"],
                   waiting_for="the fields listed")
        entries = commands(self.c)
        for command in ("form.import_data", "form.export_data", "form.clear"):
            self.assertTrue(entries[command]["enabled"], command)
        self.assertFalse(entries["form.flatten"]["enabled"])
        self.assertEqual(entries["form.flatten"]["reason"],
                         "The document's security settings don't allow this change")
        self.assertEqual(self.c.call("ui.command", {"id": "form.flatten"}),
                         {"asks": "permissions password", "command": "form.flatten"})
        wait_until(lambda: self.c.call("ui.state")["permissions_prompt"] is not None,
                   waiting_for="the permissions prompt")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.c.call("ui.state")["permissions_prompt"] is None,
                   waiting_for="the prompt cancelled")

        answer_next_dialog(self.script, [self.write("values.xfdf", XFDF.format(name="Ann"))])
        self.run_command("form.import_data")
        wait_until(self.dirty, waiting_for="the import")
        self.save()
        # pdftk reads no AES-256 file: it reads qpdf's decrypted copy, made with the empty user
        # password.
        readable = self.path("fill-only-decrypted.pdf")
        subprocess.run(["qpdf", "--decrypt", form, readable], check=True)
        values = pdftk_field_values(readable)
        self.assertEqual((values["name"], values["size"], values["agree"]), ("Ann", "L", "Yes"))
        shown = subprocess.run(["qpdf", "--show-encryption", form], capture_output=True,
                               text=True).stdout
        self.assertIn("R = 6", shown, "the file keeps its security settings")

        target = self.path("values.xfdf.out")
        answer_next_dialog(self.script, [target])
        self.run_command("form.export_data")
        wait_until(lambda: self.notice() == f"Exported to {target}", waiting_for="the export")
        with open(target, encoding="utf-8") as f:
            exported = f.read()
        self.assertIn("<value>Ann</value>", exported)

        # Comments in a data file are not filling: they stay out of a form that forbids them.
        answer_next_dialog(self.script, [self.write("comments.fdf", COMMENTS_FDF)])
        self.run_command("form.import_data")
        wait_until(lambda: "security settings don't allow comments" in (self.notice() or ""),
                   waiting_for=lambda: f"the refusal, have {self.notice()!r}")
        self.assertFalse(self.dirty())

    def test_an_attached_file_and_a_replacement_survive_a_round_trip(self):
        # The copy has the same name in another folder: the XFDF names the document it is for.
        os.makedirs(self.path("a"))
        os.makedirs(self.path("b"))
        source, clean = self.path("a/review.pdf"), self.path("b/review.pdf")
        attached_and_replaced(source, clean)
        first, second = self.path("first.xfdf"), self.path("second.xfdf")
        self.open(source)
        answer_next_dialog(self.script, [first])
        self.run_command("comment.export")
        wait_until(lambda: self.notice() == f"Exported to {first}", waiting_for="the export")
        self.run_command("file.close")
        self.open(clean)
        answer_next_dialog(self.script, [first])
        self.run_command("comment.import")
        wait_until(lambda: self.notice() == "Imported first.xfdf",
                   waiting_for=lambda: f"the import's notice, have {self.notice()!r}")
        self.save()
        answer_next_dialog(self.script, [second])
        self.run_command("comment.export")
        wait_until(lambda: self.notice() == f"Exported to {second}", waiting_for="the export")
        for xfdf in (first, second):
            r = subprocess.run(["xmllint", "--noout", xfdf], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stderr)
        with open(first, encoding="utf-8") as f:
            exported = f.read()
        with open(second, encoding="utf-8") as f:
            self.assertEqual(f.read(), exported)
        self.assertIn(f'<data MIME="application/x-test" encoding="hex" length="{len(ATTACHED)}" '
                      f'mode="raw">{ATTACHED.hex().upper()}</data>', exported)
        self.assertIn('inreplyto="strike-1"', exported)
        objects = qpdf_json(clean, "qpdf")["qpdf"][1]
        annots = {o["value"]["/Subtype"]: (k, o["value"]) for k, o in objects.items()
                  if isinstance(o, dict) and isinstance(o.get("value"), dict)
                  and o["value"].get("/Type") == "/Annot"}
        self.assertEqual(sorted(annots), ["/Caret", "/FileAttachment", "/StrikeOut"])
        # The attachment holds the same bytes, as qpdf decodes its embedded stream.
        spec = objects["obj:" + annots["/FileAttachment"][1]["/FS"]]["value"]
        self.assertEqual(spec["/UF"], "u:data.bin")
        stream = spec["/EF"]["/F"].split()[0]
        shown = subprocess.run(["qpdf", f"--show-object={stream}", "--filtered-stream-data",
                                clean], capture_output=True, check=True).stdout
        self.assertEqual(shown, ATTACHED)
        # The pair keeps its names and its link.
        strike_key, strike = annots["/StrikeOut"]
        caret = annots["/Caret"][1]
        self.assertEqual((strike["/NM"], caret["/NM"]), ("u:strike-1", "u:caret-1"))
        self.assertEqual("obj:" + caret["/IRT"], strike_key)
        self.assertEqual(caret["/RT"], "/Group")

    def test_export_writes_the_chosen_format(self):
        form = self.form()
        self.open(form)
        target = self.path("values.csv")
        answer_next_dialog(self.script, [target])
        self.run_command("form.export_data")
        rows = self.table(target, f"Exported to {target}")
        self.assertEqual(rows[0], ["name", "agree", "colour", "size", "fruit"])
        self.assertEqual(rows[1], ["", "Off", "Off", "S", "apple"])
        self.assertFalse(self.dirty())

    def test_merge_makes_one_row_per_file(self):
        files = [self.write(f"v{i}.xfdf", XFDF.format(name=f"Person {i}")) for i in range(3)]
        sheet = self.path("report.csv")
        answer_next_dialog(self.script, files)
        answer_next_dialog(self.script, [sheet])
        self.run_command("form.merge_data")
        self.assertEqual(self.table(sheet, f"Merged 3 files into {sheet}"), [["name", "agree", "colour", "size"],
                                ["Person 0", "Yes", "blue", "L"],
                                ["Person 1", "Yes", "blue", "L"],
                                ["Person 2", "Yes", "blue", "L"]])

    def test_an_empty_file_changes_nothing(self):
        self.import_into_form("empty.xfdf", b"", "form.import_data")
        wait_until(lambda: self.notice() is not None, waiting_for="the refusal")
        self.assertEqual(self.notice(), "Import empty.xfdf failed: this file isn't XFDF, FDF, "
                                        "XML or text form data")
        self.assertFalse(self.dirty())


if __name__ == "__main__":
    unittest.main()
