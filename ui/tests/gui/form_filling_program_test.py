"""Filling a form on the page of the real program under a private Xvfb: a small AcroForm written
here as PDF text and normalised by qpdf (text fields, a read-only and a hidden one, a date field,
two amounts and their product, a combo box and one that takes typed text, a check box, three
radio buttons, a field on page 2, a submit button). A click opens the editor over the widget,
typing and Tab move through the fields, Escape keeps the old value (the field keeping the
keyboard), a refused value falls back to the last good one while the keyboard moves on, amounts
keep letters out as they are typed, the combo's pop-up and the date picker choose values, check
boxes and radios toggle; the saved file is read back by qpdf (--check, --json=2), pdftk and
mutool. A form that asks viewers to make appearances shows its values at opening (tesseract reads
them off the screen) and keeps its bytes until a save. Screenshots of the editor, the pop-up, the
typed drop-down and the calendar are kept in both themes (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn,  # noqa: E402
                            keep_screenshot, mutool_pixels, pdftk_field_values, png_rgba,
                            scripted_dialogs, wait_for_one, wait_until)
from panel_steps import panel_nodes, show_tab  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "pdftk", "tesseract", "convert"), corpus=("qpdf/minimal-signed-restricted.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# name: (page, rect, more of the field dictionary)
# A product of the two amounts, read-only (Tab passes it by).
PRODUCT = ("/FT /Tx /Ff 1 /AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"PRD\", "
           "new Array \\(\"amount\", \"price\"\\)\\);) >> >>")
NUMBER = ("/FT /Tx /AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> "
          "/K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> >>")
TEXT = {
    "prd": (0, [72, 180, 272, 210], PRODUCT),
    "name": (0, [72, 700, 272, 730], "/FT /Tx /MaxLen 20"),
    "notes": (0, [72, 600, 272, 660], "/FT /Tx /Ff 4096"),
    "locked": (0, [300, 700, 500, 730], "/FT /Tx /Ff 1 /V (kept)"),
    "hidden": (0, [300, 600, 500, 630], "/FT /Tx", 2),
    "date": (0, [72, 540, 272, 570],
             "/FT /Tx /V (03/15/2024) /AA << /F << /S /JavaScript /JS "
             "(AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);) >> /K << /S /JavaScript /JS "
             "(AFDate_KeystrokeEx\\(\"mm/dd/yyyy\"\\);) >> >>"),
    "combo": (0, [300, 540, 500, 570],
              "/FT /Ch /Ff 131072 /Opt [[(a) (Apple)] [(b) (Banana)] [(c) (Cherry)]] /V (a)"),
    # A drop-down that takes typed text (combo and edit flags), as other readers' test forms have.
    "fruit": (0, [410, 400, 560, 430],
              "/FT /Ch /Ff 393216 /Opt [(Apple) (Banana) (Cherry)] /V (Apple)"),
    "pick": (0, [300, 640, 500, 690], "/FT /Ch /Ff 2097152 /Opt [(red) (green) (blue)]"),
    "secret": (0, [72, 380, 272, 410], "/FT /Tx /Ff 8192"),
    "when": (0, [72, 240, 272, 270],
             "/FT /Tx /V (soon) /AA << /F << /S /JavaScript /JS "
             "(AFDate_FormatEx\\(\"mm/dd/yyyy\"\\);) >> >>"),
    "second": (1, [72, 700, 272, 730], "/FT /Tx"),
    "submit": (0, [300, 400, 400, 430],
               "/FT /Btn /Ff 65536 /A << /S /SubmitForm /F (https://example.org/form) >>"),
    "price": (0, [300, 440, 500, 470], NUMBER),
    "amount": (0, [300, 480, 500, 510], NUMBER),
}
# Push buttons in a row at y 300 to 330: name, action.
BUTTONS = {
    "reset": "/A << /S /ResetForm /Fields [(name) (notes)] >>",
    "keep": "/A << /S /ResetForm /Fields [(name)] /Flags 1 >>",
    "hide": "/A << /S /Hide /T (notes) >>",
    "next": "/A << /S /Named /N /NextPage >>",
    "web": "/A << /S /URI /URI (https://example.org/help) >>",
    "js": "/A << /S /URI /URI (javascript:alert\\(1\\)) >>",
    "save": "/A << /S /Named /N /Save >>",
    "none": "",
    "icon": "/A << /S /JavaScript /JS (event.target.buttonImportIcon\\(\\);) >>",
}
for i, (name, action) in enumerate(BUTTONS.items()):
    x = 40 + 60 * i
    TEXT[name] = (0, [x, 300, x + 50, 330], "/FT /Btn /Ff 65536 " + action)
# A go-to whose page number (zero-based) lies past the second and last page.
TEXT["far"] = (0, [300, 240, 400, 270], "/FT /Btn /Ff 65536 /A << /S /GoTo /D [9 /Fit] >>")


def on_off(name):
    return (f"/AP << /N << /{name} 90 0 R /Off 91 0 R >> >>")


def fixture(path):
    """The form as PDF text, its cross-references rebuilt by qpdf."""
    objects = {}
    annots = {0: [], 1: []}
    fields = []
    n = 10
    for name, spec in TEXT.items():
        page, rect, more = spec[0], spec[1], spec[2]
        flags = spec[3] if len(spec) > 3 else 4
        objects[n] = (f"<< /Type /Annot /Subtype /Widget /T ({name}) {more} /Rect "
                      f"[{' '.join(map(str, rect))}] /F {flags} /DA (/Helv 0 Tf 0 g) /P {3 + page} 0 R >>")
        annots[page].append(n)
        fields.append(n)
        n += 1
    box = n
    objects[box] = ("<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [72 480 92 500] /F 4 "
                    f"/V /Off /AS /Off {on_off('Yes')} /P 3 0 R >>")
    annots[0].append(box)
    fields.append(box)
    radio = n + 1
    kids = []
    for i, state in enumerate(("one", "two", "three")):
        k = radio + 1 + i
        x = 72 + 40 * i
        objects[k] = (f"<< /Type /Annot /Subtype /Widget /Parent {radio} 0 R /Rect [{x} 440 {x + 20} 460] "
                      f"/F 4 /AS /Off {on_off(state)} /P 3 0 R >>")
        annots[0].append(k)
        kids.append(k)
    objects[radio] = (f"<< /FT /Btn /Ff 49152 /T (radio) /Kids [{' '.join(f'{k} 0 R' for k in kids)}] >>")
    fields.append(radio)
    # The on state a dark square, the off state nothing.
    mark = "0 g 4 4 12 12 re f"
    objects[90] = f"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length {len(mark)} >>\nstream\n{mark}\nendstream"
    objects[91] = "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 5 >>\nstream\n% off\nendstream"
    objects[1] = ("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields ["
                  + " ".join(f"{f} 0 R" for f in fields)
                  + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>")
    objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"
    for page in (0, 1):
        objects[3 + page] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                             f"/Annots [{' '.join(f'{a} 0 R' for a in annots[page])}] >>")
    objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    write_objects(objects, path)


def write_objects(objects, path):
    """The objects {number: body} as PDF text, catalog 1, their cross-references rebuilt by qpdf."""
    text = "%PDF-1.7\n" + "".join(f"{k} 0 obj\n{v}\nendobj\n" for k, v in sorted(objects.items()))
    text += f"trailer\n<< /Root 1 0 R /Size {max(objects) + 1} >>\n%%EOF\n"
    raw = path + ".raw"
    with open(raw, "w") as f:
        f.write(text)
    r = subprocess.run(["qpdf", raw, path], capture_output=True, text=True)
    assert r.returncode in (0, 3), r.stderr  # 3: repaired with warnings, as meant
    os.remove(raw)


# A form that asks viewers to make appearances, shaped as office suites export theirs: values in
# /V, /NeedAppearances true and empty normal appearance streams.
ASKING = {"first": ([72, 680, 272, 710], "Alice"), "last": ([72, 620, 272, 650], "Bob")}


def asking_fixture(path):
    objects = {}
    fields = []
    for i, (name, (rect, value)) in enumerate(ASKING.items()):
        widget, empty = 10 + 2 * i, 11 + 2 * i
        objects[widget] = (f"<< /Type /Annot /Subtype /Widget /FT /Tx /T ({name}) /V ({value}) "
                           f"/Rect [{' '.join(map(str, rect))}] /F 4 /DA (/Helv 12 Tf 0 g) "
                           f"/MK << /BC [0 0 0] >> /AP << /N {empty} 0 R >> /P 3 0 R >>")
        objects[empty] = ("<< /Type /XObject /Subtype /Form /BBox [0 0 200 30] /Length 0 >>\n"
                          "stream\n\nendstream")
        fields.append(widget)
    objects[1] = ("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields ["
                  + " ".join(f"{f} 0 R" for f in fields)
                  + "] /NeedAppearances true /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> "
                  ">> >>")
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[3] = ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots ["
                  + " ".join(f"{f} 0 R" for f in fields) + "] >>")
    objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    write_objects(objects, path)


# A form shaped as other readers' test form of every field type: a text field, a plain
# drop-down, one that takes typed text (combo and edit flags) whose keystroke and format scripts
# say what they saw, and a list box.
KINDS = {
    "Text_Normal": ([72, 700, 272, 730], "/FT /Tx"),
    "Combo1": ([72, 640, 272, 670], "/FT /Ch /Ff 131072 /Opt [(Apple) (Banana) (Cherry)]"),
    "Combo_Editable": ([72, 580, 272, 610],
                       "/FT /Ch /Ff 393216 /Opt [(Foo) (Bar) (Qux)] /AA << "
                       "/K << /S /JavaScript /JS (if \\(event.willCommit\\) "
                       "console.println\\(\"committed \" + event.value\\);) >> "
                       "/F << /S /JavaScript /JS (event.value = \"<\" + event.value + \">\";) >> >>"),
    "Listbox_SingleSelect": ([72, 480, 272, 550], "/FT /Ch /Opt [(Alpha) (Beta) (Gamma)]"),
}

# A tax form's reset button as real forms write it: two amounts kept by the number scripts and a
# push button whose script reaches the document through its own field.
AMOUNTS = {"montant_1": [300, 700, 500, 730], "montant_2": [300, 640, 500, 670]}
RESET_BUTTON = [300, 560, 420, 590]


def one_page_form(path, widgets):
    """A one-page form of {name: (rect, more of the field dictionary)}."""
    objects, fields = {}, []
    for i, (name, (rect, more)) in enumerate(widgets.items()):
        objects[10 + i] = (f"<< /Type /Annot /Subtype /Widget /T ({name}) {more} /Rect "
                           f"[{' '.join(map(str, rect))}] /F 4 /DA (/Helv 12 Tf 0 g) "
                           "/MK << /BC [0 0 0] >> /P 3 0 R >>")
        fields.append(10 + i)
    refs = " ".join(f"{f} 0 R" for f in fields)
    objects[1] = (f"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [{refs}] "
                  "/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>")
    objects[2] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[3] = f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [{refs}] >>"
    objects[5] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    write_objects(objects, path)


def reset_form_fixture(path):
    number = ("/FT /Tx /AA << /F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", "
              "true\\);) >> /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", "
              "true\\);) >> >>")
    widgets = {name: (rect, number) for name, rect in AMOUNTS.items()}
    # "Réinitialiser", its name and caption in PDFDocEncoding.
    widgets["R\\351initialiser"] = (RESET_BUTTON, "/FT /Btn /Ff 65536 /MK << /CA (R\\351initialiser) "
                                    "/BG [0.8 0.8 0.8] >> /A << /S /JavaScript "
                                    "/JS (event.target.doc.resetForm\\(\\);) >>")
    one_page_form(path, widgets)

def acroform(path):
    """Every field's value by full name, as qpdf reads them."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f["value"] for f in j["acroform"]["fields"]}


