"""An XFA form's fields and data kept in step in the real program under a private Xvfb: a static
form written by the project's fixture writer (testing/xfa_pdf.py) with a datasets packet written
here. A field filled by a click and typing, then saved, reaches the saved datasets (read by qpdf
and xmllint, every other byte as it was) and reopens with that value; a form whose data another
viewer changed opens with the data's value in the field; letters a field's font lacks (Cyrillic,
CJK, a check mark in a standard face or a CJK font the file does not embed) are saved drawn with
embedded faces, read back whole by mutool and listed embedded by pdffonts. (The engine's own tests check the
notes that opening adds.)"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, wait_for_one, wait_until,  # noqa: E402
                            write_xfa_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf", "xmllint", "mutool", "pdffonts"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
RECT = [72, 700, 272, 730]
TEMPLATE = ("<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\"><subform name=\"form1\">"
            "<field name=\"name\"/><field name=\"other\"/></subform></template>")


def datasets(name):
    return ("<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n"
            "  <!-- another viewer's comment -->\n  <xfa:data><form1><name>" + name +
            "</name><other a=\"1\">same</other></form1></xfa:data>\n</xfa:datasets>")


def fixture(path, data_name):
    fields = [f"<< /FT /Tx /T (name) /V (old) /QvSom (form1[0].name[0]) /Subtype /Widget /F 4 "
              f"/Rect [{' '.join(map(str, RECT))}] /P {{page}} 0 R /DA (/Helv 12 Tf 0 g) >>",
              "<< /FT /Tx /T (other) /V (same) /QvSom (form1[0].other[0]) /Subtype /Widget /F 4 "
              "/Rect [72 600 272 630] /P {page} 0 R /DA (/Helv 12 Tf 0 g) >>"]
    spec = {"packets": [{"name": "preamble", "text": "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"},
                        {"name": "template", "text": TEMPLATE},
                        {"name": "datasets", "text": datasets(data_name)},
                        {"name": "postamble", "text": "</xdp:xdp>"}],
            "field_objects": fields,
            "form_extra": "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
                          "/BaseFont /Helvetica >> >> >>"}
    return json.loads(write_xfa_pdf(spec, path))["packets"]


# Field fonts of a static form that lack Cyrillic letters, CJK ideographs or a check mark: a
# standard face, and a CJK font the file does not embed (its character collection has no ✓).
LACKING_FONTS = {
    "standard": "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /WinAnsiEncoding >>",
    "cjk": "<< /Type /Font /Subtype /Type0 /BaseFont /KozMinPr6N-Regular /Encoding /UniJIS-UCS2-H "
           "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /KozMinPr6N-Regular "
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> /FontDescriptor "
           "<< /Type /FontDescriptor /FontName /KozMinPr6N-Regular /Flags 4 /FontBBox [0 -120 1000 "
           "880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV 80 >> >>] >>",
}


def lacking_fixture(path, font):
    """A static form whose one field draws with `font`, and a page that draws no text itself."""
    field = (f"<< /FT /Tx /T (name) /QvSom (form1[0].name[0]) /Subtype /Widget /F 4 "
             f"/Rect [{' '.join(map(str, RECT))}] /P {{page}} 0 R /DA (/Fnt 12 Tf 0 g) >>")
    spec = {"packets": [{"name": "preamble", "text": "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"},
                        {"name": "template", "text": TEMPLATE},
                        {"name": "datasets", "text": datasets("")},
                        {"name": "postamble", "text": "</xdp:xdp>"}],
            "field_objects": [field], "page_text": False,
            "form_extra": f"/DA (/Helv 0 Tf 0 g) /DR << /Font << /Fnt {font} >> >>"}
    write_xfa_pdf(spec, path)


def qpdf_json(path):
    return json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                     text=True).stdout)


def datasets_object(path):
    """The object number after "datasets" in the saved form's XFA array."""
    objects = qpdf_json(path)["qpdf"][1]
    root = next(v["value"] for k, v in objects.items() if "value" in v and v["value"].get("/AcroForm"))
    form = root["/AcroForm"]
    if isinstance(form, str):
        form = objects["obj:" + form]["value"]
    xfa = form["/XFA"]
    at = xfa.index("u:datasets")
    return int(xfa[at + 1].split()[0])


def stream(path, number):
    return subprocess.run(["qpdf", f"--show-object={number}", "--filtered-stream-data", path],
                          capture_output=True, check=True).stdout


