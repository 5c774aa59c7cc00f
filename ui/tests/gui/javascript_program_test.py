"""Document JavaScript in the real program under a private Xvfb: a console line that fills a
field (the saved copy read back by qpdf, then undone as one step), and push buttons whose scripts
ask to open addresses: a refused one toasts why, an https one asks first, and the stub xdg-open
is handed nothing unless the user agrees."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_shots import StubOpener  # noqa: E402
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot,  # noqa: E402
                            wait_for_one, wait_for_widget, wait_until)
from form_scripts import acroform, click_on_page, run_console_line  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# name: (rect, more of the widget's dictionary)
FIELDS = {
    "u": ([72, 700, 272, 730], "/FT /Tx"),
    # The form library reads a lone launchURL call as the button's address; a script that
    # computes the address runs.
    "plain": ([72, 600, 172, 640],
              "/FT /Btn /Ff 65536 /A << /S /JavaScript /JS "
              "(app.launchURL\\(\"javascript:alert\\(1\\)\"\\);) >>"),
    "bad": ([72, 500, 172, 540],
            "/FT /Btn /Ff 65536 /A << /S /JavaScript /JS "
            "(var to = \"javascript:\" + \"alert\\(1\\)\"; app.launchURL\\(to\\);) >>"),
    "web": ([200, 600, 300, 640],
            "/FT /Btn /Ff 65536 /A << /S /JavaScript /JS "
            "(var to = \"https://example.org/\" + \"help\"; app.launchURL\\(to\\);) >>"),
}


def fixture(path):
    """A one-page form written as PDF text, its cross-references rebuilt by qpdf."""
    objects = {}
    fields = []
    for n, (name, (rect, more)) in enumerate(FIELDS.items(), start=10):
        objects[n] = (f"<< /Type /Annot /Subtype /Widget /T ({name}) {more} /Rect "
                      f"[{' '.join(map(str, rect))}] /F 4 /DA (/Helv 12 Tf 0 g) "
                      f"/MK << /BG [0.8 0.8 0.8] >> /P 3 0 R >>")
        fields.append(n)
    refs = " ".join(f"{f} 0 R" for f in fields)
    objects[1] = (f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{refs}] "
                  "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>")
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[3] = f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [{refs}] >>"
    objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    text = "%PDF-1.7\n" + "".join(f"{k} 0 obj\n{v}\nendobj\n" for k, v in sorted(objects.items()))
    text += "trailer\n<< /Root 1 0 R /Size 20 >>\n%%EOF\n"
    raw = path + ".raw"
    with open(raw, "w") as f:
        f.write(text)
    r = subprocess.run(["qpdf", raw, path], capture_output=True, text=True)
    assert r.returncode in (0, 3), r.stderr  # 3: repaired with warnings, as meant
    os.remove(raw)


class DocumentJavaScript(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-javascript-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "form.pdf")
        fixture(self.path)
        self.opener = StubOpener(self.folder)
        s = DISPLAY.start(env=self.opener.env)
        self.c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)
        self.c.call("ui.open", {"path": self.path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        wait_until(lambda: (self.c.call("ui.state")["active"] or {}).get("pages_on_screen"),
                   waiting_for="the page on the screen")
        frames_drawn(self.c, 3)

    def notice(self, text):
        return wait_until(lambda: text in (self.c.call("ui.state").get("notice") or ""),
                          waiting_for=f"the notice {text!r} (now "
                                      f"{self.c.call('ui.state').get('notice')!r})")

    def labels(self):
        return [w["label"] for w in self.c.widgets(role="label", limit=100000)]

    def click_field(self, name):
        click_on_page(self.c, FIELDS[name][0])

    def test_console_answers_and_its_fill_is_one_undo_step(self):
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        wait_for_widget(c, "JavaScript Console")
        run_console_line(c, "  1+1  ")
        wait_until(lambda: "2" in self.labels()[self.labels().index("> 1+1"):],
                   waiting_for="the line's value")
        labels = self.labels()
        self.assertEqual(labels[labels.index("> 1+1") + 1], "2")
        run_console_line(c, "this.getField('u').value = 'Ada';")
        wait_for_widget(c, "Ada")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: acroform(self.path).get("u") == "u:Ada",
                   waiting_for="the saved value")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        c.call("ui.click", {"label": "Close"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, waiting_for="the dialog to close")
        c.call("ui.command", {"id": "edit.undo"})
        self.notice("Undid Run JavaScript")

    def test_button_scripts_ask_for_addresses_through_the_link_check(self):
        c = self.c
        self.click_field("plain")
        self.notice("A button in this document tried to open an address Folvex won't open: it "
                    "is a \u201cjavascript:\u201d address.")
        self.click_field("bad")
        self.notice("A script in this document tried to open an address Folvex won't open: it "
                    "is a \u201cjavascript:\u201d address. Only web (http, https) and email "
                    "(mailto) links open from documents.")
        keep_screenshot(c, SHOTS, "script-refused-address.png")
        self.assertFalse(c.find("Open link", "Button"))
        self.click_field("web")
        wait_for_one(c, "Open this web page?")
        wait_for_one(c, "A script in this document wants to open this address in your browser:")
        keep_screenshot(c, SHOTS, "script-open-prompt.png")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not c.find("Open this web page?"), waiting_for="the prompt to close")
        frames_drawn(c, 3)
        self.assertEqual(self.opener.logged(), [])


if __name__ == "__main__":
    unittest.main()