def panel_value(c, name):
    """The value the Fields panel shows after the field's row; none when it shows none."""
    nodes = panel_nodes(c, required=False)
    for i, w in enumerate(nodes):
        if w["role"] == "Button" and w.get("label") == name:
            following = nodes[i + 1] if i + 1 < len(nodes) else {}
            return following.get("label") if following.get("role") == "Label" else None
    return None


def inked(w, rgb, rect):
    """Whether a dark pixel lies inside the page rectangle (x0, y0, x1, y1, y up, 792 high)."""
    x0, y0, x1, y1 = (int(v) for v in rect)
    for y in range(792 - y1 + 1, 792 - y0 - 1):
        for x in range(x0 + 1, x1 - 1):
            i = (y * w + x) * 3
            if max(rgb[i:i + 3]) < 128:
                return True
    return False


def shoot(c, name):
    keep_screenshot(c, SHOTS, name)


def shoot_themes(c, stem):
    """Screenshots {stem}-light.png and {stem}-dark.png; the light theme again afterwards."""
    for theme in ("light", "dark"):
        c.call("ui.command", {"id": f"view.theme.{theme}"})
        frames_drawn(c, 3)
        shoot(c, f"{stem}-{theme}.png")
    c.call("ui.command", {"id": "view.theme.light"})


