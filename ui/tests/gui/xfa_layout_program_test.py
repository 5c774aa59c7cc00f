"""A dynamic XFA form (a placeholder page, the real form only in its template) in the real
program under a private Xvfb: it opens laid out, its notice gives the pages and fields, the
page on screen shows the picture and the filled box where MuPDF draws them from the laid-out
file, a filled field reaches /V and the datasets when saved, the saved form opens again as it
is, and a button asking to open a file address opens nothing."""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, keep_screenshot, png_rgba,  # noqa: E402
                            theme_shots, wait_for_one, wait_until, write_xfa_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf", "xmllint", "mutool", "pdfinfo", "convert", "pdftotext",
                                "pdffonts"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
LARGE_FORM = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench",
                          "xfa_large_form.py")
PLACEHOLDER = ("This is a dynamic XFA form, which Folvex can't display yet. What you see is the "
               "file's placeholder page.")
# Top-left page coordinates of the template's pieces (points).
LOGO = (400, 40, 40, 20)
BOX = (36, 36, 200, 40)
CUSTOMER = (36, 76, 300, 20)
BUTTON = (36, 96, 80, 20)


def form_text(logo_b64):
    return (
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
        "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"680\"/>"
        f"<draw name=\"logo\" x=\"{LOGO[0]}\" y=\"{LOGO[1]}\" w=\"{LOGO[2]}\" h=\"{LOGO[3]}\">"
        f"<value><image contentType=\"image/png\">{logo_b64}</image></value></draw>"
        "</pageArea></pageSet>"
        "<draw name=\"box\" w=\"200\" h=\"40\"><border><edge thickness=\"2pt\"><color "
        "value=\"0,0,0\"/></edge><fill><color value=\"255,255,0\"/></fill></border></draw>"
        "<field name=\"customer\" w=\"300\" h=\"20\"><font typeface=\"Helvetica\" size=\"10pt\"/>"
        "<ui><textEdit/></ui></field>"
        "<field name=\"go\" w=\"80\" h=\"20\"><ui><button/></ui><caption><value><text>Go</text>"
        "</value></caption><event activity=\"click\"><script>app.launchURL(\"file:///etc/passwd\")"
        "</script></event></field>"
        "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
        "<xfa:data><form1><customer>Ada</customer></form1></xfa:data></xfa:datasets></xdp:xdp>")


# Captions, a text and a value in letters the standard fonts lack; the city is typed in the window.
LETTERS_FORM = (
    "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
    "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
    "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" h=\"720\"/>"
    "</pageArea></pageSet>"
    "<draw name=\"title\" w=\"500\" h=\"30\"><font typeface=\"Helvetica\" size=\"16pt\"/>"
    "<value><text>申请表 — Заявление</text></value></draw>"
    "<field name=\"who\" w=\"400\" h=\"24\"><font typeface=\"Helvetica\"/><caption "
    "reserve=\"150\"><value><text>名前（全角）：</text></value></caption><ui><textEdit/></ui>"
    "</field>"
    "<field name=\"city\" w=\"400\" h=\"24\"><font typeface=\"Helvetica\"/><caption "
    "reserve=\"150\"><value><text>Город:</text></value></caption><ui><textEdit/></ui></field>"
    "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">"
    "<xfa:data><form1><who>山田 太郎</who></form1></xfa:data></xfa:datasets></xdp:xdp>")
CITY = (36 + 150, 36 + 30 + 24, 250, 24)


def fixture(folder, path):
    png = os.path.join(folder, "logo.png")
    subprocess.run(["convert", "-size", "40x20", "xc:rgb(0,160,0)", "-define", "png:color-type=2",
                    png], check=True)
    with open(png, "rb") as f:
        logo = base64.b64encode(f.read()).decode()
    spec = {"xfa": "stream", "packets": [{"name": None, "text": form_text(logo)}],
            "needs_rendering": {"catalog": True}}
    write_xfa_pdf(spec, path)


