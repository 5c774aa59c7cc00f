"""The Signatures tab's details and actions, the certificate viewer with the trusted list, and the
Encrypt dialog, in the real program under a private Xvfb, with scripted file dialogs.

A test CA and its signer are made by openssl; the file has two signature fields made here, an
empty one on page 1 and "Approval" on page 2, which `pdfsig -sign` signs; an incremental update
appended afterwards leaves the signature covering less than the whole file. Outside tools judge
what the program writes: `cmp` the signed version against the file's first bytes, `openssl x509
-fingerprint` the exported certificate, `qpdf --show-encryption` the protected copies.
Screenshots in both themes go to FOLVEX_SHOTS."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, make_ca_and_signer, saved_as, stored_settings,
                            theme_shots, wait_for_one, wait_until, write_objects)

DISPLAY = ProgramDisplay(tools=("openssl", "pdfsig", "certutil", "pk12util", "qpdf"),
                         corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
LIMIT = 120  # seconds any one outside program may take
SHA256_ROW = re.compile(r"^([0-9A-F]{2} ){31}[0-9A-F]{2}$")


def run(args, cwd=None):
    done = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {done.stdout}{done.stderr}")
    return done.stdout


def two_fields(path):
    """Two pages; an empty signature field "Empty" on page 1 and "Approval" on page 2."""
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 7 0 R "
            b"/Annots [%d 0 R] >>")
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] /SigFlags 3 >> >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        page % 5, page % 6,
        b"<< /FT /Sig /T (Empty) /Type /Annot /Subtype /Widget /Rect [20 20 120 60] /F 4 "
        b"/P 3 0 R >>",
        b"<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [20 20 120 60] /F 4 "
        b"/P 4 0 R >>",
        b"<< /Length 0 >>\nstream\n\nendstream"])


def append_update(path):
    """Appends an incremental update that gives the file an Info dictionary."""
    with open(path, "rb") as f:
        data = f.read()
    start = int(re.findall(rb"startxref\s+(\d+)", data)[-1])
    size = max(int(s) for s in re.findall(rb"/Size\s+(\d+)", data))
    root = re.findall(rb"/Root\s+(\d+ \d+ R)", data)[-1]
    if not data.endswith(b"\n"):
        data += b"\n"
    at = len(data)
    data += b"%d 0 obj\n<< /Producer (later update) >>\nendobj\n" % size
    xref = len(data)
    data += b"xref\n%d 1\n%010d 00000 n \n" % (size, at)
    data += b"trailer\n<< /Size %d /Root %s /Info %d 0 R /Prev %d >>\nstartxref\n%d\n%%%%EOF\n" % (
        size + 1, root, size, start, xref)
    with open(path, "wb") as f:
        f.write(data)


def signed_length(path):
    """Where the last signature's byte range ends."""
    with open(path, "rb") as f:
        ranges = re.findall(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", f.read())
    _, _, offset, length = (int(v) for v in ranges[-1])
    return offset + length


def signature_der(path):
    """The CMS bytes of the last signature: the hexadecimal string in its byte range's gap, cut
    to the length its header gives when it gives one."""
    with open(path, "rb") as f:
        data = f.read()
    ranges = re.findall(rb"/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]", data)
    _, gap_start, gap_end, _ = (int(v) for v in ranges[-1])
    der = bytes.fromhex(data[gap_start:gap_end].strip(b"<>").decode())
    if der[1] == 0x80:
        return der  # indefinite length: the reader stops at its end-of-contents marks
    if der[1] & 0x80:
        n = der[1] & 0x7F
        return der[:2 + n + int.from_bytes(der[2:2 + n], "big")]
    return der[:2 + der[1]]


class SignPanel(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-sign-panel-"

    def make_signed(self, d):
        p = lambda name: os.path.join(d, name)  # noqa: E731
        make_ca_and_signer(d, "Panel Test CA", "/CN=Wendy Signer/O=Folvex Tests", 23, "s")
        run(["openssl", "pkcs12", "-export", "-inkey", p("s.key"), "-in", p("s.pem"),
             "-certfile", p("ca.pem"), "-out", p("s.p12"), "-passout", "pass:pw", "-name", "s"])
        os.makedirs(p("nss"))
        nss = "sql:" + p("nss")
        run(["certutil", "-N", "-d", nss, "--empty-password"])
        run(["pk12util", "-i", p("s.p12"), "-d", nss, "-W", "pw", "-K", ""])
        two_fields(p("fields.pdf"))
        out = os.path.join(self.folder, "signed.pdf")
        run(["pdfsig", "-nssdir", nss, "-sign", "Approval", "-nick", "s", p("fields.pdf"), out])
        append_update(out)
        self.assertIn("Signature is Valid.", run(["pdfsig", "-nocert", out]))
        return out

    def open(self, path):
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in c.call("ui.state")["documents"]), 60, f"{path} opened")

    def active(self):
        return next(d for d in self.c.call("ui.state")["documents"] if d["active"])

    def labels(self):
        return [w.get("label") or "" for w in self.c.widgets(limit=100000)]

    def shown(self, text):
        wait_until(lambda: text in self.labels(), 60, f"{text!r} shown")

    def click(self, label, role="Button"):
        self.c.click_widget(label, role)
        frames_drawn(self.c)

    def save_as(self, name):
        return saved_as(self, name)

    def top_of_embedded_chain(self, signed):
        """The SHA-256 fingerprint of the last certificate the signature carries, as pdfsig
        dumps it and openssl lists it."""
        dump = tempfile.mkdtemp(dir=self.folder)
        with open(os.path.join(dump, "sig.der"), "wb") as f:
            f.write(signature_der(signed))
        listed = run(["openssl", "pkcs7", "-inform", "DER", "-in", os.path.join(dump, "sig.der"),
                      "-print_certs"])
        pems = re.findall(r"-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----", listed,
                          re.S)
        with open(os.path.join(dump, "top.pem"), "w") as f:
            f.write(pems[-1] + "\n")
        out = run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in",
                   os.path.join(dump, "top.pem")])
        return out.strip().split("=", 1)[1]

    def viewer_sha256(self):
        rows = [label for label in self.labels() if SHA256_ROW.match(label)]
        self.assertEqual(len(rows), 1, rows)
        return rows[0].replace(" ", ":")

    def test_signatures_tab_details_actions_and_trusted_list(self):
        self.pki = tempfile.mkdtemp(dir=self.folder)
        signed = self.make_signed(self.pki)
        self.open(signed)
        self.c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: self.c.call("ui.state")["right_panel"] == "Signatures", 60,
                   "the Signatures panel")
        title = "Rev. 2: Signed by Wendy Signer"
        empty = "Unsigned signature field: Empty"
        wait_until(lambda: title in self.labels() and empty in self.labels(), 60, "both rows")
        rows = {w["label"]: w["rect"][1] for w in self.c.widgets(limit=100000)
                if w.get("label") in (title, empty)}
        self.assertLess(rows[title], rows[empty], "the signed field comes first")

        # The first chevron is the signed row's.
        chevrons = sorted(self.c.find("Expand"), key=lambda w: w["rect"][1])
        self.c.call("ui.click", {"id": chevrons[0]["id"]})
        self.shown("Signature validity is UNKNOWN:")
        self.shown("Signer: CN=Wendy Signer, O=Folvex Tests")
        self.shown("Issued by: CN=Panel Test CA")
        theme_shots(self.c, SHOTS, "sign-panel-details")

        # The field's link moves the view to its page.
        self.assertEqual(self.c.call("ui.state")["active"]["page"], 1)
        self.click("Field: Approval on page 2")
        wait_until(lambda: self.c.call("ui.state")["active"]["page"] == 2, 60, "page 2")

        # "Add to trusted certificates" trusts nothing by itself: the viewer opens on the Trust
        # tab of the chain's top (pdfsig's signature carries the signer alone), with its subject,
        # issuer and digest before the button.
        self.click("Add to trusted certificates")
        wait_until(lambda: self.c.call("ui.state")["dialog"] == "CertificateViewer", 60,
                   "the viewer")
        self.shown("This certificate is not trusted. Signatures made with it show an unknown "
                   "identity.")
        self.assertIn("CN=Wendy Signer, O=Folvex Tests", self.labels())
        self.assertIn("CN=Panel Test CA", self.labels())
        self.assertEqual(self.viewer_sha256(), self.top_of_embedded_chain(signed))
        theme_shots(self.c, SHOTS, "sign-viewer-trust")
        self.click("Add to Trusted Certificates")
        self.shown("This certificate is in your list of trusted certificates.")
        self.shown("Remove from Trusted Certificates")
        self.click("Details")
        self.shown("SHA-256 digest")
        theme_shots(self.c, SHOTS, "sign-viewer-details")
        self.click("OK")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 60, "the viewer closed")
        self.shown("Signature is valid:")

        # "Export certificate…" writes "{CN}.cer" holding PEM whose digest the viewer shows.
        out_dir = os.path.join(self.folder, "exported")
        os.makedirs(out_dir)
        answer_next_dialog(self.script, [out_dir])
        self.click("Export certificate\u2026")
        cer = os.path.join(out_dir, "Wendy Signer.cer")
        wait_until(lambda: os.path.exists(cer), 60, "the exported certificate")
        with open(cer) as f:
            self.assertTrue(f.read().startswith("-----BEGIN CERTIFICATE-----"))
        exported = run(["openssl", "x509", "-noout", "-fingerprint", "-sha256", "-in", cer])
        self.click("Show certificate\u2026")
        wait_until(lambda: self.c.call("ui.state")["dialog"] == "CertificateViewer", 60,
                   "the viewer")
        self.click("Details")
        self.assertEqual(self.viewer_sha256(), exported.strip().split("=", 1)[1])
        self.click("OK")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 60, "the viewer closed")

        # "View signed version" opens exactly the bytes the signature covers.
        length = signed_length(signed)
        self.assertLess(length, os.path.getsize(signed))
        self.click("View signed version")
        wait_until(lambda: self.active()["name"] == "signed (signed version).pdf", 60,
                   "the signed version")
        version = self.save_as("version.pdf")
        with open(signed, "rb") as f:
            first = f.read(length)
        with open(version, "rb") as f:
            self.assertEqual(f.read(), first)

        # The trusted list: its viewer offers removal, which survives a restart.
        theme_shots(self.c, SHOTS, "sign-panel")
        self.click("Trusted certificates\u2026")
        wait_until(lambda: self.c.call("ui.state")["dialog"] == "CertificateViewer", 60,
                   "the trusted list")
        self.click("Trust")
        self.click("Remove from Trusted Certificates")
        self.shown("No certificates are trusted yet.")
        theme_shots(self.c, SHOTS, "sign-trusted-empty")
        self.click("OK")
        self.stop()
        self.assertEqual(stored_settings(self.home).get("trusted"), [])
        self.start()
        self.open(signed)
        self.c.call("ui.command", {"id": "sign.validate"})
        self.click("Trusted certificates\u2026")
        self.shown("No certificates are trusted yet.")

    def type_into(self, label, text):
        c = self.c
        field = wait_for_one(c, label, "PasswordInput")
        c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: wait_for_one(c, label, "PasswordInput").get("focused"), 60,
                   f"{label} focused")
        c.call("ui.type", {"text": text})
        frames_drawn(c)

    def protect(self, password, editing=False, choices=()):
        c = self.c
        c.call("ui.command", {"id": "protect.password"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Protect", 60, "the Encrypt dialog")
        if editing:
            self.click("Editing", "CheckBox")
        for label in ("Type Password", "Re-type Password"):
            self.type_into(label, password)
        if choices:
            self.click("Advanced Options \u2304")
            for row, entry in choices:
                self.click(row)
                self.click(entry, "MenuItem")
        frames_drawn(c)

    def menu_items(self):
        return [w for w in self.c.widgets(limit=100000) if w["role"] == "MenuItem"]

    def permission_lines(self, path):
        """qpdf --show-encryption of the file: its revision line and its permission lines."""
        shown = run(["qpdf", "--show-encryption", path]).splitlines()
        return [line for line in shown if line.startswith("R = ")
                or line.endswith((": allowed", ": not allowed"))]

    def test_encrypt_dialog_writes_what_each_level_can_and_shows(self):
        """Rows of the permissions table through the real dialog: what the rows show after the
        choices is what qpdf reads from the saved file. At 40-bit RC4 "Low Resolution" is not
        offered, the Changes choices revision 2 can't tell apart are greyed, and the
        screen-reader box follows the copying box, greyed; at the other levels it follows copying
        while copying is allowed."""
        c = self.c
        source = self.path("plain.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), source)
        readers = "Enable text access for screen reader devices for the visually impaired"
        copying = "Enable copying of text, images, and other content"

        def row_shows(row):
            return wait_for_one(c, row, "Button")["hover"]

        def box(label):
            found = wait_for_one(c, label, "CheckBox")
            return found["toggled"] == "true", found["enabled"]

        # Low resolution chosen at 256-bit AES, then 40-bit RC4: the choice falls back to None,
        # as the list no longer offers it; copying off takes screen readers off.
        self.open(source)
        self.protect("rc4-forty", editing=True, choices=(
            ("Printing allowed", "Low Resolution (150 dpi)"),
            ("Compatibility", "PDF 1.2 and later (40-bit RC4)")))
        self.assertEqual(row_shows("Printing allowed"), "None")
        self.click("Printing allowed")
        self.assertEqual([w["label"] for w in self.menu_items()], ["None", "High Resolution"])
        self.click("None", "MenuItem")
        self.assertEqual(box(readers), (False, False))
        theme_shots(c, SHOTS, "protect-rc4-40")
        self.click("Apply")
        first = self.save_as("rc4-40-none.pdf")
        self.assertEqual(self.permission_lines(first), [
            "R = 2", "extract for accessibility: not allowed",
            "extract for any purpose: not allowed", "print low resolution: not allowed",
            "print high resolution: not allowed", "modify document assembly: not allowed",
            "modify forms: not allowed", "modify annotations: not allowed",
            "modify other: not allowed", "modify anything: not allowed"])

        # At 40-bit RC4 only "None" and commenting with filling are offered among the changes;
        # copying brings screen readers with it.
        self.open(source)
        self.protect("rc4-forty", editing=True, choices=(
            ("Compatibility", "PDF 1.2 and later (40-bit RC4)"),
            ("Printing allowed", "High Resolution")))
        self.click("Changes allowed")
        entries = {w["label"]: w["enabled"] for w in self.menu_items()}
        self.assertEqual(entries, {
            "None": True, "Inserting, deleting, and rotating pages": False,
            "Filling in form fields and signing existing signature fields": False,
            "Commenting, filling in form fields, and signing existing signature fields": True,
            "Any except extracting pages": False})
        theme_shots(c, SHOTS, "protect-rc4-40-changes")
        self.click("Commenting, filling in form fields, and signing existing signature fields",
                   "MenuItem")
        self.click(copying, "CheckBox")
        self.assertEqual(box(readers), (True, False))
        self.click("Apply")
        second = self.save_as("rc4-40-comments.pdf")
        self.assertEqual(self.permission_lines(second), [
            "R = 2", "extract for accessibility: allowed", "extract for any purpose: allowed",
            "print low resolution: allowed", "print high resolution: allowed",
            "modify document assembly: not allowed", "modify forms: allowed",
            "modify annotations: allowed", "modify other: not allowed",
            "modify anything: not allowed"])

        # At 128-bit RC4 low resolution is kept and the screen-reader box is free until copying
        # is ticked, which ticks and greys it.
        self.open(source)
        self.protect("rc4-128", editing=True, choices=(
            ("Compatibility", "PDF 1.4 and later (128-bit RC4)"),
            ("Printing allowed", "Low Resolution (150 dpi)"),
            ("Changes allowed", "Inserting, deleting, and rotating pages")))
        self.click(readers, "CheckBox")
        self.assertEqual(box(readers), (False, True))
        self.click(copying, "CheckBox")
        self.assertEqual(box(readers), (True, False))
        self.click("Apply")
        third = self.save_as("rc4-128.pdf")
        self.assertEqual(self.permission_lines(third), [
            "R = 3", "extract for accessibility: allowed", "extract for any purpose: allowed",
            "print low resolution: allowed", "print high resolution: not allowed",
            "modify document assembly: allowed", "modify forms: not allowed",
            "modify annotations: not allowed", "modify other: not allowed",
            "modify anything: not allowed"])

    def test_encrypt_dialog_viewing_editing_and_refusal(self):
        source = self.path("plain.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), source)
        self.open(source)
        # Untouched, the dialog complains of nothing and Apply is off; typing only the second
        # field brings the first problem.
        self.c.call("ui.command", {"id": "protect.password"})
        apply = wait_for_one(self.c, "Apply", "Button")
        self.assertFalse(apply["enabled"])
        self.assertNotIn("Type a password.", self.labels())
        self.type_into("Re-type Password", "abc")
        self.shown("Type a password.")
        self.type_into("Type Password", "abd")
        self.shown("The passwords don't match.")
        self.assertFalse(wait_for_one(self.c, "Apply", "Button")["enabled"])
        self.click("Cancel")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 60, "the dialog closed")
        self.protect("open sesame")
        self.shown("Strength: Medium")
        theme_shots(self.c, SHOTS, "protect-viewing")
        self.click("Apply")
        wait_until(lambda: self.c.call("ui.state")["notice"] ==
                   "Password protection will be applied when you save", 60, "the notice")
        viewing = self.save_as("viewing.pdf")
        self.assertEqual(subprocess.run(["qpdf", "--requires-password", viewing],
                                        timeout=LIMIT).returncode, 0)
        shown = run(["qpdf", "--show-encryption", "--password=open sesame", viewing])
        self.assertIn("R = 6", shown)
        self.assertIn("AESv3", shown)

        self.open(source)
        self.protect("Change-me-2024", editing=True, choices=(
            ("Compatibility", "PDF 1.6 and later (128-bit AES)"),
            ("Printing allowed", "Low Resolution (150 dpi)"),
            ("Changes allowed", "Any except extracting pages")))
        self.shown("Strength: Strong")
        theme_shots(self.c, SHOTS, "protect-editing")
        self.click("Apply")
        editing = self.save_as("editing.pdf")
        self.assertEqual(subprocess.run(["qpdf", "--requires-password", editing],
                                        timeout=LIMIT).returncode, 3, "opens without a password")
        shown = run(["qpdf", "--show-encryption", editing])
        for line in ("R = 4", "AESv2", "print low resolution: allowed",
                     "print high resolution: not allowed", "modify document assembly: not allowed",
                     "modify forms: allowed", "modify annotations: allowed",
                     "modify other: allowed", "extract for accessibility: allowed",
                     "extract for any purpose: not allowed"):
            self.assertIn(line, shown)

        # Opened with its user password only (empty here), the copy may not be protected anew.
        # Its command is disabled, so the copy becomes the active tab under a dialog opened for
        # the plain file, and the engine's refusal is what Apply reports.
        copy = self.path("copy.pdf")
        shutil.copyfile(editing, copy)
        self.open(source)
        self.protect("another one")
        self.open(copy)
        self.click("Apply")
        wait_until(lambda: (self.c.call("ui.state")["notice"] or "").startswith(
            "Protect with password failed: "), 60, "the refusal")
        self.assertTrue(self.c.call("ui.state")["notice"].endswith(
            "; open it with the owner password to make this change"))


if __name__ == "__main__":
    unittest.main()
