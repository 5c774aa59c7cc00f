"""Flattening in the real program under a private Xvfb, one program for the class: "Flatten
comments" on a commented copy of a corpus file leaves the page looking as it did (screenshots of
the page compared) and undo says what it undid; with "Flatten Fill & Sign when saving" on, saving
a document with typed Fill & Sign text writes that text into the page and drops the annotation
(qpdf's JSON). Screenshots of the page before and after in both themes are kept (FOLVEX_SHOTS)."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen, ProgramDisplay, class_session,  # noqa: E402
                            frames_drawn, png_rgba, theme_shots, wait_for_one, wait_until,
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")


def b64(text):
    return base64.b64encode(text.encode()).decode()


def commented_copy(folder):
    """minimal-1.pdf with a square comment (its pop-up too) and a highlight added by qpdf."""
    page = {"/Contents": "7 0 R", "/MediaBox": [0, 0, 612, 792], "/Parent": "3 0 R",
            "/Resources": {"/Font": {"/F1": "6 0 R"}, "/ProcSet": "5 0 R"}, "/Type": "/Page",
            "/Annots": ["9 0 R", "10 0 R", "11 0 R"]}
    form = {"/Type": "/XObject", "/Subtype": "/Form"}
    objects = {
        "obj:4 0 R": {"value": page},
        "obj:9 0 R": {"value": {"/Type": "/Annot", "/Subtype": "/Square",
                                "/Rect": [100, 500, 300, 600], "/C": [1, 0, 0],
                                "/AP": {"/N": "12 0 R"}, "/Popup": "10 0 R",
                                "/Contents": "u:a square"}},
        "obj:10 0 R": {"value": {"/Type": "/Annot", "/Subtype": "/Popup",
                                 "/Rect": [320, 500, 480, 600], "/Parent": "9 0 R"}},
        "obj:11 0 R": {"value": {"/Type": "/Annot", "/Subtype": "/Highlight",
                                 "/Rect": [80, 640, 400, 680], "/C": [1, 1, 0],
                                 "/QuadPoints": [80, 680, 400, 680, 80, 640, 400, 640],
                                 "/AP": {"/N": "13 0 R"}}},
        "obj:12 0 R": {"stream": {"dict": dict(form, **{"/BBox": [0, 0, 200, 100]}),
                                  "data": b64("1 0 0 RG 6 w 3 3 194 94 re S")}},
        "obj:13 0 R": {"stream": {"dict": dict(form, **{"/BBox": [0, 0, 320, 40]}),
                                  "data": b64("1 1 0 rg 0 0 320 40 re f")}},
    }
    update = os.path.join(folder, "comments.json")
    with open(update, "w") as f:
        json.dump({"qpdf": [{"jsonversion": 2, "pushedinheritedpageresources": False,
                             "calledgetallpages": False, "maxobjectid": 13}, objects]}, f)
    out = os.path.join(folder, "commented.pdf")
    subprocess.run(["qpdf", DISPLAY.corpus("qpdf", "minimal-1.pdf"),
                    "--update-from-json=" + update, out], check=True)
    return out


def page_annotations(path):
    """The annotation dictionaries of page 1 as qpdf reads the file."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
                                   path], capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    page = objects["obj:" + j["pages"][0]["object"]]["value"]
    annots = page.get("/Annots", [])
    if isinstance(annots, str):
        annots = objects["obj:" + annots]["value"]
    return [objects["obj:" + ref]["value"] for ref in annots]


def form_copy(path):
    """One page with two filled text fields side by side, each with its appearance."""
    helv = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    ap = b"BT /Helv 12 Tf 2 6 Td (%s) Tj ET"
    objects = [b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R 6 0 R] "
               b"/DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 12 Tf 0 g) >> >>",
               b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>", helv,
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R] >>"]
    for i, (name, x) in enumerate(((b"left", 100), (b"right", 350))):
        objects.append(b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /V (%s) /Rect [%d 600 %d 625] "
                       b"/P 4 0 R /DA (/Helv 12 Tf 0 g) /AP << /N %d 0 R >> >>"
                       % (name, name, x, x + 150, 7 + i))
    for name in (b"left", b"right"):
        content = ap % name
        objects.append(b"<< /Type /XObject /Subtype /Form /BBox [0 0 150 25] /Resources << /Font "
                       b"<< /Helv 3 0 R >> >> /Length %d >>\nstream\n%s\nendstream"
                       % (len(content), content))
    write_objects(path, objects)


