"""Verdicts on updates other tools write, and edits a certification or the security settings
forbid, in the real program under a private Xvfb.

A test CA, its signer and a time-stamp authority are made by openssl; the signed files are written
by the signature tests' update writer (sign/tests/update_writer.py): a long-term signature (a
signature, then a security store with the CA's certificate, a VRI entry and declared extensions,
then a document time-stamp), and a certification at level 2 followed by an added text field;
the signature tests' shape writer (sign/tests/real_shapes.py) adds a second signature whose update
writes the page again in another spelling, and an appearance override of a stream the catalog also
reaches. pdfsig must call the signatures valid. The Signatures tab shows the long-term and the
rewritten signatures "valid" with their changes permitted, and the added field and the override
altered in ways the signature does not permit; screenshots in both themes go to FOLVEX_SHOTS. On the certified file the comment and
editing commands are disabled with the certification as the reason, and on a file whose
permissions (qpdf --encrypt) forbid new signature fields "Digitally sign" is refused as it
starts."""
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, TrustingSessionCase, frames_drawn,  # noqa: E402
                            make_ca_and_signer, open_first_signature, theme_shots,
                            wait_until, write_objects)

DISPLAY = ProgramDisplay(tools=("openssl", "pdfsig", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
LIMIT = 120  # seconds any one outside program may take
WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "sign",
                      "tests", "update_writer.py")
SHAPES = os.path.join(os.path.dirname(WRITER), "real_shapes.py")
RANGE = "/ByteRange [0 0000000000 0000000000 0000000000]"
CONTENTS = "/Contents <" + "0" * 16384 + ">"
CONTENT = b"BT /F1 24 Tf 72 700 Td (Agreement) Tj ET"


def run(args, cwd=None):
    done = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {done.stdout}{done.stderr}")
    return done.stdout


def update(source, target, spec, folder):
    path = os.path.join(folder, "spec.json")
    with open(path, "w") as f:
        json.dump(spec, f)
    run(["/usr/bin/python3", WRITER, source, target, path])


def listed(num):
    """Patches naming the new widget in the form's /Fields (catalog 1) and the page's /Annots."""
    return [[1, [["/Fields [", f"/Fields [{num} 0 R "]]], [3, [["/Annots [", f"/Annots [{num} 0 R "]]]]


class SignVerdicts(TrustingSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-sign-verdicts-"

    def make_files(self, d):
        p = lambda name: os.path.join(d, name)  # noqa: E731
        make_ca_and_signer(d, "Verdict Test CA", "/CN=Vera Signer/O=Folvex Tests", 21, "good")
        with open(p("tsa_ext.cnf"), "w") as f:
            f.write("[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,"
                    "digitalSignature\nextendedKeyUsage=critical,timeStamping\n")
        run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", p("tsa.key"),
             "-out", p("tsa.csr"), "-subj", "/CN=Verdict TSA/O=Folvex Tests"])
        run(["openssl", "x509", "-req", "-in", p("tsa.csr"), "-CA", p("ca.pem"), "-CAkey",
             p("ca.key"), "-set_serial", "22", "-days", "30", "-out", p("tsa.pem"), "-extfile",
             p("tsa_ext.cnf"), "-extensions", "v3"])
        with open(p("tsa.serial"), "w") as f:
            f.write("01\n")
        with open(p("tsa.cnf"), "w") as f:
            f.write(f"[tsa]\nserial = {p('tsa.serial')}\ncrypto_device = builtin\n"
                    "signer_digest = sha256\ndefault_policy = 1.2.3.4.1\n"
                    "digests = sha256, sha384, sha512\naccuracy = secs:1\nordering = no\n"
                    "tsa_name = no\ness_cert_id_chain = no\ness_cert_id_alg = sha256\n")
        with open(p("ca.pem")) as f:
            self.ca_pem = f.read()
        ca_der = subprocess.run(["openssl", "x509", "-in", p("ca.pem"), "-outform", "DER"],
                                capture_output=True, check=True, timeout=LIMIT).stdout
        write_objects(p("base.pdf"), [
            b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
            b"/Annots [] >>",
            b"<< /Length %d >>\nstream\n%s\nendstream" % (len(CONTENT), CONTENT),
        ])
        run(["qpdf", "--check", p("base.pdf")])
        cms = {"kind": "cms", "cert": p("good.pem"), "key": p("good.key"), "chain": p("ca.pem")}
        widget = ("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget /Rect [72 600 272 650] "
                  "/P 3 0 R /F 4 /V 6 0 R >>")
        self.files = {}

        # Long-term: a signature, the security store and extensions, a document time-stamp.
        update(p("base.pdf"), p("lt1.pdf"), {
            "objects": [[5, widget], [6, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter "
                                         f"/adbe.pkcs7.detached {RANGE} {CONTENTS} >>"]],
            "patch": listed(5), "signature": dict(cms, object=6)}, d)
        update(p("lt1.pdf"), p("lt2.pdf"), {
            "objects": [[7, "<< /Certs 9 0 R /VRI 8 0 R >>"],
                        [8, "<< /ABCDEF0123456789ABCDEF0123456789ABCDEF01 << /Cert 9 0 R >> >>"],
                        [9, "[10 0 R]"],
                        [10, {"dict": "<<>>", "data": ca_der.decode("latin-1")}]],
            "patch": [[1, [["<<", "<< /DSS 7 0 R /Extensions << /ESIC << /BaseVersion /1.7 "
                                  "/ExtensionLevel 1 >> >>"]]]]}, d)
        update(p("lt2.pdf"), p("long-term.pdf"), {
            "objects": [[11, "<< /FT /Sig /T (Timestamp) /Type /Annot /Subtype /Widget "
                             "/Rect [0 0 0 0] /P 3 0 R /F 132 /V 12 0 R >>"],
                        [12, "<< /Type /DocTimeStamp /Filter /Adobe.PPKLite /SubFilter "
                             f"/ETSI.RFC3161 {RANGE} {CONTENTS} >>"]],
            "patch": listed(11),
            "signature": {"object": 12, "kind": "timestamp", "config": p("tsa.cnf"),
                          "cert": p("tsa.pem"), "key": p("tsa.key")}}, d)
        self.files["long-term"] = p("long-term.pdf")

        # A certification for form filling, then a text field added.
        reference = ("/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams "
                     "<< /Type /TransformParams /P 2 /V /1.2 >> >>]")
        update(p("base.pdf"), p("cert1.pdf"), {
            "objects": [[5, widget], [6, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter "
                                         f"/adbe.pkcs7.detached {reference} {RANGE} "
                                         f"{CONTENTS} >>"]],
            "patch": [[1, [["<<", "<< /Perms << /DocMDP 6 0 R >>"],
                           ["/Fields [", "/Fields [5 0 R "]]],
                      [3, [["/Annots [", "/Annots [5 0 R "]]]],
            "signature": dict(cms, object=6)}, d)
        self.files["certified"] = p("cert1.pdf")
        update(p("cert1.pdf"), p("field-added.pdf"), {
            "objects": [[7, "<< /FT /Tx /T (Added) /Type /Annot /Subtype /Widget "
                            "/Rect [72 400 272 420] /P 3 0 R /F 4 >>"]],
            "patch": listed(7)}, d)
        self.files["field-added"] = p("field-added.pdf")

        # A second signature whose update writes the catalog, page tree and page again in
        # another spelling, and an override of the appearance stream of a dictionary the catalog
        # also holds, written by the signature tests' shape writer.
        run(["/usr/bin/python3", SHAPES, d, p("good.pem"), p("good.key"), p("ca.pem"),
             "equal-rewritten", "override-shared-faces-stream"])
        self.files["rewritten"] = p("equal-rewritten.pdf")
        self.files["override"] = p("override-shared-faces-stream.pdf")
        for key in ("rewritten", "override"):
            run(["qpdf", "--check", self.files[key]])
            report = run(["pdfsig", "-nocert", self.files[key]])
            self.assertEqual(report.count("Signature is Valid."), 2, report)

        # Permissions that allow neither changing the document nor adding comments.
        run(["qpdf", "--encrypt", "", "master", "256", "--modify=none", "--annotate=n", "--",
             p("base.pdf"), p("locked.pdf")])
        self.files["locked"] = p("locked.pdf")

        # pdfsig's word on the long-term signature (its trust store is empty: no chain).
        report = run(["pdfsig", "-nocert", p("long-term.pdf")])
        approval = report[report.index("Signature Field Name: Approval"):]
        approval = approval[:approval.find("Signature #") if "Signature #" in approval else None]
        self.assertIn("Signature is Valid.", approval, report)

    def labels(self):
        return [w.get("label") or "" for w in self.c.widgets(limit=100000)]

    def open(self, key):
        path = os.path.join(self.folder, key + ".pdf")
        shutil.copyfile(self.files[key], path)
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.c.call("ui.state")["documents"]), 60, f"{key} opened")
        return path

    def verdict_shown(self, key, verdict, sentence, shot):
        self.open(key)
        self.c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: self.c.call("ui.state")["right_panel"] == "Signatures", 60,
                   "the Signatures panel")

        # The signature's row is the first (the time-stamp's follows it); the panel may keep it
        # open from the previous document.
        def shown():
            labels = self.labels()
            return verdict in labels and "\u2022 " + sentence in labels
        open_first_signature(self.c, shown, f"{verdict!r} and {sentence!r} shown")
        frames_drawn(self.c, 3)
        theme_shots(self.c, SHOTS, shot)

    def test_verdicts_of_long_term_and_added_field(self):
        self.verdict_shown(
            "long-term", "Signature is valid:",
            "The document has been modified since this signature was applied, but the changes "
            "are permitted (signature, document security store).", "sign-verdict-long-term")
        self.verdict_shown(
            "field-added", "Signature is INVALID:",
            "The document has been altered since this signature was applied in ways it does not "
            "permit (other changes).", "sign-verdict-field-added")

    def test_verdicts_of_rewritten_page_and_override(self):
        self.verdict_shown(
            "rewritten", "Signature is valid:",
            "The document has been modified since this signature was applied, but the changes "
            "are permitted (signature).", "sign-verdict-rewritten")
        self.verdict_shown(
            "override", "Signature is INVALID:",
            "The document has been altered since this signature was applied in ways it does not "
            "permit (other changes: object 23 is also reached from /Root /FooBar /N).",
            "sign-verdict-override")

    def test_certification_and_permissions_refuse_edits_first(self):
        self.open("certified")
        reason = "The document is certified, and its certification doesn't allow comments"
        change = "The document is certified, and its certification doesn't allow this change"

        def commands():
            return {e["id"]: e for e in self.c.call("ui.commands")["commands"]}
        wait_until(lambda: not commands()["comment.note"]["enabled"], 60, "comments disabled")
        listing = commands()
        self.assertEqual(listing["comment.note"]["reason"], reason)
        self.assertEqual(listing["comment.highlight"]["reason"], reason)
        disabled_changes = [i for i, e in listing.items() if e.get("reason") == change]
        self.assertTrue(disabled_changes, "no editing command names the certification")
        # Filling in fields and signing stay allowed at level 2.
        self.assertTrue(listing["sign.digital"]["enabled"])
        with self.assertRaises(Exception) as refused:
            self.c.call("ui.command", {"id": "comment.note"})
        self.assertIn("disabled", str(refused.exception))
        # The page's comment tool says why, as other refused edits do.
        self.c.click_widget("Add a sticky note", "Button")
        wait_until(lambda: self.c.call("ui.state")["notice"] == reason, 60, "the reason shown")
        frames_drawn(self.c, 3)
        theme_shots(self.c, SHOTS, "sign-certified-comment-refused")

        self.open("locked")
        self.c.call("ui.command", {"id": "sign.digital"})
        wanted = ("The document's security settings don't allow adding new signature fields; "
                  "open it with the permissions password, or sign an existing signature field.")
        wait_until(lambda: self.c.call("ui.state")["notice"] == wanted, 60, "the refusal")
        state = self.c.call("ui.state")
        self.assertIsNone(state["dialog"])
        # The permissions password that would allow it is asked for.
        self.assertIsNotNone(state["permissions_prompt"])
        frames_drawn(self.c, 3)
        theme_shots(self.c, SHOTS, "sign-refused-at-start")


if __name__ == "__main__":
    unittest.main()
