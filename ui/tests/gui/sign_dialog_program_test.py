"""Signing with a digital ID in the real program under a private Xvfb, with empty settings and
scripted file dialogs: a new self-signed ID made on the configure page (its file and folder
modes, what openssl reads in it), an invisible certification refused with a wrong password and
then written, checked by qpdf, cmp, pdfsig and qpdf --json; a visible signature in a drawn
rectangle with an ID that openssl made, imported through "Browse…", drawn by mutool; and the
window answering while an ID of 10,000,000 derivation rounds opens on its worker. A form
certified here with "No changes allowed" (qpdf reads /P 1) refuses Digitally sign before anything
is asked, and a copy that pdfsig signs again anyway is judged altered in ways the certification
does not permit; another refuses its title in Document Properties, a console write to this.info
and the accessibility checker's fixes with the certification's reason, and a copy saved as is
stays valid for pdfsig and the Signatures tab. One certified for form filling (/P 2) refuses its
title the same way but takes a filled field, saved as an update, and another signature, both of
which pdfsig and the Signatures tab call valid. Screenshots of
every page in both themes go to FOLVEX_SHOTS."""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sign_panel_program_test import two_fields  # noqa: E402  (the same two-field file)
from folvex_control import (HomeSessionCase, PageOnScreen as Page, ProgramDisplay,  # noqa: E402
                            answer_next_dialog, choose, frames_drawn, mutool_pixels,
                            open_first_signature, png_rgba, saved_as, theme_shots, wait_for_one,
                            wait_until, write_objects)
from form_scripts import click_on_page  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "openssl", "pdfsig", "pdftotext", "pdfinfo",
                                "cmp", "certutil", "pk12util"),
                         corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
NEW_PASSWORD = "s3cret-Ann"


def openssl(*args, **kw):
    return subprocess.run(["openssl", *args], capture_output=True, check=True, **kw)


def openssl_id(folder, name, password, iterations=None):
    """A PKCS#12 file of a new P-256 key and its self-signed certificate, made by openssl."""
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    p12 = os.path.join(folder, f"{name}.p12")
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
            "-keyout", key, "-out", cert, "-days", "60", "-subj", f"/CN={name}")
    extra = ["-iter", str(iterations)] if iterations else []
    openssl("pkcs12", "-export", "-inkey", key, "-in", cert, "-out", p12,
            "-passout", "pass:" + password, *extra)
    return p12


NOTE = (72, 600, 300, 630)  # the form's one text field, in points


def note_form(path):
    """A letter page whose one text field "note" is empty."""
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) "
        b"/DR << /Font << /Helv 5 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R "
        b"/Annots [4 0 R] >>",
        b"<< /FT /Tx /T (note) /Type /Annot /Subtype /Widget /Rect [%d %d %d %d] /P 3 0 R /F 4 "
        b"/DA (/Helv 12 Tf 0 g) >>" % NOTE,
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Length 0 >>\nstream\n\nendstream"])


def valid_signatures(report):
    """How many signatures pdfsig's report calls valid, and how many it lists."""
    return report.count("Signature Validation: Signature is Valid."), report.count("Signature #")


def docmdp_levels(path):
    """The /P of every /DocMDP transform of the file's signatures, as qpdf reads them."""
    objects = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path],
                                        capture_output=True, check=True, text=True).stdout)
    found = []

    def walk(v):
        if isinstance(v, dict):
            if v.get("/TransformMethod") == "/DocMDP":
                params = v.get("/TransformParams")
                if isinstance(params, str):
                    params = objects["qpdf"][1]["obj:" + params]["value"]
                found.append(params.get("/P"))
            for x in v.values():
                walk(x)
        elif isinstance(v, list):
            for x in v:
                walk(x)
    walk(objects["qpdf"][1])
    return found