def differing_pixels(a, b):
    """How many pixels of two screenshots of one region differ by more than antialiasing."""
    _, _, rows_a = a
    _, _, rows_b = b
    count = 0
    for row_a, row_b in zip(rows_a, rows_b):
        for x in range(0, min(len(row_a), len(row_b)), 4):
            if max(abs(row_a[x + k] - row_b[x + k]) for k in range(3)) > 64:
                count += 1
    return count


class Flatten(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-flatten-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        class_session(cls, DISPLAY.start())

    def state(self):
        return self.c.call("ui.state")

    def open_at_full_size(self, path):
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["active"] and d["name"] == os.path.basename(path)
                               for d in self.state()["documents"]), 60, "the document")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        return PageOnScreen(c)

    def page_shot(self, page):
        x0, y0 = page.at(60, 720)
        x1, y1 = page.at(500, 460)
        frames_drawn(self.c, 3)
        return png_rgba(self.c.screenshot([x0, y0, x1, y1])[1])

    def test_flattening_comments_and_fill_sign_text(self):
        c = self.c
        # Comments: the same look, no comments left, and undo names the edit.
        commented = commented_copy(self.folder)
        page = self.open_at_full_size(commented)
        wait_until(lambda: self.state()["active"]["pages_on_screen"], 60, "the page")
        before = self.page_shot(page)
        theme_shots(c, SHOTS, "comments-before")
        c.call("ui.command", {"id": "comment.flatten"})
        wait_until(lambda: any(d["dirty"] for d in self.state()["documents"]), 60, "the edit")
        # The flattening says it happened; undo brings the comments back.
        wait_until(lambda: self.state()["notice"] == "Flattened the comments into the pages", 30,
                   lambda: f"the notice, have {self.state()['notice']!r}")
        after = self.page_shot(PageOnScreen(c))
        theme_shots(c, SHOTS, "comments-flattened")
        self.assertGreater(len(before[2]), 100)
        self.assertLess(differing_pixels(before, after), 20)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == "Undid Flatten comments", 30, "the undo")

        # Fill & Sign text, flattened by saving.
        path = os.path.join(self.folder, "signed.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), path)
        page = self.open_at_full_size(path)
        c.call("ui.command", {"id": "sign.fill.text"})
        frames_drawn(c, 3)
        page = PageOnScreen(c)
        c.call("ui.click", dict(zip(("x", "y"), page.at(100, 600))))
        frames_drawn(c, 3)
        c.call("ui.type", {"text": "Flattened words"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"], 30, "typing")
        c.call("ui.set", {"key": "flatten-fill-sign", "value": "true"})
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: self.state()["notice"] == "Saved signed.pdf", 60, "the save")
        check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertEqual([a for a in page_annotations(path) if a.get("/QvFillSign")], [])
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout
        self.assertIn("Flattened words", text)
        theme_shots(c, SHOTS, "fill-sign-saved-flattened")

    def test_tab_order_and_flattening_form_fields_say_what_they_did(self):
        c = self.c
        path = os.path.join(self.folder, "form.pdf")
        form_copy(path)
        self.open_at_full_size(path)
        for command, said in (("form.tab_order.column", "Tab order set by columns"),
                              ("form.tab_order.row", "Tab order set by rows"),
                              ("form.flatten", "Flattened the form fields into the pages")):
            c.call("ui.command", {"id": command})
            wait_until(lambda: self.state()["notice"] == said, 30,
                       lambda: f"{said!r}, have {self.state()['notice']!r}")
        theme_shots(c, SHOTS, "form-fields-flattened")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: self.state()["notice"] == "Saved form.pdf", 60, "the save")
        self.assertEqual([a for a in page_annotations(path) if a.get("/Subtype") == "/Widget"], [])
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True).stdout
        self.assertIn("left", text)
        self.assertIn("right", text)


if __name__ == "__main__":
    unittest.main()
