"""A form finished from the keyboard in the real program under a private Xvfb: one field of every
kind (text, check box, radio group, combo box, list boxes of one and of several choices, push
button, signature) in a file written here. From the first field Tab reaches every one in order;
Space ticks, chooses and presses; the arrows and Enter choose in the combo and list pop-ups, Space
ticks in a list of several choices; Enter on the empty signature field opens signing. The saved
file holds every value (qpdf --json=2). A click on a list box's row chooses it where it stands,
and Escape leaves a pop-up's value as it was. Without any click, Tab enters the form at its first
field (Shift+Tab at its last, also after a click beside the fields); Escape in the text editor
and in the open drop-down closes it with the value as it was, the field keeping the keyboard so
that Tab goes on from it."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, keep_screenshot, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

ORDER = ["name", "agree", "plan", "country", "size", "extras", "note", "clear", "sig"]
# The list box's rows as its appearance lays them out: 12-point text on rows 13.8 high from
# 3 points under the top edge (y = 540) of the widget.
LARGE_ROW_Y = 540 - 3 - 13.8 * 2.5


def write_form(path):
    """One page; the widgets listed on it in the order Tab is to follow."""
    font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects = {
        1: "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 9 0 R 10 0 R "
           "18 0 R 11 0 R 12 0 R 13 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 3 0 R >> >> >> >>",
        2: "<< /Type /Pages /Kids [14 0 R] /Count 1 >>",
        3: font,
        4: "<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [72 690 272 710] /P 14 0 R "
           "/F 4 /DA (/Helv 12 Tf 0 g) >>",
        5: "<< /FT /Btn /T (agree) /Type /Annot /Subtype /Widget /Rect [72 650 86 664] /P 14 0 R "
           "/F 4 /V /Off /AS /Off /MK << /CA (4) >> /DA (/ZaDb 0 Tf 0 g) "
           "/AP << /N << /Yes 15 0 R /Off 17 0 R >> >> >>",
        6: "<< /FT /Btn /T (plan) /Ff 49152 /Kids [7 0 R 8 0 R] /V /Off >>",
        7: "<< /Parent 6 0 R /Type /Annot /Subtype /Widget /Rect [72 610 86 624] /P 14 0 R /F 4 "
           "/AS /Off /MK << /CA (l) >> /AP << /N << /basic 15 0 R /Off 17 0 R >> >> >>",
        8: "<< /Parent 6 0 R /Type /Annot /Subtype /Widget /Rect [120 610 134 624] /P 14 0 R /F 4 "
           "/AS /Off /MK << /CA (l) >> /AP << /N << /pro 15 0 R /Off 17 0 R >> >> >>",
        9: "<< /FT /Ch /T (country) /Ff 131072 /Opt [(France) (Japan) (Peru)] /V (France) "
           "/Type /Annot /Subtype /Widget /Rect [72 560 272 580] /P 14 0 R /F 4 "
           "/DA (/Helv 12 Tf 0 g) >>",
        10: "<< /FT /Ch /T (size) /Opt [(Small) (Medium) (Large)] /Type /Annot /Subtype /Widget "
            "/Rect [72 470 272 540] /P 14 0 R /F 4 /DA (/Helv 12 Tf 0 g) "
            "/MK << /BC [0 0 0] >> >>",
        11: "<< /FT /Tx /T (note) /V (old) /Type /Annot /Subtype /Widget /Rect [320 690 520 710] "
            "/P 14 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
        12: "<< /FT /Btn /T (clear) /Ff 65536 /Type /Annot /Subtype /Widget "
            "/Rect [320 560 420 580] /P 14 0 R /F 4 /DA (/Helv 10 Tf 0 g) "
            "/MK << /CA (Clear note) /BG [0.85 0.85 0.85] >> "
            "/A << /S /ResetForm /Fields [(note)] >> >>",
        13: "<< /FT /Sig /T (sig) /Type /Annot /Subtype /Widget /Rect [320 380 520 440] "
            "/P 14 0 R /F 4 >>",
        14: "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
            ">> >> /Contents 16 0 R /Annots [4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 18 0 R 11 0 R "
            "12 0 R 13 0 R] >>",
        15: ("stream", b"0 g 2 2 10 10 re f"),
        16: ("stream", b"BT /F1 10 Tf 1 0 0 1 72 714 Tm (Name) Tj 1 0 0 1 92 653 Tm (Agree) Tj "
                       b"1 0 0 1 140 613 Tm (Plan) Tj 1 0 0 1 72 584 Tm (Country) Tj "
                       b"1 0 0 1 72 544 Tm (Size) Tj 1 0 0 1 320 714 Tm (Note) Tj "
                       b"1 0 0 1 320 444 Tm (Signature) Tj 1 0 0 1 72 444 Tm (Extras) Tj ET"),
        17: ("stream", b"0 G 0.5 0.5 13 13 re S"),
        18: "<< /FT /Ch /T (extras) /Ff 2097152 /Opt [(Cheese) (Olives) (Basil)] /Type /Annot "
            "/Subtype /Widget /Rect [72 380 272 440] /P 14 0 R /F 4 /DA (/Helv 12 Tf 0 g) "
            "/MK << /BC [0 0 0] >> >>",
    }
    out = bytearray(b"%PDF-1.7\n")
    offsets = {}
    for num in sorted(objects):
        offsets[num] = len(out)
        body = objects[num]
        if isinstance(body, tuple):
            data = body[1]
            extra = b"/BBox [0 0 14 14] /Subtype /Form /Type /XObject " if num in (15, 17) else b""
            out += b"%d 0 obj\n<< %s/Length %d >>\nstream\n" % (num, extra, len(data))
            out += data + b"\nendstream\nendobj\n"
        else:
            out += b"%d 0 obj\n%s\nendobj\n" % (num, body.encode())
    xref = len(out)
    count = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for num in range(1, count):
        out += b"%010d 00000 n \n" % offsets[num]
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
    with open(path, "wb") as f:
        f.write(out)


def acroform(path):
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path],
                                  capture_output=True, check=True, text=True).stdout)
    return {f["fullname"]: f["value"] for f in j["acroform"]["fields"]}


class FormKeyboard(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-form-keyboard-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "every-field.pdf")
        write_form(self.path)
        s = DISPLAY.start()
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = self.c = session.client
        c.call("ui.open", {"path": self.path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        wait_until(lambda: not c.call("ui.state")["documents"][0]["summary_pending"], 60,
                   "the rest of the opening")
        frames_drawn(c, 3)

    def key(self, key, *modifiers):
        self.c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(self.c, 3)

    def click_page(self, x, y):
        x0, y0, x1, _ = self.c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        s = (x1 - x0) / 612
        self.c.call("ui.click", {"x": x0 + x * s, "y": y0 + (792 - y) * s})
        frames_drawn(self.c, 3)

    def focus(self):
        return self.c.call("ui.state")["active"]["form_focus"]

    def focused_nodes(self):
        return [w for w in self.c.widgets(limit=100000) if w.get("focused")]

    def at(self, name):
        wait_until(lambda: self.focus() == name, 30, f"the focus on {name}")

    def shots(self, name):
        for theme in ("light", "dark"):
            self.c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(self.c, 4)
            keep_screenshot(self.c, SHOTS, f"form-keyboard-{name}-{theme}.png")
        self.c.call("ui.command", {"id": "view.theme.light"})
        frames_drawn(self.c, 2)

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return acroform(self.path)

    def assert_filled(self, values):
        """The values both keyboard walks through the form leave, as qpdf reads them."""
        self.assertEqual({k: values[k] for k in ORDER[:6]},
                         {"name": "u:Ada", "agree": "/Yes", "plan": "/pro", "country": "u:Peru",
                          "size": "u:Medium", "extras": ["u:Cheese", "u:Basil"]})

    def test_tab_reaches_every_kind_of_field_and_the_keys_fill_the_form(self):
        self.click_page(172, 700)
        self.at("name")
        self.c.call("ui.type", {"text": "Ada"})
        seen = ["name"]
        for _ in ORDER[1:]:
            self.key("Tab")
            wait_until(lambda: self.focus() not in (None, seen[-1]), 30, "the next stop")
            seen.append(self.focus())
            if seen[-1] == "agree":
                self.key("Space")
            elif seen[-1] == "plan":
                self.key("ArrowRight")
                self.key("Space")
            elif seen[-1] in ("country", "size"):
                # The pop-up opens on the current choice (or the first); the arrows walk it.
                lit = wait_until(lambda: [w for w in self.focused_nodes() if w["role"] == "Button"],
                                 30, "the highlighted option")
                self.assertEqual(lit[0]["label"], "France" if seen[-1] == "country" else "Small")
                for _ in range(2 if seen[-1] == "country" else 1):
                    self.key("ArrowDown")
                want = "Peru" if seen[-1] == "country" else "Medium"
                wait_until(lambda: [w["label"] for w in self.focused_nodes()
                                    if w["role"] == "Button"] == [want], 30, f"{want} lit")
                if seen[-1] == "country":
                    self.shots("popup")
                self.key("Enter")
                # Chosen, and the field keeps the keyboard with its pop-up closed.
                wait_until(lambda: not any(w["role"] == "Button" for w in self.focused_nodes()),
                           30, "the pop-up closed")
                self.assertEqual(self.focus(), seen[-1])
            elif seen[-1] == "extras":
                # A list of several choices: Space ticks the highlighted option, Enter keeps
                # the ticks.
                def lit_tick():
                    return [w["label"] for w in self.focused_nodes() if w["role"] == "CheckBox"]
                wait_until(lambda: lit_tick() == ["Cheese"], 30, "Cheese lit")
                self.key("Space")
                self.key("ArrowDown")
                self.key("ArrowDown")
                self.key("Space")
                wait_until(lambda: lit_tick() == ["Basil"], 30, "Basil lit")
                self.shots("ticks")
                self.key("Enter")
                wait_until(lambda: not lit_tick(), 30, "the ticks kept")
                self.assertEqual(self.focus(), "extras")
            elif seen[-1] == "clear":
                node = wait_until(lambda: [w for w in self.focused_nodes() if w["label"] == "clear"],
                                  30, "the button's node")[0]
                self.assertEqual(node["role"], "Button")
                self.shots("button")
                self.key("Space")  # resets the note
            elif seen[-1] == "sig":
                self.shots("signature")
        self.assertEqual(seen, ORDER)
        # Enter on the empty signature field starts signing it.
        self.key("Enter")
        wait_until(lambda: self.c.call("ui.state")["dialog"] == "Sign", 30, "the Sign dialog")
        self.key("Escape")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, 30, "the dialog closed")
        # Tab wraps round to the first field.
        self.key("Tab")
        self.at("name")
        self.key("Escape")
        values = self.save()
        self.assert_filled(values)
        self.assertIn(values["note"], ("", "u:", None), "the button reset it")
        # Enter presses a button too: a new note, kept as Tab reaches the button, is cleared.
        self.click_page(420, 700)
        self.at("note")
        self.c.call("ui.type", {"text": "new"})
        self.key("Tab")
        self.at("clear")
        wait_until(lambda: self.c.call("ui.state")["documents"][0]["dirty"], 30, "the note kept")
        self.assertEqual(self.save()["note"], "u:new")
        self.key("Enter")
        wait_until(lambda: self.c.call("ui.state")["documents"][0]["dirty"], 30, "the reset")
        self.assertIn(self.save()["note"], ("", "u:", None), "Enter pressed the button")

    def test_a_list_row_is_chosen_in_place_and_escape_keeps_a_choice(self):
        self.click_page(172, LARGE_ROW_Y)
        wait_until(lambda: self.c.call("ui.state")["documents"][0]["dirty"], 30, "the choice")
        # The list keeps the keyboard with no pop-up copy of its rows; Tab goes on from it.
        self.assertEqual(self.focus(), "size")
        self.assertFalse([w for w in self.c.widgets(limit=100000)
                          if w.get("label") in ("Small", "Medium", "Large")], "no pop-up")
        self.shots("list-row")
        # A click beside the rows shows every option; Escape closes them, the choice kept.
        self.click_page(172, LARGE_ROW_Y - 22)
        wait_until(lambda: self.c.find("Small", "Button"), 30, "the options shown")
        self.key("Escape")
        wait_until(lambda: not self.c.find("Small", "Button"), 30, "the options closed")
        self.assertEqual(self.focus(), "size", "the list keeps the keyboard")
        self.click_page(172, LARGE_ROW_Y)  # the chosen row again: no change, the keyboard kept
        self.at("size")
        self.key("Tab")
        self.at("extras")
        self.key("Escape")
        # The combo's pop-up: ArrowDown then Escape closes it unchanged.
        self.click_page(172, 570)
        self.at("country")
        self.key("ArrowDown")
        self.key("Escape")
        wait_until(lambda: not self.c.find("France", "Button"), 30, "the pop-up closed")
        self.assertEqual(self.focus(), "country")
        values = self.save()
        self.assertEqual(values["size"], "u:Large")
        self.assertEqual(values["country"], "u:France")

    def typed_text(self, name):
        """The text the focused field's node holds (the editor's, or the closed field's)."""
        nodes = [w for w in self.c.widgets(limit=100000)
                 if w.get("label") == name and w["role"] == "TextInput"]
        return nodes[0].get("value") if nodes else None

    def test_the_keyboard_alone_enters_fills_and_leaves_the_form(self):
        # Opened, and nothing clicked: Tab gives the first field the keyboard.
        self.assertIsNone(self.focus())
        self.key("Tab")
        self.at("name")
        self.c.call("ui.type", {"text": "Ada"})
        self.key("Tab")
        self.at("agree")
        # Back in the text field, typing then Escape: the editor closes, the value as it was,
        # and the field keeps the keyboard.
        self.key("Tab", "shift")
        self.at("name")
        self.c.call("ui.type", {"text": "Zed"})
        wait_until(lambda: self.typed_text("name") == "Zed", 30, "Zed typed")
        self.key("Escape")
        wait_until(lambda: self.typed_text("name") == "Ada", 30, "the typing dropped")
        self.assertEqual(self.focus(), "name")
        self.shots("closed-editor")
        self.key("Tab")
        self.at("agree")
        self.key("Space")
        self.key("Tab")
        self.at("plan")
        self.key("ArrowRight")
        self.key("Space")
        self.key("Tab")
        self.at("country")
        # The drop-down opens at once; Escape closes it unchanged, the field keeps the keyboard.
        wait_until(lambda: self.c.find("Japan", "Button"), 30, "the options shown")
        self.key("ArrowDown")
        self.key("Escape")
        wait_until(lambda: not self.c.find("Japan", "Button"), 30, "the options closed")
        self.assertEqual(self.focus(), "country")
        self.shots("closed-choices")
        self.key("Enter")  # opens them again
        wait_until(lambda: self.c.find("Japan", "Button"), 30, "the options again")
        self.key("ArrowDown")
        self.key("ArrowDown")
        self.key("Enter")
        wait_until(lambda: not self.c.find("Japan", "Button"), 30, "Peru chosen")
        self.key("Tab")
        self.at("size")
        self.key("ArrowDown")
        self.key("Enter")
        self.key("Tab")
        self.at("extras")
        self.key("Space")
        self.key("ArrowDown")
        self.key("ArrowDown")
        self.key("Space")
        self.key("Enter")
        self.key("Tab")
        self.at("note")
        self.c.call("ui.type", {"text": "new"})
        self.key("Tab")
        self.at("clear")
        self.key("Tab")
        self.at("sig")
        self.key("Tab")
        self.at("name")  # round to the first
        values = self.save()
        self.assert_filled(values)
        self.assertEqual(values["note"], "u:new")
        # Escape on the closed field leaves the form; a click beside the fields too. Shift+Tab
        # then enters at the last field.
        self.key("Escape")
        self.key("Escape")
        wait_until(lambda: self.focus() is None, 30, "the form left")
        self.key("Tab", "shift")
        self.at("sig")
        self.click_page(500, 150)
        wait_until(lambda: self.focus() is None, 30, "the click beside the fields")
        self.key("Tab")
        self.at("name")


if __name__ == "__main__":
    unittest.main()