class SignDialog(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-sign-dialog-"

    def open_copy(self):
        path = self.path("doc.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), path)
        self.c.call("ui.open", {"path": path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)
        return path

    def label(self, text):
        return wait_for_one(self.c, text, "Label")

    def type_into(self, label, text, role="TextInput"):
        """Types the text into the one empty field of the label and waits for the frames to
        show it."""
        c = self.c
        field = wait_for_one(c, label, role)
        c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: wait_for_one(c, label, role).get("focused"), 30, f"{label} focused")
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.key", {"key": "Delete"})
        if text:
            c.call("ui.type", {"text": text})
            # A password field keeps its text out of the tree: the frames after the typing
            # have taken it.
            if role != "PasswordInput":
                wait_until(lambda: wait_for_one(c, label, role)["value"] == text, 30,
                           f"{label} typed into")
        frames_drawn(c)

    def file_chosen(self, p12, password):
        """On the configure page: "Use a Digital ID from a file", the file chosen through
        "Browse…" and its password typed."""
        c = self.c
        self.label("Configure a Digital ID for Signing")
        c.click_widget("Use a Digital ID from a file", "CheckBox")
        answer_next_dialog(self.script, [p12])
        c.click_widget("Browse…", "Button")
        wait_until(lambda: wait_for_one(c, "File (.p12, .pfx)", "TextInput")["value"] == p12, 30,
                   "the chosen file")
        self.type_into("Password", password, "PasswordInput")

    def new_file_id_chosen(self, name, password):
        """An ID that openssl makes for the name, chosen from its file on the configure page and
        taken through the ID page to the signing page."""
        c = self.c
        self.file_chosen(openssl_id(self.folder, name, password), password)
        c.click_widget("Continue", "Button")
        wait_for_one(c, name, "Button")
        c.click_widget("Continue", "Button")
        self.label(f'Sign as "{name}"')

    def red_pixels(self, widget):
        """Pixels of the widget's rectangle in the error red (215, 55, 63, give or take the
        text's edges) on the screen now."""
        _, png = self.c.screenshot()
        _, _, rows = png_rgba(png)
        x0, y0, x1, y1 = (round(v) for v in widget["rect"])
        return sum(1 for row in rows[y0:y1] for i in range(4 * x0, 4 * x1, 4)
                   if row[i] > 170 and row[i + 1] < 110 and row[i + 2] < 120)

    def id_files(self):
        """The .p12 files of every "Digital IDs" folder under the home (the settings folder is a
        hidden one, which glob's ** passes over)."""
        return [os.path.join(top, name) for top, _, names in os.walk(self.home)
                if os.path.basename(top) == "Digital IDs" for name in names
                if name.endswith(".p12")]

    def sign_and_check(self, source, out, password, by_enter=False):
        """Sign with the password ("Sign", or Enter ending the password field); the signed copy
        at `out` passes qpdf and begins with the source's bytes; the tab now shows it and has
        nothing to undo."""
        c = self.c
        answer_next_dialog(self.script, [out])
        self.type_into("Digital ID password", password, "PasswordInput")
        if by_enter:
            c.call("ui.key", {"key": "Enter"})
        else:
            c.click_widget("Sign", "Button")
        wait_until(lambda: c.call("ui.state")["notice"] == f"Signed and saved to {out}", 120,
                   "the signed copy")
        self.assertIsNone(c.call("ui.state")["dialog"])
        check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        size = os.path.getsize(source)
        self.assertEqual(subprocess.run(["cmp", "-n", str(size), source, out]).returncode, 0)
        self.assertGreater(os.path.getsize(out), size)
        documents = c.call("ui.state")["documents"]
        self.assertEqual([d["path"] for d in documents if d["active"]], [out])
        self.assertIn("disabled", c.error("ui.command", {"id": "edit.undo"}))
        return subprocess.run(["pdfsig", out], capture_output=True, text=True).stdout

    def test_new_id_then_invisible_certification(self):
        c = self.c
        source = self.open_copy()
        c.call("ui.command", {"id": "sign.certify_invisible"})
        wait_until(lambda: c.call("ui.state")["dialog"] is not None, 30, "the dialog")
        self.label("Configure a Digital ID for Signing")
        self.assertFalse(c.find("Back", "Button"), "no list to go back to")
        # The checks answer in red on the page, which keeps what was typed.
        c.click_widget("Save", "Button")
        # The dialog fades in: its red shows once it is opaque.
        wait_until(lambda: self.red_pixels(self.label("Enter a name.")) > 0, 30, "red text")
        self.type_into("Name", "Ann Lee")
        self.type_into("Country/Region", "us")
        self.type_into("Password", NEW_PASSWORD, "PasswordInput")
        self.type_into("Confirm Password", NEW_PASSWORD + "x", "PasswordInput")
        c.click_widget("Save", "Button")
        self.label("The passwords do not match.")
        self.assertEqual(wait_for_one(c, "Name", "TextInput")["value"], "Ann Lee")
        self.type_into("Confirm Password", NEW_PASSWORD, "PasswordInput")
        theme_shots(c, SHOTS, "configure-new")
        c.click_widget("Save", "Button")
        self.label("Sign with a Digital ID")
        wait_for_one(c, "Ann Lee", "Button")
        theme_shots(c, SHOTS, "choose")

        # The new file: owner-only in an owner-only folder, a PKCS#12 file openssl reads.
        files = self.id_files()
        self.assertEqual([os.path.basename(f) for f in files], ["Ann Lee.p12"])
        p12 = files[0]
        self.assertEqual(oct(os.stat(p12).st_mode & 0o777), "0o600")
        self.assertEqual(oct(os.stat(os.path.dirname(p12)).st_mode & 0o777), "0o700")
        pem = openssl("pkcs12", "-info", "-nokeys", "-in", p12, "-passin",
                      "pass:" + NEW_PASSWORD).stdout
        x509 = openssl("x509", "-noout", "-subject", "-dates", input=pem).stdout.decode()
        self.assertIn("CN = Ann Lee", x509)
        self.assertIn("C = US", x509)
        dates = dict(line.split("=", 1) for line in x509.splitlines() if "After" in line
                     or "Before" in line)
        self.assertEqual(int(dates["notAfter"].split()[3]) - int(dates["notBefore"].split()[3]), 5)

        c.click_widget("Continue", "Button")
        self.label('Certify as "Ann Lee"')
        self.label("The signature will be invisible.")
        level = wait_for_one(c, "Permitted actions after certifying", "Button")
        self.assertEqual(level["hover"], "Form fill-in and digital signatures")
        theme_shots(c, SHOTS, "sign-invisible")

        # A wrong password is said in red and the dialog stays.
        self.type_into("Digital ID password", "wrong-password", "PasswordInput")
        c.click_widget("Sign", "Button")
        wait_until(lambda: self.red_pixels(self.label("The password is incorrect.")) > 0, 30,
                   "red text")
        self.assertIsNotNone(c.call("ui.state")["dialog"])
        theme_shots(c, SHOTS, "sign-wrong-password")

        out = self.path("doc_signed.pdf")
        sigs = self.sign_and_check(source, out, NEW_PASSWORD, by_enter=True)
        self.assertIn("ETSI.CAdES.detached", sigs)
        self.assertEqual(docmdp_levels(out), [2])

    def test_imported_id_signs_a_drawn_rectangle(self):
        c = self.c
        source = self.open_copy()
        p12 = openssl_id(self.folder, "Bea Ray", "bea-password")
        c.call("ui.command", {"id": "sign.digital"})
        page = Page(c)
        start, end = page.at(100, 500), page.at(300, 420)
        c.call("ui.drag", {"from": start, "to": end, "steps": 8})
        self.file_chosen(p12, "bea-password")
        theme_shots(c, SHOTS, "configure-file")
        c.click_widget("Continue", "Button")
        wait_for_one(c, "Bea Ray", "Button")
        c.click_widget("Continue", "Button")
        self.label('Sign as "Bea Ray"')
        self.label("Appearance")
        self.type_into("Reason", "  Approved  ")
        c.click_widget("Reason", "CheckBox")
        c.click_widget("Distinguished name", "CheckBox")
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "sign-visible")
        out = self.path("doc_signed.pdf")
        self.sign_and_check(source, out, "bea-password")
        # The page shows the lines the preview showed, in the drawn rectangle.
        # The appearance wraps its lines where the preview's box is wider: words, not lines.
        words = " ".join(subprocess.run(["pdftotext", out, "-"], capture_output=True,
                                        text=True).stdout.split())
        for line in ("Digitally signed by Bea Ray", "DN: CN=Bea Ray", "Reason: Approved"):
            self.assertIn(line, words)
        x0, y1 = page.page_point(*start)
        x1, y0 = page.page_point(*end)
        pixels = mutool_pixels(out, self.folder)
        if SHOTS:
            # The signed page as mutool draws it, beside the preview's screenshots.
            subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o",
                            os.path.join(SHOTS, "signed-page-mutool.png"), out, "1"], check=True)
        w, h, rgb = pixels
        dark = 0
        for y in range(int(792 - y1), int(792 - y0)):
            for x in range(int(x0), int(x1)):
                i = 3 * (y * w + x)
                dark += rgb[i] < 128 and rgb[i + 1] < 128 and rgb[i + 2] < 128
        self.assertGreater(dark, 50)

    def test_drawn_rectangle_on_a_turned_page_reads_upright(self):
        """A box drawn across a page shown turned a quarter (/Rotate 90) gets a face that reads
        upright there: pdftotext's words on the shown page are wider than tall and the detail
        lines are whole lines, not a word a line; pdfsig calls the signature valid."""
        c = self.c
        source = self.path("turned.pdf")
        subprocess.run(["qpdf", "--rotate=+90", DISPLAY.corpus("qpdf", "minimal-1.pdf"), source],
                       check=True)
        c.call("ui.open", {"path": source})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "sign.digital"})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        # The page is shown 792 wide and 612 high; the box is drawn 260 by 70 on it.
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        scale = (x1 - x0) / 792

        def at(x, y):
            return [round(x0 + x * scale), round(y0 + (612 - y) * scale)]
        c.call("ui.drag", {"from": at(300, 400), "to": at(560, 330), "steps": 8})
        self.new_file_id_chosen("Bea Ray", "bea-password")
        out = self.path("turned_signed.pdf")
        report = self.sign_and_check(source, out, "bea-password")
        self.assertIn("Signature Validation: Signature is Valid.", report)
        if SHOTS:
            theme_shots(c, SHOTS, "signed-turned-page")
            subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o",
                            os.path.join(SHOTS, "signed-turned-page-mutool.png"), out, "1"],
                           check=True)
        bbox = subprocess.run(["pdftotext", "-bbox", out, "-"], capture_output=True,
                              text=True, check=True).stdout
        words = [(float(a), float(b), float(x), float(y), t) for a, b, x, y, t in re.findall(
            r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)',
            bbox)]
        face = [w for w in words if 300 - 1 <= w[0] and w[2] <= 560 + 1
                and 612 - 400 - 1 <= w[1] and w[3] <= 612 - 330 + 1]
        self.assertIn("Digitally", [w[4] for w in face], bbox)
        for w in face:
            if len(w[4]) > 1:
                self.assertGreater(w[2] - w[0], w[3] - w[1], w)
        # "Digitally signed by" stands on one baseline: one line, not a word a line.
        line = {w[4]: w for w in face}
        self.assertAlmostEqual(line["Digitally"][3], line["signed"][3], delta=0.5)
        self.assertAlmostEqual(line["signed"][3], line["by"][3], delta=0.5)

    def test_sign_this_field_from_the_signatures_tab(self):
        c = self.c
        source = self.path("fields.pdf")
        two_fields(source)
        c.call("ui.open", {"path": source})
        c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: c.call("ui.state")["right_panel"] == "Signatures", 60,
                   "the Signatures panel")
        row = self.label("Unsigned signature field: Empty")
        # The row's own chevron: the one level with its title.
        middle = (row["rect"][1] + row["rect"][3]) / 2
        chevron = min(c.find("Expand"),
                      key=lambda w: abs((w["rect"][1] + w["rect"][3]) / 2 - middle))
        c.call("ui.click", {"id": chevron["id"]})
        wait_for_one(c, "Sign this field\u2026", "Button")
        c.click_widget("Sign this field\u2026", "Button")
        self.new_file_id_chosen("Cy Field", "field-password")
        out = self.path("fields_signed.pdf")
        sigs = self.sign_and_check(source, out, "field-password")
        # The signature is the named field's value; pdfsig lists the other field unsigned.
        blocks = {b.split("Signature Field Name:", 1)[1].split()[0]: b
                  for b in sigs.split("Signature #")[1:] if "Signature Field Name:" in b}
        self.assertEqual(sorted(blocks), ["Approval", "Empty"], sigs)
        self.assertIn("Cy Field", blocks["Empty"])
        self.assertNotIn("Cy Field", blocks["Approval"])

    def certify(self, name, level, p12, password, known=False):
        """The note form certified invisibly with the ID file (known: listed already) at the
        level chosen by its label (None: the dialog's own), saved as {name}_signed.pdf; that
        path."""
        c = self.c
        source = self.path(name + ".pdf")
        note_form(source)
        c.call("ui.open", {"path": source})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "sign.certify_invisible"})
        if not known:
            self.file_chosen(p12, password)
            c.click_widget("Continue", "Button")
        wait_for_one(c, "Dee Cert", "Button")
        c.click_widget("Continue", "Button")
        self.label("The signature will be invisible.")
        if level:
            choose(c, "Permitted actions after certifying", level)
            wait_until(lambda: wait_for_one(c, "Permitted actions after certifying",
                                            "Button")["hover"] == level, 30, "the level chosen")
        out = self.path(name + "_signed.pdf")
        self.assertEqual(valid_signatures(self.sign_and_check(source, out, password)), (1, 1))
        return out

    def certification_verdict(self, path):
        """The Signatures tab's verdict on the file's first signature, the certification: its
        status label and its sentences."""
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in c.call("ui.state")["documents"]), 60, "the file open")
        c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: c.call("ui.state")["right_panel"] == "Signatures", 60, "the panel")

        def shown():
            labels = [w.get("label") or "" for w in c.widgets(limit=100000)]
            said = [t for t in labels if t.startswith(("Signature is ", "Signature validity "))]
            changes = [t for t in labels if t.startswith("\u2022 The document has been")]
            return said and changes and (said[0], changes[0])
        return open_first_signature(c, shown)

    def test_no_changes_allowed_refuses_signing_and_form_filling_keeps_it(self):
        c = self.c
        p12 = openssl_id(self.folder, "Dee Cert", "dee-password")
        certified = self.certify("fixed", "No changes allowed", p12, "dee-password")
        self.assertEqual(docmdp_levels(certified), [1])

        # Refused before any area, ID or password is asked for, from the command and from the
        # invisible signing alike.
        refused = "This document's certification doesn't allow changes."
        c.call("ui.command", {"id": "sign.digital"})
        wait_until(lambda: c.call("ui.state")["notice"] == refused, 60, "the refusal")
        self.assertIsNone(c.call("ui.state")["dialog"])
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "sign-no-changes-refused")
        c.call("ui.set", {"key": "dialog", "value": "sign"})
        frames_drawn(c, 3)
        self.assertIsNone(c.call("ui.state")["dialog"])
        self.assertEqual(c.call("ui.state")["notice"], refused)

        # Another program signs a copy anyway: pdfsig finds both signatures intact, and the
        # certification is judged broken by the change, another signature. (An RSA key: pdfsig
        # reserves too little room for an ECDSA value of the longer length now and then.)
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self.path("o.key"),
                "-out", self.path("o.pem"), "-days", "30", "-subj", "/CN=Other Signer")
        openssl("pkcs12", "-export", "-inkey", self.path("o.key"), "-in", self.path("o.pem"),
                "-out", self.path("nss.p12"), "-passout", "pass:pw", "-name", "other")
        nss = "sql:" + self.path("nss")
        os.makedirs(self.path("nss"))
        subprocess.run(["certutil", "-N", "-d", nss, "--empty-password"], check=True)
        subprocess.run(["pk12util", "-i", self.path("nss.p12"), "-d", nss, "-W", "pw", "-K", ""],
                       check=True, capture_output=True)
        again = self.path("fixed_signed_again.pdf")
        subprocess.run(["pdfsig", "-nssdir", nss, "-add-signature", "-nick", "other",
                        "-new-signature-field-name", "Second", certified, again], check=True)
        report = subprocess.run(["pdfsig", "-nssdir", nss, again], capture_output=True,
                                text=True).stdout
        self.assertEqual(valid_signatures(report), (2, 2), report)
        status, change = self.certification_verdict(again)
        self.assertEqual(status, "Signature is INVALID:")
        self.assertTrue(change.startswith("\u2022 The document has been altered since this "
                                          "signature was applied in ways it does not permit ("),
                        change)
        self.assertIn("signature", change[change.index("("):])
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "sign-no-changes-signed-again")

        # Certified for form filling: a filled field is saved as an update and another
        # signature follows it; every signature stays valid.
        form = self.certify("fillable", None, p12, "dee-password", known=True)
        self.assertEqual(docmdp_levels(form), [2])
        # The title is no change form filling permits: refused as the certification says.
        self.properties_refused("The document is certified, and its certification doesn't "
                                "allow this change")
        click_on_page(c, NOTE)
        c.call("ui.type", {"text": "Filled"})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in c.call("ui.state")["documents"]
                                   if d["active"]), 60, "the save")
        self.assertEqual(valid_signatures(subprocess.run(["pdfsig", form], capture_output=True,
                                                         text=True).stdout), (1, 1))
        fields = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", form],
                                           capture_output=True, check=True, text=True).stdout)
        self.assertEqual([f["value"] for f in fields["acroform"]["fields"]
                          if f["fullname"] == "note"], ["u:Filled"])
        c.call("ui.set", {"key": "dialog", "value": "sign"})
        wait_for_one(c, "Dee Cert", "Button")
        c.click_widget("Continue", "Button")
        self.label('Sign as "Dee Cert"')
        signed = self.path("fillable_signed_twice.pdf")
        self.assertEqual(valid_signatures(self.sign_and_check(form, signed, "dee-password")),
                         (2, 2))
        status, change = self.certification_verdict(signed)
        self.assertNotIn("INVALID", status)
        self.assertTrue(change.startswith("\u2022 The document has been modified since this "
                                          "signature was applied, but the changes are permitted "
                                          "("), change)
        for category in ("form fill", "signature"):
            self.assertIn(category, change)

    def properties_refused(self, reason, shot=None):
        """Document Properties on Description shows the reason and the title as a row, not a
        field."""
        c = self.c
        c.call("ui.command", {"id": "file.properties"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Properties(Description)", 60,
                   "Document Properties")
        self.label(reason)
        self.label("Title")
        self.assertFalse(c.find("Title", "TextInput"), "the title is read-only")
        if shot:
            theme_shots(c, SHOTS, shot)
        c.call("ui.set", {"key": "dialog", "value": "none"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 60, "the dialog closed")

    def test_no_changes_allowed_refuses_properties_console_and_fixes(self):
        c = self.c
        p12 = openssl_id(self.folder, "Dee Cert", "dee-password")
        certified = self.certify("locked", "No changes allowed", p12, "dee-password")
        self.assertEqual(docmdp_levels(certified), [1])
        refused = "This document's certification doesn't allow changes."

        # Document Properties keeps its entries read-only and says why.
        self.properties_refused(refused, "certified-properties-refused")

        # A console write to this.info fails with the same words.
        c.call("ui.command", {"id": "tools.js_console"})
        self.type_into("Console input", 'this.info.Title = "Changed";')
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        self.label("Error: " + refused)
        theme_shots(c, SHOTS, "certified-console-refused")
        c.call("ui.set", {"key": "dialog", "value": "none"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 60, "the console closed")

        # The accessibility checker's fixes are disabled with the reason.
        c.call("ui.command", {"id": "a11y.check"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "AccessibilityOptions", 60,
                   "the checker's options")
        c.click_widget("Start Checking", "Button")
        row = wait_for_one(c, "Primary language - Failed", "Button", seconds=120)
        x0, y0, x1, y1 = row["rect"]
        c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": "secondary"})
        self.assertFalse(wait_for_one(c, "Fix", "MenuItem")["enabled"])
        self.label(refused)
        theme_shots(c, SHOTS, "certified-fix-refused")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not c.find("Fix", "MenuItem"), 60, "the menu closed")

        # Nothing was changed; a copy saved as is still holds a valid certification, for
        # pdfsig and for the program's own validation.
        self.assertFalse(any(d["dirty"] for d in c.call("ui.state")["documents"]))
        copy = saved_as(self, "locked_copy.pdf")
        self.assertEqual(valid_signatures(subprocess.run(["pdfsig", copy], capture_output=True,
                                                         text=True).stdout), (1, 1))
        info = subprocess.run(["pdfinfo", copy], capture_output=True, text=True).stdout
        self.assertNotIn("Changed", info)
        c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: c.call("ui.state")["right_panel"] == "Signatures", 60, "the panel")

        def status():
            labels = [w.get("label") or "" for w in c.widgets(limit=100000)]
            said = [t for t in labels if t.startswith(("Signature is ", "Signature validity "))]
            kept = [t for t in labels if t.startswith("\u2022 This document has not been")]
            return said and kept and said[0]
        self.assertNotIn("INVALID", open_first_signature(c, status))

    def test_window_answers_while_a_slow_id_opens(self):
        c = self.c
        # Three derivations (the key's, the certificates' and the MAC's) of 3,333,333 rounds:
        # all but one of the 10,000,000 rounds an ID file may ask for. Made before the program
        # asks for it, as openssl takes its own seconds for them.
        p12 = openssl_id(self.folder, "Slow Sam", "slow-password", iterations=3_333_333)
        c.call("ui.set", {"key": "dialog", "value": "sign"})
        self.file_chosen(p12, "slow-password")
        c.click_widget("Continue", "Button")
        self.label("Opening the digital ID…")
        # Asked at once, before the pictures below, which take long enough on a loaded machine for
        # the derivations to end.
        asked = time.monotonic()
        continue_button = wait_for_one(c, "Continue", "Button")
        answered = time.monotonic() - asked
        # The answer came while the worker was still deriving keys: a window blocked by the
        # derivation would answer only after it, with the label gone. (The frames drawn meanwhile
        # are timed in bench/sign-dialog.sh.)
        print(f"ui.state answered in {answered * 1000:.1f} ms while the ID opened", file=sys.stderr)
        self.assertTrue(c.find("Opening the digital ID…", "Label"))
        self.assertFalse(continue_button["enabled"])
        theme_shots(c, SHOTS, "opening", frames=1)
        wait_for_one(c, "Slow Sam", "Button", seconds=300)
        self.assertFalse(c.find("Opening the digital ID…", "Label"))


if __name__ == "__main__":
    unittest.main()