def laid_out_notice(client):
    """The notice of a laid-out form: its pages and fields."""
    pattern = re.compile(r"Dynamic XFA form laid out from its template: (\d+) pages?, (\d+) fields?\.")

    def found():
        for w in client.widgets(limit=100000):
            m = pattern.fullmatch(w.get("label") or "")
            if m:
                return int(m.group(1)), int(m.group(2))
        return None
    return wait_until(found, 60, "the laid-out notice")


def saved_with(client, path, field, value):
    """Saves the document and waits until qpdf reads the field's value from the saved file,
    which qpdf --check calls sound."""
    client.call("ui.command", {"id": "file.save"})

    def saved():
        r = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                           capture_output=True, text=True)
        if r.returncode != 0:
            return None
        listed = json.loads(r.stdout)["acroform"]["fields"]
        return [f["value"] for f in listed if f["fullname"].endswith(field)] == ["u:" + value]
    wait_until(saved, 60, "the saved file")
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    if check.returncode != 0:
        raise AssertionError(f"qpdf --check: {check.stdout}")


def mutool_pixel(folder, path, x, y):
    ppm = os.path.join(folder, "page1.ppm")
    subprocess.run(["mutool", "draw", "-r", "72", "-o", ppm, path, "1"], capture_output=True,
                   check=True)
    with open(ppm, "rb") as f:
        data = f.read()
    parts = data.split(b"\n", 3)
    width = int(parts[1].split()[0])
    o = (y * width + x) * 3
    return tuple(parts[3][o:o + 3])


