"""The field properties dialogs in the real program under a private Xvfb, on a generated form
(text fields order.qty, A, B, total and turn, a locked field, a combo, a list, a check box, a
radio pair, a push button and a signature field): the shared dialog of several selected fields,
its rows ticked and confirmed as one undo step, its refusals shown inside it, and the saved file
read back by qpdf. One program serves every test; each test opens its own copy of the form.
Screenshots of every tab are kept in both themes (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, click_and_type,  # noqa: E402
                            frames_drawn, retype,
                            theme_shots, wait_for_one, wait_until, write_objects)
from prepare_form_program_test import Page  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# name: (rectangle, the rest of its dictionary); merged field and widget dictionaries.
FIELDS = {
    "A": ([300, 700, 450, 720], b"/FT /Tx /DA (/Helv 12 Tf 0 g)"),
    "B": ([300, 660, 450, 680], b"/FT /Tx /Ff 12288 /BS << /W 1.5 >> /DA (/Helv 10 Tf 0 g)"),
    "total": ([300, 620, 450, 640], b"/FT /Tx /DA (/Helv 12 Tf 0 g)"),
    "turn": ([50, 700, 150, 720], b"/FT /Tx /DA (/Helv 0 Tf 0 g)"),
    "locked": ([50, 660, 250, 680], b"/FT /Tx /F 132 /DA (/Helv 12 Tf 0 g)"),
    "combo": ([50, 620, 250, 640], b"/FT /Ch /Ff 131072 /Opt [(One) (Two)] /DA (/Helv 12 Tf 0 g)"),
    "list": ([50, 540, 250, 600], b"/FT /Ch /Opt [(Red) (Green)] /DA (/Helv 12 Tf 0 g)"),
    "check": ([300, 580, 314, 594], b"/FT /Btn /V /Off /AS /Off /AP << /N << /Yes 5 0 R /Off 5 0 R >> >>"),
    "push": ([300, 500, 372, 522], b"/FT /Btn /Ff 65536 /DA (/Helv 12 Tf 0 g)"),
    "sig": ([300, 440, 480, 476], b"/FT /Sig"),
    "tinted": ([50, 300, 250, 320],
               b"/FT /Tx /DA (/Helv 12 Tf 0 g) /MK << /BC [0.2 0.4 0.6] /BG [0.9 0.8 0.1] >>"),
}
RADIOS = ([[50, 480, 64, 494], [80, 480, 94, 494]], [b"a", b"b"])


def write_form(path):
    """The form's objects: catalog, pages, page, Helvetica, an empty appearance, the field
    "order" with its widget qty, the fields of FIELDS and the radio pair "pick"."""
    objects = [None] * 7
    refs, annots = [b"6 0 R"], [b"7 0 R"]
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objects[4] = b"<< /Type /XObject /Subtype /Form /BBox [0 0 14 14] /Length 0 >>\nstream\n\nendstream"
    objects[5] = b"<< /T (order) /FT /Tx /Kids [7 0 R] /DA (/Helv 12 Tf 0 g) >>"
    objects[6] = (b"<< /Type /Annot /Subtype /Widget /Parent 6 0 R /T (qty) /P 3 0 R "
                  b"/Rect [50 740 250 760] >>")
    for name, (rect, rest) in FIELDS.items():
        n = len(objects) + 1
        objects.append(b"<< /Type /Annot /Subtype /Widget /T (%s) /P 3 0 R /Rect [%s] %s >>" % (
            name.encode(), " ".join(map(str, rect)).encode(), rest))
        refs.append(b"%d 0 R" % n)
        annots.append(b"%d 0 R" % n)
    parent = len(objects) + 1
    kids = []
    for rect, state in zip(*RADIOS):
        n = len(objects) + 2
        objects.append(None)
        kids.append(n)
    objects.append(None)
    for i, (rect, state) in enumerate(zip(*RADIOS)):
        objects[kids[i] - 1] = (
            b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /P 3 0 R /Rect [%s] /AS /Off "
            b"/AP << /N << /%s 5 0 R /Off 5 0 R >> >> >>" % (
                parent, " ".join(map(str, rect)).encode(), state))
        annots.append(b"%d 0 R" % kids[i])
    objects[parent - 1] = b"<< /T (pick) /FT /Btn /Ff 49152 /V /Off /Kids [%s] >>" % b" ".join(
        b"%d 0 R" % k for k in kids)
    refs.append(b"%d 0 R" % parent)
    objects[0] = (b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] /DA (/Helv 0 Tf 0 g) "
                  b"/DR << /Font << /Helv 4 0 R >> >> >> >>" % b" ".join(refs))
    objects[1] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[2] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>" % (
        b" ".join(annots))
    write_objects(path, objects)


def acroform(path):
    """qpdf's reading of the form: its fields and the objects."""
    j = json.loads(subprocess.run(
        ["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path],
        capture_output=True, check=True, text=True).stdout)
    return j["acroform"]["fields"], j["qpdf"][1]


def dereference(objects):
    """What a value of qpdf's objects stands for: the object a reference names, else itself."""
    def deref(value):
        if isinstance(value, str) and value.endswith(" R"):
            return objects["obj:" + value]["value"]
        return value
    return deref


class FieldProperties(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-field-props-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        DISPLAY.class_session(cls)
        cls.copies = 0

    def open_form(self):
        """A fresh copy of the form opened in a tab of its own, the form tools on."""
        c = self.c
        # A dialog a failed test left open would stand in front of this test's.
        if c.call("ui.state")["dialog"] is not None:
            c.call("ui.key", {"key": "Escape"})
            wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the left dialog to close")
        type(self).copies += 1
        self.path = os.path.join(self.folder, f"form-{self.copies}.pdf")
        write_form(self.path)
        c.call("ui.open", {"path": self.path})
        wait_until(lambda: (self.document() or {}).get("path") == self.path, 30, "the form's tab")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.set", {"key": "tool", "value": "form"})
        frames_drawn(c, 3)
        self.page = Page(c)
        return self.page

    def document(self):
        """The active tab's document as the state lists it."""
        found = [d for d in self.c.call("ui.state")["documents"] if d["active"]]
        return found[0] if found else None

    def dirty(self):
        return self.document()["dirty"]

    def save(self):
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), 30, "the save")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return acroform(self.path)

    def saved_field(self, name):
        """Saves the file; qpdf's record of the field of that full name, and the objects."""
        fields, objects = self.save()
        found = [f for f in fields if f["fullname"] == name]
        self.assertEqual(len(found), 1, [f["fullname"] for f in fields])
        return found[0], objects

    def dialog_is(self, kind):
        wait_until(lambda: self.c.call("ui.state")["dialog"] == kind, 30, kind)

    def enabled(self, label, role=None):
        """The one enabled widget of that label: rows not ticked draw theirs disabled."""
        def one():
            found = [w for w in self.c.find(label, role) if w["enabled"]]
            return found[0] if len(found) == 1 else None
        return wait_until(one, 30, f"one enabled {label!r}")

    def settled(self, label, role=None):
        """The enabled widget once its rectangle stays put over two frames: a dialog that just
        changed tabs fits its new content a frame or two later."""
        last = []
        def same():
            now = self.enabled(label, role)
            frames_drawn(self.c, 2)
            steady = bool(last) and last[-1]["rect"] == now["rect"]
            last.append(now)
            return now if steady else None
        return wait_until(same, 30, f"{label!r} in its place")

    def pick(self, row, entry):
        """The row's closed choice opened, the entry chosen."""
        c = self.c
        c.call("ui.click", {"id": self.enabled(row, "Button")["id"]})
        c.click_widget(entry, "MenuItem")
        wait_until(lambda: not c.find(entry, "MenuItem"), 30, f"{row}'s list to close")

    def shared_dialog(self, start, end, count):
        """A fresh form, a marquee between the page points, and the selection's properties."""
        c = self.c
        page = self.open_form()
        c.call("ui.drag", {"from": page.at(*start), "to": page.at(*end), "steps": 8})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "form.field.properties"})
        self.dialog_is("BulkFieldProps")
        wait_for_one(c, f"{count} fields selected")

    def test_shared_properties_of_three_text_fields_are_one_undo_step(self):
        c = self.c
        self.shared_dialog((290, 730), (310, 610), 3)
        wait_for_one(c, "Shared Field Properties")
        self.assertEqual([w["label"] for w in c.widgets(limit=100000, role="Tab")
                          if w["label"] in ("General", "Appearance", "Options")],
                         ["General", "Appearance", "Options"])
        theme_shots(c, SHOTS, "shared-general")
        c.click_widget("Tooltip:", "CheckBox")
        self.assertEqual(retype(c, "Tooltip", "Name"), "Name")
        c.click_widget("Read Only", "CheckBox")
        self.pick("Read Only", "Yes")
        c.click_widget("Appearance", "Tab")
        c.click_widget("Border Color:", "CheckBox")
        c.call("ui.click", {"id": self.enabled("Blue")["id"]})
        frames_drawn(c, 2)
        theme_shots(c, SHOTS, "shared-appearance")
        c.click_widget("Options", "Tab")
        wait_for_one(c, "Comb of characters", "CheckBox")
        theme_shots(c, SHOTS, "shared-options")
        c.click_widget("OK", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Change field properties", 30,
                   "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Change field properties", 30,
                   "the redo")
        fields, objects = self.save()
        by_name = {f["fullname"]: f for f in fields}
        for name in ("A", "B", "total"):
            with self.subTest(field=name):
                f = by_name[name]
                self.assertEqual(f["alternativename"], "Name")
                self.assertEqual(f["fieldflags"] & 1, 1)
                widget = objects["obj:" + f["annotation"]["object"]]["value"]
                self.assertEqual(widget["/MK"]["/BC"], [0, 0.47, 0.84])
        self.assertEqual(by_name["turn"]["fieldflags"] & 1, 0)

    def test_a_refusal_stays_in_the_shared_dialog_and_cancel_closes_it(self):
        c = self.c
        self.shared_dialog((290, 730), (310, 650), 2)
        # A comb of characters without a limit: the engine refuses it.
        c.click_widget("Options", "Tab")
        c.click_widget("Comb of characters", "CheckBox")
        self.pick("Comb of characters", "Yes")
        c.click_widget("OK", "Button")
        refusal = wait_until(lambda: [w for w in c.widgets(limit=100000)
                                      if "needs a character limit" in (w.get("label") or "")
                                      and "failed" in w["label"]], 30, "the refusal")
        self.assertEqual(c.call("ui.state")["dialog"], "BulkFieldProps", refusal)
        theme_shots(c, SHOTS, "shared-refused")
        self.assertFalse(self.dirty())
        c.click_widget("Cancel", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        self.assertFalse(self.dirty())

    def test_a_text_field_and_a_check_box_share_no_options(self):
        c = self.c
        # total and the check box, below it.
        self.shared_dialog((305, 645), (310, 585), 2)
        self.assertEqual(c.find("Options", "Tab"), [])
        c.click_widget("Appearance", "Tab")
        wait_for_one(c, "Line Style:", "CheckBox")
        self.assertEqual(c.find("Font:", "CheckBox"), [])
        c.click_widget("Cancel", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")

    # ---- The dialog of one field ---------------------------------------------------------

    def open_field(self, name, widget=0, fresh=True):
        """A double click on the field's widget; its dialog up."""
        c = self.c
        page = self.open_form() if fresh else self.page
        rect = RADIOS[0][widget] if name == "pick" else (
            [50, 740, 250, 760] if name == "order.qty" else FIELDS[name][0])
        x, y = page.at((rect[0] + rect[2]) / 2, (rect[1] + rect[3]) / 2)
        # Clicks near the last double click, soon after it, would count on from it.
        if [x, y] == getattr(self, "last_open", None):
            y += 7
        self.last_open = [x, y]
        c.call("ui.click", {"x": x, "y": y, "count": 2})
        self.dialog_is("FieldProps")
        frames_drawn(c, 2)

    def close_dialog(self, button="Cancel"):
        c = self.c
        c.click_widget(button, "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")

    def tabs(self):
        return [w["label"] for w in self.c.widgets(limit=100000, role="Tab") if w["label"] in (
            "General", "Appearance", "Position", "Options", "Format", "Validate", "Calculate",
            "Actions")]

    def typed_number(self, label, text):
        """Types into the number box of that label as a person does (a single click in its
        middle, Ctrl+A, the number, Tab); the value it then shows."""
        self.settled(label, "TextInput")
        return click_and_type(self.c, label, text)

    def test_each_kind_opens_with_its_title_and_tabs(self):
        c = self.c
        kinds = (("push", "Button Properties", ["General", "Appearance", "Position", "Actions"]),
                 ("check", "Check Box Properties",
                  ["General", "Appearance", "Position", "Options", "Actions"]),
                 ("combo", "Dropdown Properties",
                  ["General", "Appearance", "Position", "Options", "Format", "Validate",
                   "Calculate", "Actions"]),
                 ("sig", "Digital Signature Properties",
                  ["General", "Appearance", "Position", "Actions"]),
                 ("A", "Text Field Properties",
                  ["General", "Appearance", "Position", "Options", "Format", "Validate",
                   "Calculate", "Actions"]))
        for i, (name, title, tabs) in enumerate(kinds):
            with self.subTest(field=name):
                self.open_field(name, fresh=i == 0)
                wait_for_one(c, title)
                self.assertEqual(self.tabs(), tabs)
                if name == "check":
                    c.click_widget("Options", "Tab")
                    wait_for_one(c, "Check box is checked by default", "CheckBox")
                    theme_shots(c, SHOTS, "field-check-options")
                if name != "A":
                    self.close_dialog()
        # Every tab of a text field, in both themes.
        for tab in tabs:
            c.click_widget(tab, "Tab")
            frames_drawn(c, 2)
            theme_shots(c, SHOTS, f"field-text-{tab.lower()}")
        self.close_dialog()

    def test_renaming_keeps_the_field_selected_and_ok_without_changes_adds_no_step(self):
        c = self.c
        self.open_field("order.qty")
        self.close_dialog("OK")  # nothing changed
        frames_drawn(c, 3)
        self.assertFalse(self.dirty())
        self.open_field("order.qty", fresh=False)
        # Enter in Tooltip does not confirm; in Name it does.
        retype(c, "Tooltip:", "How many")
        c.call("ui.key", {"key": "Enter"})
        frames_drawn(c, 3)
        self.assertEqual(c.call("ui.state")["dialog"], "FieldProps")
        self.assertEqual(retype(c, "Name:", "count"), "count")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "Enter to confirm")
        frames_drawn(c, 3)
        fields, _ = self.save()
        names = {f["fullname"] for f in fields}
        self.assertIn("order.count", names)
        self.assertNotIn("order.qty", names)
        self.assertEqual([f.get("alternativename") for f in fields
                          if f["fullname"] == "order.count"], ["How many"])
        # Still selected under its new name: Delete removes it.
        c.call("ui.key", {"key": "Delete"})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Delete field", 30, "the undo")
        # A new name loses the blanks around it: renamed " total ", the field is order.total
        # and stays selected, so Delete takes it and leaves the field total alone.
        self.open_field("order.qty", fresh=False)
        retype(c, "Name:", " total ")
        self.close_dialog("OK")
        names = {f["fullname"] for f in self.save()[0]}
        self.assertIn("order.total", names)
        self.assertNotIn("order.count", names)
        c.call("ui.key", {"key": "Delete"})
        wait_until(self.dirty, 30, "the field deleted")
        names = {f["fullname"] for f in self.save()[0]}
        self.assertNotIn("order.total", names)
        self.assertIn("total", names)

    def test_the_position_tab_turns_the_widget_and_holds_its_bounds(self):
        c = self.c
        self.open_field("turn")
        c.click_widget("Position", "Tab")
        self.pick("Rotation:", "90\u00b0")
        self.assertEqual(self.enabled("Left:", "TextInput")["value"], "90.00 pt")
        self.assertEqual(self.enabled("Bottom:", "TextInput")["value"], "660.00 pt")
        self.assertEqual(self.enabled("Width:", "TextInput")["value"], "20.00 pt")
        self.pick("Rotation:", "270\u00b0")
        self.assertEqual(self.enabled("Height:", "TextInput")["value"], "100.00 pt")
        theme_shots(c, SHOTS, "field-position-turned")
        self.close_dialog("OK")
        f, objects = self.saved_field("turn")
        widget = objects["obj:" + f["annotation"]["object"]]["value"]
        self.assertEqual([round(v, 3) for v in widget["/Rect"]], [90, 660, 110, 760])
        self.assertEqual(widget["/MK"]["/R"], 270)
        # Typed values past the bounds are refused as typed, never bent to the nearest bound.
        self.open_field("turn", fresh=False)
        c.click_widget("Position", "Tab")
        self.assertEqual(self.typed_number("Width:", "2"), "2")
        self.assertEqual(self.typed_number("Left:", "-20000"), "-20000")
        self.close_dialog()

    def test_a_refused_change_keeps_the_dialog_and_a_locked_field_is_held(self):
        c = self.c
        self.open_field("A")
        c.click_widget("Appearance", "Tab")
        c.click_widget("General", "Tab")
        self.assertEqual(retype(c, "Name:", "a.b"), "a.b")
        c.click_widget("OK", "Button")
        reason = ("Change field properties failed: field names can't be empty or contain a "
                  "period")
        wait_for_one(c, reason, "Label")
        self.assertEqual(c.call("ui.state")["dialog"], "FieldProps")
        self.assertEqual(self.enabled("Name:", "TextInput")["value"], "a.b")
        self.assertFalse(self.dirty())
        theme_shots(c, SHOTS, "field-refused")
        self.close_dialog()
        # A locked field: the notice, the tab area held until Locked is unticked.
        self.open_field("locked", fresh=False)
        wait_for_one(c, "This field is locked. Unlock it to change its properties.")
        self.assertFalse(c.widget("Name:", "TextInput")["enabled"])
        theme_shots(c, SHOTS, "field-locked")
        c.click_widget("Locked", "CheckBox")
        wait_until(lambda: c.widget("Name:", "TextInput")["enabled"], 30, "the tabs enabled")
        self.assertEqual(c.find("This field is locked. Unlock it to change its properties."), [])
        self.close_dialog()

    def test_appearance_and_options_write_the_look_and_the_items(self):
        c = self.c
        self.open_field("turn")
        c.click_widget("Appearance", "Tab")
        self.assertEqual(c.widget("Auto", "CheckBox")["toggled"], "true")
        c.click_widget("Auto", "CheckBox")
        wait_until(lambda: self.enabled("Font Size:", "TextInput")["value"] == "12.00 pt", 30,
                   "12 points")
        self.assertEqual(self.typed_number("Font Size:", "18"), "18.00 pt")
        self.pick("Font:", "Courier")
        self.close_dialog("OK")
        f, objects = self.saved_field("turn")
        field = objects["obj:" + f["object"]]["value"]
        self.assertIn("/Cour 18 Tf", field["/DA"])
        # A list's items: added trimmed, blanks refused, the third moved up.
        self.open_field("list", fresh=False)
        c.click_widget("Options", "Tab")
        retype(c, "Item:", " Blue ")
        c.call("ui.key", {"key": "Enter"})
        wait_for_one(c, "Delete Blue", "Button")
        c.click_widget("Up Blue", "Button")
        frames_drawn(c, 2)
        theme_shots(c, SHOTS, "field-list-options")
        self.close_dialog("OK")
        f, objects = self.saved_field("list")
        field = objects["obj:" + f["object"]]["value"]
        self.assertEqual(field["/Opt"], ["u:Red", "u:Blue", "u:Green"])

    def test_items_clear_after_add_and_the_dialog_keeps_its_place(self):
        c = self.c
        self.open_field("list")
        c.click_widget("Options", "Tab")
        # Typed, then Add pressed while the box is still being typed in, twice.
        for item in ("Apple", "Banana"):
            box = wait_for_one(c, "Item:", "TextInput")
            c.call("ui.focus", {"id": box["id"]})
            wait_until(lambda: wait_for_one(c, "Item:", "TextInput").get("focused"),
                       waiting_for="the item box focused")
            c.call("ui.type", {"text": item})
            wait_until(lambda: wait_for_one(c, "Item:", "TextInput")["value"] == item,
                       waiting_for=f"{item} typed")
            c.click_widget("Add", "Button")
            wait_for_one(c, f"Delete {item}", "Button")
            wait_until(lambda: wait_for_one(c, "Item:", "TextInput")["value"] == "",
                       waiting_for="the item box emptied")
        self.assertEqual(c.find("Delete AppleBanana", "Button"), [])
        # The tab strip stays where it is, whichever tab is open.
        self.assert_tabs_keep_their_place()
        self.close_dialog("OK")
        f, objects = self.saved_field("list")
        self.assertEqual(objects["obj:" + f["object"]]["value"]["/Opt"],
                         ["u:Red", "u:Green", "u:Apple", "u:Banana"])
        # Border and fill colours that are none of the swatches show as they are.
        self.open_field("tinted", fresh=False)
        c.click_widget("Appearance", "Tab")
        wait_for_one(c, "Custom color #336699", "Label")
        wait_for_one(c, "Custom color #E6CC1A", "Label")
        self.assertTrue(all(w["toggled"] == "false" for w in c.find("No color", "CheckBox")))
        theme_shots(c, SHOTS, "field-custom-colors")
        # A text field's eight tabs keep the same place too.
        self.assert_tabs_keep_their_place()
        self.close_dialog()

    def assert_tabs_keep_their_place(self):
        """The tab strip and OK stay where they are whichever tab of the dialog is open."""
        c = self.c
        places = {}
        for tab in self.tabs():
            c.click_widget(tab, "Tab")
            frames_drawn(c, 3)
            # The strip's left and top corner (a selected tab's label is bolder) and OK.
            places[tab] = (self.settled("General")["rect"][:2],
                           self.settled("OK", "Button")["rect"])
        self.assertEqual(len(set(map(repr, places.values()))), 1, places)

    def toggled(self, label):
        return self.enabled(label, "CheckBox")["toggled"] == "true"

    def test_the_look_and_the_options_follow_their_rules(self):
        c = self.c
        self.open_field("B")
        c.click_widget("Appearance", "Tab")
        self.assertEqual(self.enabled("Line Thickness:", "Button")["hover"], "Medium")
        self.pick("Line Thickness:", "Medium")
        # The border row: "No color" unticked gives black, a swatch then replaces it.
        no_color = sorted(c.find("No color", "CheckBox"), key=lambda w: w["rect"][1])[0]
        self.assertEqual(no_color["toggled"], "true")
        c.call("ui.click", {"id": no_color["id"]})
        frames_drawn(c, 2)
        blues = sorted(c.find("Blue"), key=lambda w: w["rect"][1])
        c.call("ui.click", {"id": blues[1]["id"]})  # the text colour's row is the first
        frames_drawn(c, 2)
        # A multi-line password field without a limit takes a comb: both go, a limit of 10 comes.
        c.click_widget("Options", "Tab")
        self.assertTrue(self.toggled("Multi-line") and self.toggled("Password"))
        c.click_widget("Comb of", "CheckBox")
        frames_drawn(c, 2)
        self.assertEqual([self.toggled(n) for n in ("Multi-line", "Password", "Limit of")],
                         [False, False, True])
        self.assertEqual(self.enabled("Limit of", "TextInput")["value"], "10")
        c.click_widget("Multi-line", "CheckBox")
        frames_drawn(c, 2)
        self.assertFalse(self.toggled("Multi-line"))
        theme_shots(c, SHOTS, "field-text-comb")
        self.close_dialog("OK")
        f, objects = self.saved_field("B")
        deref = dereference(objects)
        field = objects["obj:" + f["object"]]["value"]
        self.assertEqual(f["fieldflags"] & (16777216 | 4096 | 8192), 16777216)
        self.assertEqual(field["/MaxLen"], 10)
        self.assertEqual(deref(field["/BS"])["/W"], 2)
        self.assertEqual(deref(field["/MK"])["/BC"], [0, 0.47, 0.84])
        # A check box's default follows its export value.
        self.open_field("check", fresh=False)
        c.click_widget("Options", "Tab")
        wait_for_one(c, "Export Value: Yes", "Label")
        c.click_widget("Check box is checked by default", "CheckBox")
        self.close_dialog("OK")
        f, objects = self.saved_field("check")
        self.assertEqual(objects["obj:" + f["object"]]["value"]["/DV"], "/Yes")

    def labels_top_down(self, labels):
        """The labels among these that are drawn, from the top down."""
        found = [w for w in self.c.widgets(limit=100000, role="Label") if w.get("label") in labels]
        return [w["label"] for w in sorted(found, key=lambda w: w["rect"][1])]

    def test_actions_are_one_per_trigger_in_trigger_order(self):
        c = self.c
        self.open_field("A")
        c.click_widget("Actions", "Tab")
        wait_for_one(c, "No actions", "Label")
        self.pick("Select Action:", "Open a web link")
        c.click_widget("Add", "Button")
        wait_for_one(c, "Enter a URL", "Label")
        self.pick("Select Action:", "Go to a page view")
        retype(c, "Value:", "+1")
        c.click_widget("Add", "Button")
        wait_for_one(c, "Go to a page view: page 1", "Label")
        # The box is drawn above the button: the frame after the Add shows it emptied.
        wait_until(lambda: self.enabled("Value:", "TextInput")["value"] == "", 30,
                   "the value emptied")
        retype(c, "Value:", "1")  # a second Mouse Up action replaces the first
        c.click_widget("Add", "Button")
        frames_drawn(c, 2)
        self.assertEqual(len(c.find("Mouse Up", "Label")), 1)
        self.pick("Select Trigger:", "On Blur")
        self.pick("Select Action:", "Reset a form")
        c.click_widget("Add", "Button")
        self.pick("Select Trigger:", "Mouse Down")
        c.click_widget("Add", "Button")
        wait_for_one(c, "Mouse Down", "Label")
        self.assertEqual(self.labels_top_down(("Mouse Up", "Mouse Down", "On Blur")),
                         ["Mouse Up", "Mouse Down", "On Blur"])
        theme_shots(c, SHOTS, "field-actions-listed")
        c.click_widget("OK", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        f, objects = self.saved_field("A")
        widget = objects["obj:" + f["annotation"]["object"]]["value"]
        deref = dereference(objects)
        go_to = deref(widget["/A"])
        self.assertEqual(go_to["/S"], "/GoTo")
        self.assertEqual(deref(go_to["/D"][0])["/Type"], "/Page")
        self.assertEqual(deref(deref(widget["/AA"])["/D"])["/S"], "/ResetForm")
        self.assertEqual(deref(deref(widget["/AA"])["/Bl"])["/S"], "/ResetForm")
        # Deleting every action brings back "No actions".
        self.open_field("A", fresh=False)
        c.click_widget("Actions", "Tab")
        for trigger in ("Mouse Up", "Mouse Down", "On Blur"):
            c.click_widget("Delete " + trigger, "Button")
            # The rows below move up: the next button is found once this row is gone.
            wait_until(lambda t=trigger: not c.find("Delete " + t, "Button"), 30,
                       f"the {trigger} row to go")
        wait_for_one(c, "No actions", "Label")
        self.close_dialog()

    def test_format_validate_and_calculate_reach_the_field_scripts(self):
        c = self.c
        self.open_field("total")
        c.click_widget("Format", "Tab")
        self.pick("Select format category:", "Number")
        wait_for_one(c, "Example: -1,234.50", "Label")
        self.assertEqual(self.typed_number("Decimal places:", "0"), "0")
        self.assertEqual(c.find("Example: -1,234.50", "Label"), [])
        self.pick("Select format category:", "Percentage")
        self.pick("Select format category:", "Number")
        wait_for_one(c, "Example: -1,234.50", "Label")
        self.pick("Currency symbol:", "$")
        theme_shots(c, SHOTS, "field-format-number")
        c.click_widget("Validate", "Tab")
        c.click_widget("Field value is in range:", "CheckBox")
        c.click_widget("From:", "CheckBox")
        frames_drawn(c, 2)
        self.assertEqual(self.typed_number("To:", "1e16"), "1e16")
        wait_for_one(c, "Enter a number from -1000000000000000 to 1000000000000000", "Label")
        self.assertEqual(self.typed_number("To:", "120"), "120")
        theme_shots(c, SHOTS, "field-validate-range")
        c.click_widget("Calculate", "Tab")
        c.click_widget("Value is the", "CheckBox")
        c.click_widget("B", "CheckBox")
        c.click_widget("A", "CheckBox")
        frames_drawn(c, 2)
        theme_shots(c, SHOTS, "field-calculate-simple")
        c.click_widget("OK", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        self.assertNotIn("failed", c.call("ui.state")["notice"] or "")
        script = self.saved_scripts("total")
        self.assertIn('"$"', script("/F"))
        self.assertIn("AFRange_Validate(false, 0, true, 120)", script("/V"))
        self.assertIn('AFSimple_Calculate("SUM", new Array("B", "A"))', script("/C"))
        # A in dollars too; then the form tried as people fill it in: B's 20 and A's 1234.5
        # make total's sum, shown in dollars, and 150 typed into total is out of its range.
        self.open_field("A", fresh=False)
        c.click_widget("Format", "Tab")
        self.pick("Select format category:", "Number")
        self.pick("Currency symbol:", "$")
        self.close_dialog("OK")
        c.click_widget("Preview", "Button")
        wait_for_one(c, "Edit fields", "Button")
        page = Page(c)
        for name, text in (("B", "20"), ("A", "1234.5"), ("total", "150")):
            self.fill(page, name, text)
        wait_until(lambda: "Invalid value: must be less than or equal to 120." in (
            c.call("ui.state")["notice"] or ""), 30, "the range refusal")
        c.call("ui.key", {"key": "Escape"})  # the old value stays, the field keeps the keyboard
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Escape"})  # and the form is left
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] is None, 30, "no focus")
        theme_shots(c, SHOTS, "field-filled")
        self.save()
        shown = subprocess.run(["mutool", "draw", "-q", "-F", "txt", "-o", "-", self.path],
                               capture_output=True, check=True, text=True).stdout
        self.assertIn("$1,234.50", shown)
        self.assertIn("$1,254.50", shown)
        self.assertNotIn("150", shown)
        c.click_widget("Edit fields", "Button")
        wait_for_one(c, "Preview", "Button")
        self.page = Page(c)
        # An arbitrary mask: its box, no example, and the mask in the keystroke script.
        self.open_field("B", fresh=False)
        c.click_widget("Format", "Tab")
        self.pick("Select format category:", "Special")
        self.pick("Special", "Arbitrary Mask")
        self.assertEqual(self.enabled("Mask:", "TextInput")["value"], "999-999")
        self.assertEqual([w for w in c.widgets(limit=100000, role="Label")
                          if w.get("label", "").startswith("Example:")], [])
        self.close_dialog("OK")
        self.assertIn('AFSpecial_KeystrokeEx("999-999")', self.saved_scripts("B")("/K"))

    def fill(self, page, name, text):
        """A click into the field's widget, the text typed and Enter."""
        c = self.c
        rect = FIELDS[name][0]
        c.call("ui.click", dict(zip(("x", "y"), page.at((rect[0] + rect[2]) / 2,
                                                          (rect[1] + rect[3]) / 2))))
        wait_until(lambda: c.call("ui.state")["active"]["form_focus"] == name, 30,
                   f"the focus in {name}")
        c.call("ui.type", {"text": text})
        c.call("ui.key", {"key": "Enter"})
        frames_drawn(c, 3)

    def saved_scripts(self, name):
        """Saves the file; the text of the field's additional action of a key (/F, /K, …)."""
        f, objects = self.saved_field(name)
        deref = dereference(objects)
        aa = deref(objects["obj:" + f["object"]]["value"]["/AA"])

        def script(key):
            js = deref(aa[key])["/JS"]
            if isinstance(js, str) and js.startswith(("u:", "b:")):
                return js[2:]
            return objects["obj:" + js.split()[0] + " 0 R"]["stream"]
        return script

    def test_a_dialog_keeps_the_document_it_was_opened_for(self):
        c = self.c
        self.open_field("A")
        first = self.path
        retype(c, "Tooltip:", "Price")
        # Another copy of the form opened meanwhile takes the active tab.
        other = os.path.join(self.folder, "other.pdf")
        write_form(other)
        c.call("ui.open", {"path": other})
        wait_until(lambda: (self.document() or {}).get("path") == other, 30, "the other tab")
        c.click_widget("OK", "Button")
        wait_for_one(c, "The document changed while you were editing field properties.", "Label")
        self.assertEqual(c.call("ui.state")["dialog"], "FieldProps")
        self.assertFalse(self.dirty())
        self.close_dialog()
        self.assertEqual(first, self.path)


if __name__ == "__main__":
    unittest.main()