class XfaData(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-xfa-data-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def start(self, path):
        s = DISPLAY.start()
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        return c

    def screen(self, c, x, y):
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        scale = (x1 - x0) / 612
        return x0 + x * scale, y0 + (792 - y) * scale

    def test_a_filled_field_reaches_the_saved_data_and_reopens_in_step(self):
        path = os.path.join(self.folder, "form.pdf")
        packets = fixture(path, "old")
        original = stream(path, packets[2])
        c = self.start(path)
        x, y = self.screen(c, (RECT[0] + RECT[2]) / 2, (RECT[1] + RECT[3]) / 2)
        c.call("ui.click", {"x": x, "y": y})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] == "name", 30, "the name field")
        c.call("ui.type", {"text": "Ada & Co"})
        c.call("ui.key", {"key": "Enter", "modifiers": []})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30, "the value kept")
        c.call("ui.command", {"id": "file.save"})

        def saved_value():
            r = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True,
                               text=True)
            if r.returncode != 0:
                return None
            fields = json.loads(r.stdout)["acroform"]["fields"]
            return next((f["value"] for f in fields if f["fullname"] == "name"), None) == "u:Ada & Co"
        wait_until(saved_value, 60, "the saved file")
        self.assertEqual(subprocess.run(["qpdf", "--check", path], capture_output=True).returncode, 0)
        number = datasets_object(path)
        self.assertNotEqual(number, packets[2])  # the file's own packet stays as it was
        self.assertEqual(stream(path, packets[2]), original)
        written = stream(path, number)
        self.assertEqual(written, original.replace(b"<name>old</name>", b"<name>Ada &amp; Co</name>"))
        xml = os.path.join(self.folder, "datasets.xml")
        with open(xml, "wb") as f:
            f.write(written)
        got = subprocess.run(["xmllint", "--nonet", "--xpath", "string(//*[local-name()='name'])", xml],
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(got.strip(), "Ada & Co")
        # Reopened, the field shows what was typed, and the notice still holds.
        again = self.start(path)
        wait_for_one(again, "XFA form: its fields and its XFA data are kept in step, so other viewers "
                            "show what you fill in.", None)
        self.assertEqual(self.editor_value(again), "Ada & Co")

    def editor_value(self, c):
        x, y = self.screen(c, (RECT[0] + RECT[2]) / 2, (RECT[1] + RECT[3]) / 2)
        c.call("ui.click", {"x": x, "y": y})
        return wait_for_one(c, "name", "TextInput").get("value")

    def test_letters_the_field_font_lacks_are_drawn_with_embedded_faces(self):
        typed = "Жук 東京 ✓"
        for kind, font in LACKING_FONTS.items():
            with self.subTest(font=kind):
                path = os.path.join(self.folder, f"lacking-{kind}.pdf")
                lacking_fixture(path, font)
                c = self.start(path)
                x, y = self.screen(c, (RECT[0] + RECT[2]) / 2, (RECT[1] + RECT[3]) / 2)
                c.call("ui.click", {"x": x, "y": y})
                wait_until(lambda: c.call("ui.state")["active"]["form_focus"] == "name", 30,
                           "the name field")
                c.call("ui.type", {"text": typed})
                c.call("ui.key", {"key": "Enter", "modifiers": []})
                wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30,
                           "the value kept")
                c.call("ui.command", {"id": "file.save"})

                def saved():
                    r = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                       capture_output=True, text=True)
                    return r.returncode == 0 and any(
                        f["value"] == "u:" + typed for f in json.loads(r.stdout)["acroform"]["fields"])
                wait_until(saved, 60, "the saved file")
                self.assertEqual(subprocess.run(["qpdf", "--check", path],
                                                capture_output=True).returncode, 0)
                # The whole text, every letter where its face put it (no gap inside a word).
                text = subprocess.run(["mutool", "draw", "-q", "-F", "txt", path, "1"],
                                      capture_output=True, text=True, check=True).stdout
                self.assertEqual(text.strip(), typed)
                rows = subprocess.run(["pdffonts", path], capture_output=True, text=True,
                                      check=True).stdout.splitlines()[2:]
                self.assertTrue(rows)
                for row in rows:
                    self.assertIn(" yes yes yes ", row)  # embedded, a subset, with ToUnicode

    def test_data_another_viewer_changed_is_taken_into_the_fields(self):
        path = os.path.join(self.folder, "changed.pdf")
        fixture(path, "from elsewhere")
        self.assertEqual(self.editor_value(self.start(path)), "from elsewhere")


if __name__ == "__main__":
    unittest.main()
