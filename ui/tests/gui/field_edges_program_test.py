"""New fields near the edges of a cropped page in the real program under a private Xvfb, file
dialogs scripted. On a page whose crop box lies inside its media box, Prepare a form's Image
field and Digital signature tools are clicked 20 to 130 points from each edge of the crop box,
and one signature rectangle is dragged past the right edge: qpdf reads every saved widget
rectangle inside the crop box, those that fitted where they were clicked at their default size
and place, the others moved (or cut) to the edge. The signature field near the right edge is
then signed with an ID openssl made, and mutool draws its appearance's text whole: every letter
of "Digitally signed by" and the signer's name inside the crop box. Screenshots of the page
with its new fields and of the signed page, in both themes, go to FOLVEX_SHOTS."""
import json
import os
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, theme_shots, wait_for_one, wait_until, write_objects)
import sign_dialog_program_test as signing  # noqa: E402  (its steps, not its tests)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "openssl", "pdfsig"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

MEDIA = (0, 0, 612, 792)
CROP = (36, 36, 576, 756)
SIZES = {"image": (144, 108), "signature": (180, 36)}
# tool, the clicked top-left corner (page points, y up), the widget qpdf must read.
CLICKS = [
    # 130 points from the right edge: moved left, its size kept.
    ("image", (446, 600), (432, 492, 576, 600)),
    # 20 points from the top, the left and (moved up) the bottom edge.
    ("image", (200, 736), (200, 628, 344, 736)),
    ("image", (56, 450), (56, 342, 200, 450)),
    ("image", (250, 56), (250, 36, 394, 144)),
    # 100 points from the right edge: moved left.
    ("signature", (476, 300), (396, 264, 576, 300)),
    ("signature", (380, 736), (380, 700, 560, 736)),
    ("signature", (56, 250), (56, 214, 236, 250)),
    # Near the bottom and the right edge at once.
    ("signature", (420, 56), (396, 36, 576, 72)),
]
# A signature rectangle dragged from inside the page to past its right edge: cut at the edge.
DRAG = ((300, 200), (650, 160), (300, 160, 576, 200))
SIGNER = "Edge Signer"


def cropped_page(path):
    content = b"0.8 g 36 36 540 720 re f"
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [%d %d %d %d] /CropBox [%d %d %d %d] "
        b"/Contents 4 0 R >>" % (*MEDIA, *CROP),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ])