class XfaLayout(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-xfa-layout-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.shots = os.environ.get("FOLVEX_SCREENSHOTS")

    def start(self, path):
        s = DISPLAY.start()
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        return c

    def page_rect(self, c):
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        return c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]

    def at(self, c, x, y):
        """Screen coordinates of a top-left page point."""
        x0, y0, x1, _ = self.page_rect(c)
        scale = (x1 - x0) / 612
        return x0 + x * scale, y0 + y * scale

    def test_opens_laid_out_fills_saves_and_reopens_as_it_is(self):
        path = os.path.join(self.folder, "form.pdf")
        fixture(self.folder, path)
        c = self.start(path)
        pages, fields = laid_out_notice(c)
        self.assertEqual((pages, fields), (1, 2))
        self.assertEqual(c.find(PLACEHOLDER), [])

        # The filled box and the picture where the template put them, once the laid-out page's
        # raster has reached the screen (it is drawn on the page pool, after the notice).
        def pixels():
            frames_drawn(c, 1)
            width, height, rows = png_rgba(c.screenshot()[1])

            def screen_pixel(x, y):
                sx, sy = self.at(c, x, y)
                self.assertTrue(0 <= sx < width and 0 <= sy < height, (x, y, sx, sy))
                row = rows[int(sy)]
                return tuple(row[int(sx) * 4:int(sx) * 4 + 3])
            seen = (screen_pixel(LOGO[0] + LOGO[2] / 2, LOGO[1] + LOGO[3] / 2),
                    screen_pixel(BOX[0] + 100, BOX[1] + 20), screen_pixel(BOX[0] + 250, BOX[1] + 20))
            return seen if seen[0] != (255, 255, 255) and seen[1] != (255, 255, 255) else None
        logo, box, outside = wait_until(pixels, 60, "the laid-out page on the screen")
        keep_screenshot(c, self.shots, "xfa-laid-out.png")

        # Filled, saved: /V and the datasets hold the value.
        x, y = self.at(c, CUSTOMER[0] + 150, CUSTOMER[1] + 10)
        c.call("ui.click", {"x": x, "y": y})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is not None, 30, "the field")
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.type", {"text": "Grace Hopper"})
        c.call("ui.key", {"key": "Enter", "modifiers": []})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30, "the value kept")
        before = os.path.getmtime(path)
        saved_with(c, path, "customer", "Grace Hopper")
        self.assertGreaterEqual(os.path.getmtime(path), before)
        self.assertIn("Pages:           1\n", subprocess.run(["pdfinfo", path], capture_output=True,
                                                              text=True).stdout)
        xml = os.path.join(self.folder, "packets.xml")
        with open(xml, "wb") as f:
            f.write(self.xfa_text(path))
        got = subprocess.run(["xmllint", "--nonet", "--xpath",
                              "string(//*[local-name()='data']//*[local-name()='customer'])", xml],
                             capture_output=True, text=True, check=True).stdout
        self.assertEqual(got.strip(), "Grace Hopper")

        # What MuPDF draws of the laid-out file is what the window showed.
        self.assert_near(logo, mutool_pixel(self.folder, path, LOGO[0] + 20, LOGO[1] + 10))
        self.assert_near(box, mutool_pixel(self.folder, path, BOX[0] + 100, BOX[1] + 20))
        self.assert_near(outside, mutool_pixel(self.folder, path, BOX[0] + 250, BOX[1] + 20))
        self.assert_near(logo, (0, 160, 0))
        self.assert_near(box, (255, 255, 0))

        # Reopened: the same notice, no second layout (one page, the same field count).
        size = os.path.getsize(path)
        again = self.start(path)
        self.assertEqual(laid_out_notice(again), (pages, fields))
        self.assertEqual(again.find(PLACEHOLDER), [])
        self.assertEqual(os.path.getsize(path), size)

    def test_letters_outside_the_standard_fonts_are_shown_and_saved_as_written(self):
        path = os.path.join(self.folder, "letters.pdf")
        write_xfa_pdf({"xfa": "stream", "packets": [{"name": None, "text": LETTERS_FORM}],
                       "needs_rendering": {"catalog": True}}, path)
        c = self.start(path)
        self.assertEqual(laid_out_notice(c), (1, 2))
        self.page_rect(c)

        # A Cyrillic city typed into its field, saved.
        x, y = self.at(c, CITY[0] + 100, CITY[1] + 12)
        c.call("ui.click", {"x": x, "y": y})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is not None, 30, "the field")
        c.call("ui.type", {"text": "Санкт-Петербург"})
        c.call("ui.key", {"key": "Enter", "modifiers": []})
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30, "the value kept")

        # The field's new appearance reaches the screen with the page's next raster: dark ink
        # inside the field's box (its frame left out).
        def city_drawn():
            frames_drawn(c, 1)
            _, _, rows = png_rgba(c.screenshot()[1])
            x0, y0 = self.at(c, CITY[0] + 4, CITY[1] + 4)
            x1, y1 = self.at(c, CITY[0] + 120, CITY[1] + CITY[3] - 4)
            return any(max(rows[y][x * 4:x * 4 + 3]) < 100
                       for y in range(int(y0), int(y1)) for x in range(int(x0), int(x1)))
        wait_until(city_drawn, 60, "the typed city on the screen")
        theme_shots(c, self.shots, "xfa-letters")
        saved_with(c, path, "city", "Санкт-Петербург")

        # The saved page's captions and texts, its data's value and the typed one read back as
        # written, with each built-in face embedded as a subset.
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                              check=True).stdout
        for want in ("申请表 — Заявление", "名前（全角）：", "Город:", "山田 太郎", "Санкт-Петербург"):
            self.assertIn(want, text)
        self.assertNotIn("?", text)
        rows = subprocess.run(["pdffonts", path], capture_output=True, text=True,
                              check=True).stdout.splitlines()[2:]
        faces = [r.split()[0] for r in rows if not r.startswith("Helvetica ")]
        self.assertGreaterEqual(len(faces), 2, rows)
        for row in rows:
            if not row.startswith("Helvetica "):
                self.assertRegex(row, r"^[A-Z]{6}\+\S+ .* yes +yes +yes ", row)

    def test_a_button_asking_for_a_file_address_opens_nothing(self):
        path = os.path.join(self.folder, "button.pdf")
        fixture(self.folder, path)
        c = self.start(path)
        laid_out_notice(c)
        x, y = self.at(c, BUTTON[0] + 40, BUTTON[1] + 10)
        c.call("ui.click", {"x": x, "y": y})
        prefix = "A button in this document tried to open an address Folvex won't open: "

        def refused():
            return [w for w in c.widgets(limit=100000) if (w.get("label") or "").startswith(prefix)]
        wait_until(refused, 30, "the refusal")
        # Nothing was asked of the desktop: no prompt to open an address.
        self.assertEqual([w for w in c.widgets(limit=100000)
                          if "file:///etc/passwd" in (w.get("label") or "") and
                          not (w.get("label") or "").startswith(prefix)], [])

    def test_a_form_that_cannot_be_laid_out_says_why(self):
        path = os.path.join(self.folder, "broken.pdf")
        spec = {"xfa": "stream", "needs_rendering": {"catalog": True},
                "packets": [{"name": None, "text": "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">"
                             "<template><subform name=\"form1\"></template></xdp:xdp>"}]}
        write_xfa_pdf(spec, path)
        c = self.start(path)
        prefix = (PLACEHOLDER + " This dynamic XFA form could not be laid out: the XFA template "
                  "could not be read: template XML: ")
        wait_until(lambda: [w for w in c.widgets(limit=100000)
                            if (w.get("label") or "").startswith(prefix)], 60, "the reason")

    def test_the_window_answers_while_a_large_form_is_laid_out(self):
        # One subform of eight fields a page (the frames bench's form): the layout runs on the
        # opening's own thread, not the window's.
        count, per_page = 500, 8
        path = os.path.join(self.folder, "large.pdf")
        subprocess.run(["/usr/bin/python3", LARGE_FORM, path, str(count)], capture_output=True,
                       check=True)
        s = DISPLAY.start()
        c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)
        c.call("ui.open", {"path": path})
        laying = "Laying out this dynamic XFA form from its template\u2026"
        answered, seen = [], []

        def laid_out():
            # The window answers whatever the layout's progress; the placeholder's own notice
            # never shows while the form is being laid out.
            answered.append(c.call("ui.state")["active"] is not None)
            labels = [w.get("label") or "" for w in c.widgets(limit=100000)]
            self.assertNotIn(PLACEHOLDER, labels)
            if laying in labels:
                if not seen:
                    keep_screenshot(c, self.shots, "xfa-laying-out.png")
                seen.append(len(answered))
            return any(l.startswith("Dynamic XFA form laid out from its template: ") for l in labels)
        # Five hundred pages under a sanitizer on a machine whose every processor is busy can take
        # many minutes; the window's answers meanwhile are what the test is about.
        wait_until(laid_out, 1200, "the laid-out notice")
        self.assertTrue(all(answered))
        # Whether a poll fell inside the layout depends on the machine; it is told, not asserted.
        print(f"polls during the layout: {len(seen)} of {len(answered)}", file=sys.stderr)
        self.assertEqual(laid_out_notice(c), (count, count * per_page))
        self.assertEqual(c.find(laying), [])
        wait_until(lambda: [d["pages"] for d in c.call("ui.state")["documents"]] == [count], 60,
                   "every laid-out page in the view")
        frames_drawn(c, 3)
        keep_screenshot(c, self.shots, "xfa-large-laid-out.png")

    def xfa_text(self, path):
        """The saved form's XFA packets, decoded, in order."""
        objects = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True,
                                            check=True, text=True).stdout)["qpdf"][1]
        root = next(v["value"] for k, v in objects.items()
                    if "value" in v and isinstance(v["value"], dict) and v["value"].get("/AcroForm"))
        form = root["/AcroForm"]
        if isinstance(form, str):
            form = objects["obj:" + form]["value"]
        xfa = form["/XFA"]
        refs = [xfa] if isinstance(xfa, str) else [e for e in xfa if e.endswith(" R")]
        return b"".join(subprocess.run(["qpdf", f"--show-object={r.split()[0]}",
                                        "--filtered-stream-data", path], capture_output=True,
                                       check=True).stdout for r in refs)

    def assert_near(self, a, b, tolerance=40):
        self.assertEqual((len(a), len(b)), (3, 3))
        self.assertTrue(all(abs(int(x) - int(y)) <= tolerance for x, y in zip(a, b)), (a, b))


if __name__ == "__main__":
    unittest.main()