class Page:
    """Screen points of page points (y up) on the first page on the screen."""

    def __init__(self, c):
        self.c = c
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        self.x0, self.y0, self.scale = x0, y0, (x1 - x0) / 612

    def at(self, x, y):
        return [self.x0 + x * self.scale, self.y0 + (792 - y) * self.scale]

    def screen_rect(self, r):
        a, b = self.at(r[0], r[3]), self.at(r[2], r[1])
        return [a[0], a[1], b[0], b[1]]

    def click(self, x, y):
        px, py = self.at(x, y)
        self.c.call("ui.click", {"x": px, "y": py})
        frames_drawn(self.c, 3)

    def click_field(self, name):
        r = TEXT[name][1]
        self.click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)


class FormFilling(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-form-filling-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "form.pdf")
        fixture(self.path)

    def start(self, path, env=None):
        s = DISPLAY.start(env=env)
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        return c, Page(c)

    def focus(self, c):
        return c.call("ui.state")["active"]["form_focus"]

    def key(self, c, key, *modifiers):
        c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(c, 3)

    def test_fills_the_form_and_saves_every_value(self):
        c, page = self.start(self.path)
        page.click_field("name")
        editor = wait_for_one(c, "name", "TextInput")
        want = page.screen_rect(TEXT["name"][1])
        for got, expected in zip(editor["rect"], want):
            self.assertAlmostEqual(got, expected, delta=1.0)
        c.call("ui.type", {"text": "Ada"})
        frames_drawn(c, 2)
        shoot_themes(c, "form-editor")
        # Tab: the next fillable widget (the read-only and the hidden ones are skipped).
        self.key(c, "Tab")
        wait_until(lambda: self.focus(c) == "notes", 30, "the notes field")
        self.key(c, "Tab", "shift")
        wait_until(lambda: self.focus(c) == "name", 30, "back to the name")
        wait_until(lambda: (c.find("name", "TextInput") or [{}])[0].get("value") == "Ada", 30,
                   "the committed name")
        # Escape keeps the old value and queues nothing; the field keeps the keyboard.
        c.call("ui.type", {"text": "zzz"})
        self.key(c, "Escape")
        self.assertEqual(self.focus(c), "name")
        wait_until(lambda: (c.find("name", "TextInput") or [{}])[0].get("value") == "Ada", 30,
                   "the old name back")
        # Enter in a multi-line field stays; in a one-line field commits.
        page.click_field("notes")
        c.call("ui.type", {"text": "line"})
        self.key(c, "Enter")
        self.assertEqual(self.focus(c), "notes")
        self.key(c, "Escape")
        # The combo's pop-up and a click on an option.
        page.click_field("combo")
        option = wait_for_one(c, "Banana", "Button", clickable=True)
        shoot_themes(c, "form-choices")
        c.call("ui.click", {"id": option["id"]})
        frames_drawn(c, 3)
        wait_until(lambda: self.focus(c) is None, 30, "the pop-up to close")
        # A click on a list's row chooses it where it is shown (a tick: the list takes several)
        # and the list keeps the keyboard; Enter opens every option with its ticks and "Done".
        page.click(400, 653)  # the third row, blue
        wait_until(lambda: self.focus(c) == "pick", 30, "the list keeping the keyboard")
        self.assertFalse(c.find("red", "CheckBox"), "no pop-up copy of the list")
        self.key(c, "Enter")
        self.assertEqual(wait_for_one(c, "blue", "CheckBox")["toggled"], "true")
        c.call("ui.click", {"id": wait_for_one(c, "red", "CheckBox", clickable=True)["id"]})
        frames_drawn(c, 2)
        c.click_widget("Done", "Button")
        wait_until(lambda: self.focus(c) is None, 30, "the list to be committed")
        # A password field never shows its text to other programs.
        page.click_field("secret")
        c.call("ui.type", {"text": "hunter2"})
        frames_drawn(c, 2)
        field = wait_for_one(c, "secret", "PasswordInput")
        self.assertNotIn("value", field)
        self.assertNotIn("hunter2", json.dumps(c.widgets(limit=100000)))
        self.key(c, "Enter")
        # The date picker opens on the field's month.
        page.click_field("date")
        wait_for_one(c, "March 2024", "Label")
        shoot_themes(c, "form-calendar")
        c.click_widget("Next month", "Button")
        frames_drawn(c, 2)
        wait_for_one(c, "April 2024", "Label")
        c.click_widget("20", "Button")
        frames_drawn(c, 3)
        wait_until(lambda: self.focus(c) is None, 30, "the date to be committed")
        # A check box and a radio button.
        page.click(82, 490)
        page.click(122, 450)
        # The submit button only explains.
        page.click(350, 415)
        toast = wait_until(lambda: c.call("ui.state").get("notice"), 30, "the submit toast")
        self.assertIn("submits the form to https://example.org/form", json.dumps(toast))
        c.call("ui.command", {"id": "file.save"})
        frames_drawn(c, 4)
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        values = acroform(self.path)
        self.assertEqual(values["name"], "u:Ada")
        self.assertEqual(values["date"], "u:04/20/2024")
        self.assertEqual(values["combo"], "u:b")
        self.assertEqual(values["box"], "/Yes")
        self.assertEqual(values["radio"], "/two")
        self.assertEqual(values["locked"], "u:kept")
        self.assertEqual(values["pick"], ["u:blue", "u:red"])
        self.assertEqual(values["secret"], "u:hunter2")
        text = subprocess.run(["mutool", "draw", "-F", "txt", "-o", "-", self.path, "1"],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("Ada", text)
        self.assertIn("04/20/2024", text)
        # Ink inside each filled widget of the page as mutool draws it.
        w, h, rgb = mutool_pixels(self.path, self.folder)
        for name in ("name", "date", "combo", "pick"):
            with self.subTest(widget=name):
                self.assertTrue(inked(w, rgb, TEXT[name][1]), name)
        self.assertTrue(inked(w, rgb, [72, 480, 92, 500]), "the check box")
        self.assertTrue(inked(w, rgb, [112, 440, 132, 460]), "the chosen radio")

    def notice(self, c, text):
        return wait_until(lambda: text in (c.call("ui.state").get("notice") or ""), 30,
                          lambda: f"the notice {text!r} (now {c.call('ui.state').get('notice')!r}, "
                                  f"focus {self.focus(c)!r})")

    def saved(self, c):
        c.call("ui.command", {"id": "file.save"})
        frames_drawn(c, 4)
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", self.path],
                                      capture_output=True, check=True, text=True).stdout)
        return {f["fullname"]: f for f in j["acroform"]["fields"]}

    def type_into(self, c, page, name, text):
        page.click_field(name)
        wait_until(lambda: self.focus(c) == name, 30, f"the {name} field")
        c.call("ui.type", {"text": text})
        self.key(c, "Enter")

    def press(self, c, page, name):
        page.click_field(name)

    def test_a_form_asking_for_appearances_shows_its_values_and_stays_unchanged(self):
        path = os.path.join(self.folder, "asking.pdf")
        asking_fixture(path)
        with open(path, "rb") as f:
            original = f.read()
        c, page = self.start(path)

        def read(name):
            """What tesseract reads in the field's box on the screen, once the box has ink."""
            rect = page.screen_rect(ASKING[name][0])
            box = [int(rect[0]) + 4, int(rect[1]) + 4, int(rect[2]) - 4, int(rect[3]) - 4]
            _, png = c.screenshot(box)
            w, h, rows = png_rgba(png)
            if not any(max(row[4 * x:4 * x + 3]) < 110 for row in rows for x in range(w)):
                return None
            crop = os.path.join(self.folder, f"{name}.png")
            with open(crop, "wb") as f:
                f.write(png)
            # Enlarged for the recogniser, which reads text of 12 pixels poorly.
            subprocess.run(["convert", crop, "-resize", "400%", crop], check=True)
            return subprocess.run(["tesseract", crop, "-", "--psm", "7"], capture_output=True,
                                  text=True).stdout.strip()
        for name, (_, value) in ASKING.items():
            with self.subTest(field=name):
                self.assertEqual(wait_until(lambda: read(name), 60, f"ink in {name}"), value)
        shoot_themes(c, "form-asking")
        # Shown, not written: the file keeps its bytes until a save.
        with open(path, "rb") as f:
            self.assertEqual(f.read(), original)
        # A save writes an appearance for the field it changed; the other keeps the file's.
        page.click((ASKING["last"][0][0] + ASKING["last"][0][2]) / 2,
                   (ASKING["last"][0][1] + ASKING["last"][0][3]) / 2)
        wait_until(lambda: self.focus(c) == "last", 30, "the last field")
        c.call("ui.key", {"key": "End", "modifiers": []})
        c.call("ui.type", {"text": "by"})
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the value kept")
        self.path = path
        fields = self.saved(c)
        self.assertEqual(fields["first"]["value"], "u:Alice")
        self.assertEqual(fields["last"]["value"], "u:Bobby")

        def normal_length(name):
            j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True,
                                          check=True, text=True).stdout)["qpdf"][1]
            widget = next(v["value"] for v in j.values()
                          if isinstance(v.get("value"), dict) and v["value"].get("/T") == "u:" + name)
            stream = j["obj:" + widget["/AP"]["/N"]]["stream"]["dict"]
            return stream["/Length"]
        self.assertEqual(normal_length("first"), 0)
        self.assertGreater(normal_length("last"), 0)

    def test_letters_of_every_script_show_in_the_window_and_the_saved_file(self):
        c, page = self.start(self.path)
        lines = ["Łukasz Ωmega Привет", "東京 北京 مرحبا שלום"]
        page.click_field("notes")
        wait_until(lambda: self.focus(c) == "notes", 30, "the notes field")
        c.call("ui.type", {"text": lines[0]})
        self.key(c, "Enter")
        c.call("ui.type", {"text": lines[1]})
        frames_drawn(c, 2)
        shoot(c, "form-scripts-editor.png")  # the editor shows what is typed
        self.key(c, "Tab")
        wait_until(lambda: self.focus(c) != "notes", 30, "the notes committed")
        self.key(c, "Escape")  # closes the next field's editor
        self.key(c, "Escape")  # and leaves the form
        wait_until(lambda: self.focus(c) is None, 30, "no editor open")
        frames_drawn(c, 4)
        # The window draws the field from its appearance: look at these.
        shoot_themes(c, "form-scripts")
        fields = self.saved(c)
        self.assertEqual(fields["notes"]["value"], "u:" + "\n".join(lines))
        text = subprocess.run(["pdftotext", self.path, "-"], capture_output=True, text=True,
                              check=True).stdout
        flat = "".join(ch for ch in text if not ch.isspace() and not "\u202a" <= ch <= "\u202e")
        for line in lines:
            self.assertIn(line.replace(" ", ""), flat)
        self.assertNotIn("?", text)
        dump = subprocess.run(["pdftk", self.path, "dump_data_fields_utf8"], capture_output=True,
                              text=True, check=True).stdout
        self.assertIn("FieldValue: " + lines[0], dump)
        w, h, rgb = mutool_pixels(self.path, self.folder)
        self.assertTrue(inked(w, rgb, TEXT["notes"][1]))

    def editor_ink(self, c, name):
        """The dark columns inside the open editor of a field: a sorted list of screen x."""
        r = wait_for_one(c, name, "TextInput")["rect"]
        _, png = c.screenshot()
        _, _, rows = png_rgba(png)
        x0, y0, x1, y1 = (int(round(v)) for v in r)
        return sorted({x for y in range(y0 + 2, y1 - 2) for x in range(x0 + 2, x1 - 2)
                       if max(rows[y][4 * x:4 * x + 3]) < 110})

    @staticmethod
    def runs(columns):
        """Stretches of neighbouring columns: how many separate pieces of ink stand in a row."""
        return sum(1 for i, x in enumerate(columns) if i == 0 or x > columns[i - 1] + 1)

    def test_right_to_left_letters_show_in_the_editor_as_the_appearance_sets_them(self):
        c, page = self.start(self.path)
        # Hebrew in display order: typed first, shown rightmost, and the caret after the last
        # letter typed stands at the left of the word. Home takes it to the right end.
        page.click_field("name")
        wait_until(lambda: self.focus(c) == "name", 30, "the name field")
        c.call("ui.type", {"text": "\u05E9\u05DC\u05D5\u05DD"})
        wait_until(lambda: wait_for_one(c, "name", "TextInput").get("value") == "\u05E9\u05DC\u05D5\u05DD",
                   30, "the typed word")
        frames_drawn(c, 3)
        at_end = self.editor_ink(c, "name")
        self.key(c, "Home")
        at_start = self.editor_ink(c, "name")
        only_end = sorted(set(at_end) - set(at_start))
        only_start = sorted(set(at_start) - set(at_end))
        self.assertTrue(only_end and only_start, (only_end, only_start))
        self.assertLess(max(only_end), min(only_start), "the caret moved from left to right")
        shoot_themes(c, "form-rtl-hebrew")
        self.key(c, "Escape")
        # Arabic joined: the letters of a word run into each other as in the saved appearance
        # (mutool draws it), not five separate letters.
        page.click_field("name")
        wait_until(lambda: self.focus(c) == "name", 30, "the name field")
        self.key(c, "A", "ctrl")
        c.call("ui.type", {"text": "\u0645\u0631\u062D\u0628\u0627"})
        wait_until(lambda: wait_for_one(c, "name", "TextInput").get("value") ==
                   "\u0645\u0631\u062D\u0628\u0627", 30, "the typed word")
        self.key(c, "Home")
        frames_drawn(c, 3)
        shoot_themes(c, "form-rtl-arabic")
        shown = self.editor_ink(c, "name")
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the value committed")
        fields = self.saved(c)
        self.assertEqual(fields["name"]["value"], "u:\u0645\u0631\u062D\u0628\u0627")
        w, h, rgb = mutool_pixels(self.path, self.folder)
        x0, y0, x1, y1 = TEXT["name"][1]
        drawn = sorted({x for y in range(792 - y1 + 2, 792 - y0 - 2) for x in range(x0 + 2, x1 - 2)
                        if max(rgb[(y * w + x) * 3:(y * w + x) * 3 + 3]) < 110})
        self.assertLessEqual(self.runs(drawn), 3, drawn)
        # The caret stands at the right end of the word, beside its first letter's joined form.
        self.assertLessEqual(self.runs(shown), self.runs(drawn) + 1, (shown, drawn))

    def test_buttons_reset_hide_turn_pages_and_explain(self):
        c, page = self.start(self.path)
        self.type_into(c, page, "name", "Ada")
        self.press(c, page, "keep")  # every field but the name
        self.assertEqual(self.saved(c)["name"]["value"], "u:Ada")
        self.assertIsNone(self.saved(c)["date"]["value"])
        self.press(c, page, "reset")  # the name and the notes, one step
        self.assertIsNone(self.saved(c)["name"]["value"])
        c.call("ui.command", {"id": "edit.undo"})
        self.notice(c, "Undid Clear form")
        self.assertEqual(self.saved(c)["name"]["value"], "u:Ada")
        self.press(c, page, "hide")
        self.assertEqual(self.saved(c)["notes"]["annotation"]["annotationflags"] & 2, 2)
        self.press(c, page, "save")
        self.notice(c, "save: the Save action isn't supported yet")
        self.press(c, page, "none")
        self.notice(c, "none has no action")
        self.press(c, page, "submit")
        self.notice(c, "submit submits the form to https://example.org/form; Folvex doesn't send "
                       "form data. Save the document to keep your entries.")
        self.press(c, page, "js")
        wait_until(lambda: c.call("ui.state").get("notice"), 30, "the refusal of the address")
        self.assertFalse(c.find("Open link", "Button"))
        self.press(c, page, "web")
        wait_for_one(c, "Open this web page?")
        self.key(c, "Escape")
        self.press(c, page, "next")
        wait_until(lambda: c.call("ui.state")["active"]["page"] == 2, 30, "page 2")
        # A go-to page 10 of 2 stops at the last page (a dropped action would say "far has no
        # action" and stay on page 1).
        c.call("ui.set", {"key": "page", "value": "1"})
        wait_until(lambda: c.call("ui.state")["active"]["page"] == 1, 30, "page 1 again")
        frames_drawn(c, 3)
        page = Page(c)
        self.press(c, page, "far")
        wait_until(lambda: c.call("ui.state")["active"]["page"] == 2, 30, "the last page")
        self.assertEqual(c.call("ui.state")["active"]["page"], 2)
        self.assertNotIn("far has no action", c.call("ui.state").get("notice") or "")

    def editor_value(self, c, name):
        return (c.find(name, "TextInput") or [{}])[0].get("value")

    def type_keys(self, c, text):
        """Each character in a frame of its own, as a hand types them."""
        for ch in text:
            c.call("ui.type", {"text": ch})
            frames_drawn(c, 2)

    def dump_fields(self):
        """pdftk's FieldName to FieldValue of the saved file (no value: absent)."""
        return pdftk_field_values(self.path)

    def test_a_refused_value_falls_back_and_the_keyboard_moves_on(self):
        c, page = self.start(self.path)
        self.type_into(c, page, "amount", "3")  # its last good value
        wait_until(lambda: self.focus(c) is None, 30, "the amount committed")
        # "-" is a number being typed, and no number once committed: a click on the other
        # amount commits it, the refusal is said, and the keyboard goes where the click was.
        page.click_field("amount")
        wait_until(lambda: self.focus(c) == "amount", 30, "the amount field")
        self.key(c, "A", "ctrl")
        c.call("ui.type", {"text": "-"})
        wait_until(lambda: self.editor_value(c, "amount") == "-", 30, "the minus typed")
        page.click_field("price")
        self.notice(c, "The value entered does not match the format of the field [ amount ]")
        wait_until(lambda: self.focus(c) == "price", 30, "the keyboard on the price")
        c.call("ui.type", {"text": "12.5"})
        wait_until(lambda: self.editor_value(c, "price") == "12.5", 30, "the price typed")
        frames_drawn(c, 3)
        self.assertEqual(self.focus(c), "price", "the price keeps the keyboard")
        self.assertEqual(c.find("amount", "TextInput"), [], "no editor on the amount")
        # Tab goes on as usual, and Save runs.
        self.key(c, "Tab")
        wait_until(lambda: self.focus(c) == "amount", 30, "Tab to the amount")
        wait_until(lambda: self.editor_value(c, "amount") == "3", 30, "the last good amount")
        self.key(c, "Escape")
        self.key(c, "Escape")
        fields = self.saved(c)
        self.assertEqual(fields["amount"]["value"], "u:3")
        self.assertEqual(fields["price"]["value"], "u:12.5")
        dumped = self.dump_fields()
        self.assertEqual((dumped["amount"], dumped["price"]), ("3", "12.5"))
        # Refused on Enter, the field keeps the keyboard at its last good value, selected.
        page.click_field("price")
        wait_until(lambda: self.focus(c) == "price", 30, "the price field")
        self.key(c, "A", "ctrl")
        c.call("ui.type", {"text": "."})
        self.key(c, "Enter")
        self.notice(c, "does not match the format of the field [ price ]")
        wait_until(lambda: self.editor_value(c, "price") == "12.5", 30, "the price back")
        self.assertEqual(self.focus(c), "price")
        c.call("ui.type", {"text": "4"})  # over the selected value
        wait_until(lambda: self.editor_value(c, "price") == "4", 30, "the new price")
        # A command while refused typing is open says why it waits, once; the field is back at
        # its last good value and the command runs when given again.
        self.key(c, "A", "ctrl")
        c.call("ui.type", {"text": "-"})
        self.key(c, "S", "command", "shift")
        self.notice(c, "Save as… didn't run: Fill in price failed")
        self.assertIsNone(c.call("ui.state")["dialog"])
        wait_until(lambda: self.editor_value(c, "price") == "12.5", 30, "the price back again")
        self.key(c, "Escape")
        page.click_field("name")
        c.call("ui.type", {"text": "Grace"})
        frames_drawn(c, 2)
        self.assertTrue(c.call("ui.quit")["needs_confirmation"])
        self.key(c, "Escape")  # the save prompt's Cancel
        page.click_field("name")
        self.assertEqual(self.saved(c)["name"]["value"], "u:Grace")
        c.call("ui.command", {"id": "edit.undo"})
        self.notice(c, "Undid Fill in name")
        self.assertIsNone(self.saved(c)["name"]["value"])
        self.assertEqual(self.saved(c)["price"]["value"], "u:12.5")

    def test_number_fields_keep_letters_out_and_an_empty_product_is_empty(self):
        c, _ = self.start(self.path)
        self.assertTrue(show_tab(c, "Form fields", "Fields"))
        frames_drawn(c, 3)
        page = Page(c)  # the panel moved the page
        page.click_field("price")
        wait_until(lambda: self.focus(c) == "price", 30, "the price field")
        self.type_keys(c, "7.5x9")
        wait_until(lambda: self.editor_value(c, "price") == "7.59", 30,
                   lambda: f"7.59 in the editor (now {self.editor_value(c, 'price')!r})")
        # What comes in at once, as a paste does, is checked as a whole.
        c.call("ui.type", {"text": "1a"})
        frames_drawn(c, 3)
        self.assertEqual(self.editor_value(c, "price"), "7.59")
        c.call("ui.type", {"text": "12"})
        wait_until(lambda: self.editor_value(c, "price") == "7.5912", 30, "digits at once")
        self.key(c, "Tab")
        wait_until(lambda: panel_value(c, "prd") == "7.5912", 60,
                   lambda: f"the product of one amount (now {panel_value(c, 'prd')!r})")
        self.key(c, "Escape")
        self.key(c, "Escape")
        # Every field but the name reset: the product of nothing is empty, not 1.
        self.press(c, page, "keep")
        wait_until(lambda: panel_value(c, "price") is None, 60, "the price reset")
        frames_drawn(c, 3)
        self.assertIsNone(panel_value(c, "prd"), "an empty product")
        fields = self.saved(c)
        self.assertIn(fields["prd"]["value"], (None, "u:"))
        self.assertIsNone(self.dump_fields().get("prd"))

    def test_a_drop_down_that_takes_typed_text_saves_it(self):
        c, page = self.start(self.path)
        page.click_field("fruit")
        wait_until(lambda: self.focus(c) == "fruit", 30, "the fruit field")
        wait_until(lambda: self.editor_value(c, "fruit") == "Apple", 30, "its value in an editor")
        wait_for_one(c, "Cherry", "Button")  # the options are still offered
        self.key(c, "A", "ctrl")
        c.call("ui.type", {"text": "zzz"})
        wait_until(lambda: self.editor_value(c, "fruit") == "zzz", 30, "the typed value")
        frames_drawn(c, 3)
        shoot_themes(c, "form-typed-choice")
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the typed value committed")
        fields = self.saved(c)
        self.assertEqual(fields["fruit"]["value"], "u:zzz")
        self.assertEqual(self.dump_fields()["fruit"], "zzz")
        text = subprocess.run(["mutool", "draw", "-F", "txt", "-o", "-", self.path, "1"],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("zzz", text, "the fresh appearance shows it")
        # The pointer on an option chooses it as in any drop-down; the editor lets it.
        page.click_field("fruit")
        wait_until(lambda: self.editor_value(c, "fruit") == "zzz", 30, "the typed value again")
        x0, y0, x1, y1 = wait_for_one(c, "Cherry", "Button")["rect"]
        c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        frames_drawn(c, 3)
        wait_until(lambda: self.focus(c) is None, 30, "the option chosen")
        self.assertEqual(self.saved(c)["fruit"]["value"], "u:Cherry")
        self.assertEqual(self.dump_fields()["fruit"], "Cherry")

    def test_the_arrows_choose_an_option_of_a_drop_down_that_takes_typed_text(self):
        path = os.path.join(self.folder, "kinds.pdf")
        one_page_form(path, KINDS)
        self.path = path
        c, page = self.start(path)
        rect = KINDS["Combo_Editable"][0]
        page.click((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        wait_until(lambda: self.focus(c) == "Combo_Editable", 30, "the drop-down's editor")
        c.call("ui.type", {"text": "Q"})
        wait_until(lambda: self.editor_value(c, "Combo_Editable") == "Q", 30, "the typed text")

        def lit():
            return [o["label"] for o in c.widgets(limit=100000)
                    if o.get("role") == "Button" and o.get("label") in ("Foo", "Bar", "Qux")
                    and o.get("focused")]
        self.assertEqual(lit(), [], "no option stands highlighted while typing")
        self.key(c, "ArrowDown")
        wait_until(lambda: lit() == ["Foo"], 30, "the first option highlighted")
        self.key(c, "ArrowDown")
        wait_until(lambda: lit() == ["Bar"], 30, "the second option highlighted")
        # The editor keeps the keyboard and the typed text meanwhile.
        self.assertEqual(self.editor_value(c, "Combo_Editable"), "Q")
        shoot_themes(c, "form-typed-choice-arrows")
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the option taken")
        fields = self.saved(c)
        self.assertEqual(fields["Combo_Editable"]["value"], "u:Bar")
        self.assertEqual(self.dump_fields()["Combo_Editable"], "Bar")
        # Its format script made the appearance; its keystroke script saw the option commit.
        text = subprocess.run(["mutool", "draw", "-F", "txt", "-o", "-", path, "1"],
                              capture_output=True, text=True, check=True).stdout
        self.assertIn("<Bar>", text)
        c.call("ui.command", {"id": "tools.js_console"})
        wait_for_one(c, "committed Bar", "Label")
        self.assertFalse([w for w in c.widgets(limit=100000)
                          if w.get("label", "").startswith("Error:")])
        c.call("ui.key", {"key": "Escape"})
        frames_drawn(c, 3)
        # Typing after the arrows gives the value back to the typed text; Up from the editor
        # stands on the option the text names.
        page.click((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        wait_until(lambda: self.editor_value(c, "Combo_Editable") == "Bar", 30, "the option again")
        self.key(c, "ArrowUp")
        wait_until(lambda: lit() == ["Bar"], 30, "the named option highlighted")
        self.key(c, "ArrowUp")
        wait_until(lambda: lit() == ["Foo"], 30, "the option above")
        self.key(c, "End")
        c.call("ui.type", {"text": "ney"})
        wait_until(lambda: self.editor_value(c, "Combo_Editable") == "Barney", 30, "the typing")
        wait_until(lambda: lit() == [], 30, "the highlight gone")
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the typed text committed")
        self.saved(c)
        self.assertEqual(self.dump_fields()["Combo_Editable"], "Barney")
        # Closed by Escape, the drop-down keeps the keyboard and opens on the arrows too.
        page.click((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        wait_until(lambda: self.editor_value(c, "Combo_Editable") == "Barney", 30, "the editor")
        self.key(c, "Escape")
        wait_until(lambda: not c.find("Foo", "Button"), 30, "the options closed")
        self.assertEqual(self.focus(c), "Combo_Editable")
        self.key(c, "ArrowDown")
        wait_until(lambda: lit() == ["Foo"], 30, "the options open on the first")
        self.key(c, "Enter")
        wait_until(lambda: self.focus(c) is None, 30, "the first option taken")
        self.saved(c)
        self.assertEqual(self.dump_fields()["Combo_Editable"], "Foo")

    def test_a_reset_button_reaches_the_document_through_its_field(self):
        path = os.path.join(self.folder, "reset.pdf")
        reset_form_fixture(path)
        self.path = path
        c, page = self.start(path)

        def inked_on_screen(rect):
            """Dark pixels inside the widget's box on the screen (its border left out)."""
            x0, y0, x1, y1 = page.screen_rect(rect)
            width, _, rows = png_rgba(c.screenshot()[1])
            return sum(1 for y in range(int(y0) + 4, int(y1) - 4)
                       for x in range(int(x0) + 4, int(x1) - 4)
                       if max(rows[y][4 * x:4 * x + 3]) < 100)
        for name, text in zip(AMOUNTS, ("12", "34")):
            r = AMOUNTS[name]
            page.click((r[0] + r[2]) / 2, (r[1] + r[3]) / 2)
            wait_until(lambda: self.focus(c) == name, 30, f"the {name} editor")
            c.call("ui.type", {"text": text})
            wait_until(lambda: self.editor_value(c, name) == text, 30, "the typed amount")
            self.key(c, "Enter")
            wait_until(lambda: self.focus(c) is None, 30, "the amount committed")
        self.saved(c)
        self.assertEqual(self.dump_fields()["montant_1"], "12")
        self.assertEqual(self.dump_fields()["montant_2"], "34")
        for r in AMOUNTS.values():
            wait_until(lambda: inked_on_screen(r), 30, "the amount shown")
        page.click((RESET_BUTTON[0] + RESET_BUTTON[2]) / 2, (RESET_BUTTON[1] + RESET_BUTTON[3]) / 2)
        for r in AMOUNTS.values():
            wait_until(lambda: not inked_on_screen(r), 30, "the amount emptied on the screen")
        shoot_themes(c, "form-reset-by-script")
        fields = self.saved(c)
        dump = self.dump_fields()
        for name in AMOUNTS:
            with self.subTest(field=name):
                self.assertIsNone(fields[name]["value"])
                self.assertIn(dump[name], (None, ""))
        c.call("ui.command", {"id": "tools.js_console"})
        wait_for_one(c, "Output appears here.", "Label")
        self.assertFalse([w for w in c.widgets(limit=100000)
                          if w.get("label", "").startswith("Error:")])

    def test_the_button_picture_is_read_safely_from_the_chosen_file(self):
        env, script, log = scripted_dialogs(self.folder)
        c, page = self.start(self.path, env=env)
        fifo = os.path.join(self.folder, "pipe.png")
        os.mkfifo(fifo)
        answer_next_dialog(script, [fifo])
        self.press(c, page, "icon")
        # A FIFO is refused at once instead of blocking the window.
        self.notice(c, "Couldn't read " + fifo + ": ")
        wait_until(lambda: os.path.exists(log), 30, "the dialog's log")
        with open(log) as f:
            self.assertIn("Select Icon", f.read())
        picture = os.path.join(self.folder, "icon.png")
        with open(picture, "wb") as f:
            f.write(bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                                  "1f15c4890000000d49444154789c6360000002000154a24f5d000000"
                                  "0049454e44ae426082"))
        answer_next_dialog(script, [picture])
        self.press(c, page, "icon")
        # The engine cannot embed the picture yet and says so; the document stays as it was.
        self.notice(c, "Set the image of icon failed: ")
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])
        # Preset answers stand in for the dialog: a path at once (here the FIFO, refused as
        # before), then a list as the dialog's answer at the next frame; no dialog is shown.
        c.call("ui.set", {"key": "image-answer", "value": fifo})
        self.press(c, page, "icon")
        self.notice(c, "Couldn't read " + fifo + ": ")
        c.call("ui.set", {"key": "image-answers", "value": ""})
        c.call("ui.set", {"key": "image-answers", "value": picture})
        self.press(c, page, "icon")
        self.notice(c, "Set the image of icon failed: ")
        with open(log) as f:
            self.assertEqual(len([line for line in f if line.strip()]), 2)

    def test_tab_turns_to_page_two_and_wraps(self):
        c, page = self.start(self.path)
        # A text that is no date opens the calendar on today's month.
        page.click_field("when")
        wait_for_one(c, time.strftime("%B %Y"), "Label")
        # The field lies near the bottom of the view: the picker opens over it, every day of
        # the month and its header inside the view.
        frames_drawn(c, 3)
        vx0, vy0, vx1, vy1 = c.call("ui.state")["active"]["viewport"]
        field = page.screen_rect(TEXT["when"][1])
        self.assertGreater(field[3] + 250, vy1, "the fixture's field is near the bottom")
        days = [w for w in c.widgets(limit=100000)
                if w.get("role") == "Button" and w.get("label", "").isdigit()]
        self.assertGreaterEqual(len(days), 28)
        header = wait_for_one(c, "Previous month", "Button")["rect"]
        for d in days + [{"label": "header", "rect": header}]:
            with self.subTest(day=d["label"]):
                x0, y0, x1, y1 = d["rect"]
                self.assertTrue(vx0 <= x0 and x1 <= vx1 and vy0 <= y0 and y1 <= vy1, d)
                self.assertLessEqual(y1, field[1] + 1, "over the field, not on it")
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            shoot(c, f"form-calendar-above-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        self.key(c, "Escape")
        page.click_field("date")
        wait_for_one(c, "March 2024", "Label")
        self.key(c, "Escape")
        page.click_field("amount")
        # The push buttons, the check box and the radio group (one stop) follow in the page's
        # order; Tab reaching a button does not press it.
        for want in [*BUTTONS, "far", "box", "radio"]:
            self.key(c, "Tab")
            wait_until(lambda: self.focus(c) == want, 30, f"the focus on {want}")
        self.assertEqual(c.call("ui.state")["active"]["page"], 1, "next was not pressed")
        self.key(c, "Tab")
        wait_until(lambda: self.focus(c) == "second", 30, "the field on page 2")
        wait_until(lambda: c.call("ui.state")["active"]["page"] == 2, 30, "page 2")
        self.key(c, "Tab")
        wait_until(lambda: self.focus(c) == "name", 30, "the first field again")

    def test_read_only_and_restricted_documents_refuse(self):
        c, page = self.start(self.path)
        page.click_field("locked")
        self.notice(c, "locked is read-only")
        self.assertIsNone(self.focus(c))
        restricted = os.path.join(self.folder, "restricted.pdf")
        shutil.copy(DISPLAY.corpus("qpdf/minimal-signed-restricted.pdf"), restricted)
        c.call("ui.open", {"path": restricted})
        frames_drawn(c, 3)
        c.call("ui.set", {"key": "zoom", "value": "50"})  # the page's lower edge in the window
        frames_drawn(c, 3)
        j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", restricted],
                                      capture_output=True, check=True, text=True).stdout)
        sig = next(f for f in j["acroform"]["fields"] if f["fieldtype"] == "/Sig")
        obj = json.loads(subprocess.run(["qpdf", "--json=2", "--json-object=" + sig["object"].split()[0],
                                         restricted], capture_output=True, check=True,
                                        text=True).stdout)
        # The signature's widget is the empty rectangle at the page's lower left corner: the
        # click goes to that corner exactly as the program places the page.
        self.assertEqual(next(iter(obj["qpdf"][1].values()))["value"]["/Rect"], [0, 0, 0, 0])
        wait_until(lambda: len(c.call("ui.state")["documents"]) == 2, 30, "the second tab")
        x0, _, _, y1 = wait_until(lambda: c.call("ui.state")["active"]["pages_on_screen"], 30,
                                  "its page")[0]["rect"]
        c.call("ui.click", {"x": x0, "y": y1})
        frames_drawn(c, 3)
        self.notice(c, "The document's security settings don't allow filling in form fields")


if __name__ == "__main__":
    unittest.main()
