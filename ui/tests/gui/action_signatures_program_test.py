"""The Action Wizard over signed and restricted files in the real program under a private Xvfb,
file dialogs scripted. A test CA and its signer are made by openssl; the signature tests' update
writer (sign/tests/update_writer.py) signs one copy of a page with an approval signature, signs a
form with a filled field and a comment, and certifies another page for form filling; qpdf
restricts a third so that it may not be changed. An action "Watermark, title and header" made in
the wizard runs over these and a plain copy: the report names each step left out with its reason,
writes nothing for the restricted file nor for the certified one, whose certification refuses
every step, and counts every file it wrote; the output of the signed page keeps its bytes and
adds the title alone, and both pdfsig and the program's Signatures tab call its signature valid. The built-in "Prepare for Distribution", whose steps the signatures
all refuse or find nothing to do for, writes nothing for the signed page and the signed form and
counts only the unsigned form it flattened. Screenshots of the reports and of the verdicts in
both themes go to FOLVEX_SHOTS."""
import json
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, TrustingSessionCase, answer_next_dialog,  # noqa: E402
                            choose, frames_drawn, make_ca_and_signer, open_first_signature,
                            retype, theme_shots, wait_for_one, wait_until, write_objects)
import sign_verdicts_program_test as verdicts  # noqa: E402  (its file writers, not its tests)

