"""Signature verdicts in the real program under a private Xvfb. A test CA and a signer made by
openssl, an NSS store for `pdfsig -add-signature`, and a settings store whose "trusted" holds the
CA's PEM and the certificate of the corpus's certified file (as `pdfsig -dump` and
`openssl pkcs7 -print_certs` give it). Each opened file's notice is read through the automation
channel: a file signed with the CA's signer, the same file signed by a signer the store does not
trust, a copy with a byte changed inside the signed range, and the certified corpus file;
sign.validate makes the Signatures panel the right panel, and after quitting "trusted" holds the
PEM texts. Screenshots of the valid notice are kept in both themes (FOLVEX_SHOTS)."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, frames_drawn,  # noqa: E402
                            make_ca_and_signer, stored_settings, theme_shots,
                            trusting_settings, wait_until)

DISPLAY = ProgramDisplay(tools=("openssl", "pdfsig", "certutil", "pk12util"),
                         corpus=("qpdf/minimal-1.pdf", "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
LIMIT = 120  # seconds any one outside program may take


def run(args, cwd=None):
    done = subprocess.run(args, capture_output=True, text=True, timeout=LIMIT, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError(f"{args[0]} failed: {done.stdout}{done.stderr}")
    return done.stdout


def der_of(pem_text, folder):
    """The DER bytes of a PEM certificate, as openssl reads it."""
    path = os.path.join(folder, "one.pem")
    with open(path, "w") as f:
        f.write(pem_text)
    return subprocess.run(["openssl", "x509", "-in", path, "-outform", "DER"],
                          capture_output=True, check=True, timeout=LIMIT).stdout


class Signatures(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-signatures-"

    def setUp(self):
        # Keys, certificates and signed files are made before the program starts with a
        # settings store that trusts the CA.
        self.folder_made = tempfile.mkdtemp(prefix="folvex-signatures-pki-")
        self.addCleanup(shutil.rmtree, self.folder_made, ignore_errors=True)
        self.make_files(self.folder_made)
        super().setUp()

    def start(self):
        trusting_settings(self.home, self.trusted)
        super().start()

    def make_files(self, d):
        p = lambda name: os.path.join(d, name)  # noqa: E731
        make_ca_and_signer(d, "Window Test CA", "/CN=Wendy Signer/O=Folvex Tests", 17, "good")
        # The other signer vouches for itself, and nobody trusts it.
        run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
             p("other.key"), "-out", p("other.pem"), "-subj", "/CN=Oscar Signer", "-days", "30"])
        for stem in ("good", "other"):
            run(["openssl", "pkcs12", "-export", "-inkey", p(stem + ".key"), "-in",
                 p(stem + ".pem"), "-out", p(stem + ".p12"), "-passout", "pass:pw", "-name", stem])
        os.makedirs(p("nss"))
        nss = "sql:" + p("nss")
        run(["certutil", "-N", "-d", nss, "--empty-password"])
        for stem in ("good", "other"):
            run(["pk12util", "-i", p(stem + ".p12"), "-d", nss, "-W", "pw", "-K", ""])
        source = DISPLAY.corpus("qpdf", "minimal-1.pdf")
        self.files = {}
        for stem in ("good", "other"):
            out = p(stem + "-signed.pdf")
            run(["pdfsig", "-nssdir", nss, "-add-signature", "-nick", stem,
                 "-new-signature-field-name", "Approval", source, out])
            self.files[stem] = out
        # One byte of the page content changed inside the first signed range.
        with open(self.files["good"], "rb") as f:
            data = bytearray(f.read())
        report = run(["pdfsig", "-nocert", self.files["good"]])
        self.assertIn("Signature is Valid.", report)
        at = data.index(b"/MediaBox")
        data[at + 1] = ord("m")
        self.files["altered"] = p("altered.pdf")
        with open(self.files["altered"], "wb") as f:
            f.write(bytes(data))
        self.assertIn("Digest Mismatch.", subprocess.run(
            ["pdfsig", "-nssdir", nss, self.files["altered"]], capture_output=True, text=True,
            timeout=LIMIT).stdout)
        certified = p("certified.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-signed-restricted.pdf"), certified)
        self.files["certified"] = certified
        run(["pdfsig", "-nocert", "-dump", "certified.pdf"], cwd=d)
        signer_pem = run(["openssl", "pkcs7", "-inform", "DER", "-in", p("certified.pdf.sig0"),
                          "-print_certs"])
        first = signer_pem[signer_pem.index("-----BEGIN CERTIFICATE-----"):]
        first = first[:first.index("-----END CERTIFICATE-----") + len("-----END CERTIFICATE-----")]
        with open(p("ca.pem")) as f:
            self.trusted = [f.read(), first + "\n"]

    def notice_of(self, key, text):
        c = self.c
        path = os.path.join(self.folder, key + ".pdf")
        shutil.copyfile(self.files[key], path)
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in c.call("ui.state")["documents"]), 60, f"{key} opened")
        # The notice's message is a label of the widget tree; "Certified by" goes on with a name.
        def shown():
            labels = [w.get("label") or "" for w in c.widgets(limit=100000)]
            return [label for label in labels if label.startswith(text)]
        wait_until(shown, 60, f"the notice {text!r}")
        frames_drawn(c, 3)

    def test_verdicts_notice_panel_and_stored_trust(self):
        self.notice_of("good", "Signed and all signatures are valid.")
        theme_shots(self.c, SHOTS, "signatures-valid")
        self.notice_of("other", "At least one signature has problems.")
        self.notice_of("altered", "At least one signature is invalid.")
        theme_shots(self.c, SHOTS, "signatures-invalid")
        self.notice_of("certified", "Certified by")
        theme_shots(self.c, SHOTS, "signatures-certified")

        self.c.call("ui.command", {"id": "sign.validate"})
        wait_until(lambda: self.c.call("ui.state")["right_panel"] == "Signatures", 60,
                   "the Signatures panel")
        theme_shots(self.c, SHOTS, "signatures-panel")

        self.stop()
        stored = stored_settings(self.home)["trusted"]
        self.assertEqual([der_of(t, self.folder) for t in stored],
                         [der_of(t, self.folder) for t in self.trusted])
        self.assertTrue(all(t.startswith("-----BEGIN CERTIFICATE-----") for t in stored))


if __name__ == "__main__":
    unittest.main()