def saved_widgets(path):
    """(field type, widget rectangle) of every field, as qpdf reads them."""
    j = json.loads(subprocess.run(
        ["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path],
        capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    return [(f["fieldtype"], f["fullname"],
             objects["obj:" + f["annotation"]["object"]]["value"]["/Rect"])
            for f in j["acroform"]["fields"]]


def letters(path):
    """Every character mutool finds on page 1, with its box in page points (y up)."""
    xml = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"],
                         capture_output=True, check=True, text=True).stdout
    page = ET.fromstring(xml).find("page")
    # mutool's page is the crop box, its points from the top-left corner, y down.
    assert float(page.get("width")) == CROP[2] - CROP[0], page.attrib
    out = []
    for char in page.iter("char"):
        q = [float(v) for v in char.get("quad").split()]
        x0, x1, y0, y1 = min(q[0::2]), max(q[0::2]), min(q[1::2]), max(q[1::2])
        out.append((char.get("c"), (CROP[0] + x0, CROP[3] - y1, CROP[0] + x1, CROP[3] - y0)))
    return out


class CroppedPage:
    """Screen points of page points on the first page on the screen, which shows the crop box."""

    def __init__(self, c):
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        self.x0, self.y0, self.scale = x0, y0, (x1 - x0) / (CROP[2] - CROP[0])

    def at(self, x, y):
        return [round(self.x0 + (x - CROP[0]) * self.scale),
                round(self.y0 + (CROP[3] - y) * self.scale)]

    def page_point(self, sx, sy):
        return [CROP[0] + (sx - self.x0) / self.scale, CROP[3] - (sy - self.y0) / self.scale]


class FieldEdges(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-field-edges-"
    # The signing dialog's steps, as its own test takes them.
    dialog = signing.SignDialog
    label, type_into, file_chosen = dialog.label, dialog.type_into, dialog.file_chosen

    def choose(self, tool):
        self.c.call("ui.command", {"id": f"form.add.{tool}"})
        frames_drawn(self.c, 3)
        self.assertEqual(self.c.call("ui.state")["quick_tool"], f"field-{tool}")
        return CroppedPage(self.c)

    def test_fields_near_the_edges_stay_inside_the_crop_box_and_sign_whole(self):
        c = self.c
        path = self.path("cropped.pdf")
        cropped_page(path)
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "75"})
        frames_drawn(c, 3)
        want = []
        for tool, point, rect in CLICKS:
            page = self.choose(tool)
            # The click is a whole screen point: the corner it lands on, as a page point.
            screen = page.at(*point)
            x, y = page.page_point(*screen)
            c.call("ui.click", {"x": screen[0], "y": screen[1]})
            wait_until(lambda: c.call("ui.state")["quick_tool"] == "select", 30,
                       f"the {tool} field at {point}")
            width, height = SIZES[tool]
            # Along an axis where the default widget fits, it lies exactly where clicked; along
            # the others, against the edge.
            fitted = (x, y - height, x + width, y)
            rect = tuple(f if abs(r - f) < 2 else r for r, f in zip(rect, fitted))
            want.append((tool, point, rect))
        page = self.choose("signature")
        (a, b, rect) = DRAG
        start, end = page.at(*a), page.at(*b)
        c.call("ui.drag", {"from": start, "to": end, "steps": 10})
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "select", 30, "the drawn field")
        x0, y1 = page.page_point(*start)
        _, y0 = page.page_point(*end)
        want.append(("signature", "dragged", (x0, y0, rect[2], y1)))
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "field-edges")
        saved = self.path("fields.pdf")
        answer_next_dialog(self.script, [saved])
        c.call("ui.command", {"id": "file.save_as"})
        wait_until(lambda: os.path.exists(saved) and not any(
            d["dirty"] for d in c.call("ui.state")["documents"]), 60, "the save")
        check = subprocess.run(["qpdf", "--check", saved], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        widgets = saved_widgets(saved)
        self.assertEqual(len(widgets), len(want), widgets)
        kinds = {"image": "/Btn", "signature": "/Sig"}
        for tool, point, rect in want:
            with self.subTest(tool=tool, point=point):
                found = [w for w in widgets
                         if all(abs(a - b) <= 0.5 for a, b in zip(w[2], rect))]
                self.assertEqual(len(found), 1, (rect, widgets))
                self.assertEqual(found[0][0], kinds[tool])
        for kind, name, (x0, y0, x1, y1) in widgets:
            with self.subTest(field=name):
                self.assertTrue(CROP[0] <= x0 < x1 <= CROP[2] and CROP[1] <= y0 < y1 <= CROP[3],
                                (name, [x0, y0, x1, y1]))

        # The signature field 100 points from the right edge, signed from a click on it.
        (name, field_rect), = [(n, r) for k, n, r in widgets
                               if k == "/Sig" and abs(r[1] - 264) <= 0.5]
        p12 = signing.openssl_id(self.folder, SIGNER, "edge-password")
        # The form as its user meets it: a click on the empty field starts signing it.
        c.click_widget("Preview", "Button")
        wait_for_one(c, "Edit fields", "Button")
        page = CroppedPage(c)
        c.call("ui.click", dict(zip(("x", "y"), page.at(486, 282))))
        self.file_chosen(p12, "edge-password")
        c.click_widget("Continue", "Button")
        wait_for_one(c, SIGNER, "Button")
        c.click_widget("Continue", "Button")
        self.label(f'Sign as "{SIGNER}"')
        out = self.path("signed.pdf")
        answer_next_dialog(self.script, [out])
        self.type_into("Digital ID password", "edge-password", "PasswordInput")
        c.click_widget("Sign", "Button")
        wait_until(lambda: c.call("ui.state")["notice"] == f"Signed and saved to {out}", 120,
                   "the signed copy")
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "field-edges-signed")
        report = subprocess.run(["pdfsig", out], capture_output=True, text=True).stdout
        self.assertIn(f"Signature Field Name: {name}", report)
        self.assertIn("Signature Validation: Signature is Valid.", report)

        # mutool draws the appearance's text whole, inside the field and the crop box.
        fx0, fy0, fx1, fy1 = field_rect
        # The letters of its height: no other field lies beside it.
        found = [(ch, box) for ch, box in letters(out) if fy0 <= (box[1] + box[3]) / 2 <= fy1]
        text = "".join(ch for ch, _ in found)
        for words in ("Digitally signed by", SIGNER):
            self.assertIn(words.replace(" ", ""), text.replace(" ", ""), text)
        for ch, (x0, y0, x1, y1) in found:
            if ch.isspace():
                continue
            with self.subTest(letter=ch, box=(x0, y0, x1, y1)):
                self.assertTrue(fx0 - 0.5 <= x0 and x1 <= fx1 + 0.5, (ch, x0, x1, field_rect))
                self.assertTrue(x1 <= CROP[2], (ch, x1))
        if SHOTS:
            subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o",
                            os.path.join(SHOTS, "field-edges-signed-mutool.png"), out, "1"],
                           check=True)


if __name__ == "__main__":
    unittest.main()