DISPLAY = ProgramDisplay(tools=("openssl", "pdfsig", "pdfinfo", "pdftotext", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
ACTION = "Watermark, title and header"
STEPS = (("Add watermark", "DRAFT"), ("Set document title", "Quarterly"), ("Add header", "Head"))
CONTENT = b"BT /F1 24 Tf 72 700 Td (Agreement) Tj ET"
INVALIDATES = "it would invalidate the document's signatures"
RESTRICTED = ("the document's security settings don't allow changes to the document; open it "
              "with the owner password to make this change")
CERTIFIED = "The document is certified, and its certification doesn't allow this change"


run = verdicts.run


def one_page(fields=b"", annots=b""):
    """The objects of a one-page file with the text CONTENT, its form's fields and its page's
    annotations as given (objects 6 on are the caller's)."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] >> >>" % fields,
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> /Annots [%s] >>" % annots,
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(CONTENT), CONTENT),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]


def packed_text(path):
    return "".join(run(["pdftotext", path, "-"]).split())


class ActionSignatures(TrustingSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-action-signatures-"

    def make_files(self, d):
        p = lambda name: os.path.join(d, name)  # noqa: E731
        make_ca_and_signer(d, "Action Test CA", "/CN=Ada Signer/O=Folvex Tests", 31, "signer")
        with open(p("ca.pem")) as f:
            self.ca_pem = f.read()
        write_objects(p("plain.pdf"), one_page())
        run(["qpdf", "--check", p("plain.pdf")])
        cms = {"kind": "cms", "cert": p("signer.pem"), "key": p("signer.key"),
               "chain": p("ca.pem")}
        widget = ("<< /FT /Sig /T (Approval) /Type /Annot /Subtype /Widget "
                  "/Rect [72 600 272 650] /P 3 0 R /F 4 /V 7 0 R >>")
        signature = ("<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached "
                     "{} " + verdicts.RANGE + " " + verdicts.CONTENTS + " >>")
        listed = [[1, [["/Fields [", "/Fields [6 0 R "]]], [3, [["/Annots [", "/Annots [6 0 R "]]]]
        verdicts.update(p("plain.pdf"), p("approval.pdf"), {
            "objects": [[6, widget], [7, signature.format("")]], "patch": listed,
            "signature": dict(cms, object=7)}, d)
        # Certified for form filling (DocMDP level 2).
        reference = ("/Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams "
                     "<< /Type /TransformParams /P 2 /V /1.2 >> >>]")
        certified = [[1, [["<<", "<< /Perms << /DocMDP 7 0 R >>"],
                          ["/Fields [", "/Fields [6 0 R "]]],
                     [3, [["/Annots [", "/Annots [6 0 R "]]]]
        verdicts.update(p("plain.pdf"), p("certified.pdf"), {
            "objects": [[6, widget], [7, signature.format(reference)]], "patch": certified,
            "signature": dict(cms, object=7)}, d)
        run(["qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", p("plain.pdf"),
             p("restricted.pdf")])
        # A form: a filled text field with its appearance and a comment, unsigned and signed.
        look = b"0.9 g 0 0 200 20 re f"
        write_objects(p("form.pdf"), one_page(b"6 0 R", b"6 0 R 7 0 R") + [
            b"<< /FT /Tx /T (note) /V (filled) /Type /Annot /Subtype /Widget "
            b"/Rect [72 500 272 520] /P 3 0 R /F 4 /AP << /N 8 0 R >> >>",
            b"<< /Type /Annot /Subtype /Text /Contents (A note) /Rect [72 400 92 420] "
            b"/P 3 0 R >>",
            b"<< /Type /XObject /Subtype /Form /BBox [0 0 200 20] /Length %d >>\nstream\n%s"
            b"\nendstream" % (len(look), look),
        ])
        form_widget = widget.replace("/V 7 0 R", "/V 10 0 R")
        verdicts.update(p("form.pdf"), p("signed-form.pdf"), {
            "objects": [[9, form_widget], [10, signature.format("")]],
            "patch": [[1, [["/Fields [", "/Fields [9 0 R "]]], [3, [["/Annots [", "/Annots [9 0 R "]]]],
            "signature": dict(cms, object=10)}, d)
        for name in ("approval.pdf", "certified.pdf", "signed-form.pdf"):
            run(["qpdf", "--check", p(name)])
            self.assertIn("Signature Validation: Signature is Valid.",
                          run(["pdfsig", p(name)]))

    def state(self):
        return self.c.call("ui.state")

    def click(self, label, role="Button"):
        self.c.click_widget(label, role)

    def make_action(self):
        c = self.c
        c.call("ui.command", {"id": "actions.wizard"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        self.click("New Action…")
        wait_for_one(c, "Action name:", "TextInput")
        retype(c, "Action name:", ACTION)
        for n, (kind, text) in enumerate(STEPS, 1):
            choose(c, "Step to add", kind)
            self.click("Add Step")
            retype(c, f"{n}. {kind}", text)
        self.click("Save")
        wait_for_one(c, ACTION, "Button")
        frames_drawn(c, 3)

    def verdict(self, path):
        """The Signatures tab's verdict on the file's one signature, with its sentences."""
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] for d in self.state()["documents"]),
                   60, f"{path} open")
        c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: self.state()["right_panel"] == "Signatures", 60, "the Signatures tab")

        def shown():
            labels = [w.get("label") or "" for w in c.widgets(limit=100000)]
            said = [t for t in labels if t.startswith("Signature is ")]
            return said and (said, [t for t in labels if t.startswith("\u2022 ")])
        return open_first_signature(c, shown)

    def test_steps_a_signature_forbids_are_named_and_every_written_file_is_done(self):
        c = self.c
        names = ("plain.pdf", "approval.pdf", "certified.pdf", "restricted.pdf")
        inputs = [self.path(n) for n in names]
        for n in names:
            shutil.copyfile(os.path.join(self.made, n), self.path(n))
        out = self.path("out")
        os.makedirs(out)
        self.make_action()
        answer_next_dialog(self.script, inputs)
        answer_next_dialog(self.script, [out])
        self.click("Start")
        report = wait_until(lambda: (self.state()["notice"] or "").startswith(ACTION + ": ")
                            and self.state()["notice"], 120, "the report")
        theme_shots(c, SHOTS, "action-signatures-report")
        left_out = [f"approval.pdf: Add watermark: {INVALIDATES}",
                    f"approval.pdf: Add header: {INVALIDATES}",
                    f"certified.pdf: Add watermark: {CERTIFIED}",
                    f"certified.pdf: Set document title: {CERTIFIED}",
                    f"certified.pdf: Add header: {CERTIFIED}",
                    f"restricted.pdf: Add watermark: {RESTRICTED}",
                    f"restricted.pdf: Set document title: {RESTRICTED}",
                    f"restricted.pdf: Add header: {RESTRICTED}"]
        # Every file written is counted, also those that left steps out.
        self.assertEqual(report, f"{ACTION}: 2 files done; not applied: " + "; ".join(left_out))

        # The inputs are untouched; the restricted and the certified file have no output.
        for n in names:
            with open(self.path(n), "rb") as a, open(os.path.join(self.made, n), "rb") as b:
                self.assertEqual(a.read(), b.read(), n)
        self.assertEqual(sorted(os.listdir(out)), ["approval.pdf", "plain.pdf"])
        plain = os.path.join(out, "plain.pdf")
        run(["qpdf", "--check", plain])
        self.assertIn("DRAFT", packed_text(plain))
        self.assertIn("Head", packed_text(plain))
        self.assertIn("Quarterly", run(["pdfinfo", plain]))

        # The signed outputs: their inputs' bytes and an update with the title alone, every
        # signature valid for pdfsig and for the program's own check.
        for n in ("approval.pdf",):
            with self.subTest(file=n):
                result = os.path.join(out, n)
                run(["qpdf", "--check", result])
                with open(result, "rb") as a, open(self.path(n), "rb") as b:
                    signed, written = b.read(), a.read()
                self.assertGreater(len(written), len(signed))
                self.assertEqual(written[:len(signed)], signed)
                self.assertIn("Quarterly", run(["pdfinfo", result]))
                self.assertEqual(packed_text(result), "Agreement")
                sig = run(["pdfsig", result])
                self.assertEqual(sig.count("Signature Validation: "), 1, sig)
                self.assertIn("Signature Validation: Signature is Valid.", sig)
                said, sentences = self.verdict(result)
                self.assertEqual(said, ["Signature is valid:"], sentences)
                self.assertEqual(sentences[0], "\u2022 The document has been modified since this "
                                 "signature was applied, but the changes are permitted "
                                 "(metadata).")
                frames_drawn(c, 3)
                theme_shots(c, SHOTS, "action-signatures-verdict-" + n[:-4])

    def test_distribution_writes_nothing_for_signed_files_it_could_not_change(self):
        c = self.c
        names = ("approval.pdf", "signed-form.pdf", "form.pdf")
        inputs = [self.path(n) for n in names]
        for n in names:
            shutil.copyfile(os.path.join(self.made, n), self.path(n))
        out = self.path("out")
        os.makedirs(out)
        # The command opens the wizard on the built-in action.
        c.call("ui.command", {"id": "actions.distribution"})
        wait_until(lambda: self.state()["dialog"] == "ActionWizard", 30, "the wizard")
        frames_drawn(c, 3)
        answer_next_dialog(self.script, inputs)
        answer_next_dialog(self.script, [out])
        self.click("Start")
        name = "Prepare for Distribution"
        report = wait_until(lambda: (self.state()["notice"] or "").startswith(name + ": ")
                            and self.state()["notice"], 120, "the report")
        theme_shots(c, SHOTS, "action-distribution-report")
        hidden = ("Remove hidden information: Remove hidden information isn't possible in a "
                  "signed document: it would rewrite the file and invalidate the signatures")
        left_out = [f"approval.pdf: {hidden}", f"signed-form.pdf: {hidden}",
                    f"signed-form.pdf: Flatten comments: {INVALIDATES}",
                    f"signed-form.pdf: Flatten form fields: {INVALIDATES}"]
        self.assertEqual(report, f"{name}: 1 file done; not applied: " + "; ".join(left_out))
        # Only the unsigned form changed: its comment and field are gone into the page.
        self.assertEqual(os.listdir(out), ["form.pdf"])
        for n in names:
            with open(self.path(n), "rb") as a, open(os.path.join(self.made, n), "rb") as b:
                self.assertEqual(a.read(), b.read(), n)
        flat = os.path.join(out, "form.pdf")
        run(["qpdf", "--check", flat])
        read = json.loads(run(["qpdf", "--json=2", "--json-key=pages", "--json-key=acroform",
                               "--json-key=qpdf", flat]))
        self.assertEqual(read["acroform"]["fields"], [])
        page = read["qpdf"][1]["obj:" + read["pages"][0]["object"]]["value"]
        self.assertEqual(page.get("/Annots", []), [])


if __name__ == "__main__":
    unittest.main()
