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
from folvex_control import (ProgramDisplay, frames_drawn, retype, theme_shots,  # noqa: E402
                            wait_for_one, wait_until, write_objects)
from prepare_form_program_test import Page  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# name: (rectangle, the rest of its dictionary); merged field and widget dictionaries.
FIELDS = {
    "A": ([300, 700, 450, 720], b"/FT /Tx /DA (/Helv 12 Tf 0 g)"),
    "B": ([300, 660, 450, 680], b"/FT /Tx /DA (/Helv 10 Tf 0 g)"),
    "total": ([300, 620, 450, 640], b"/FT /Tx /DA (/Helv 12 Tf 0 g)"),
    "turn": ([50, 700, 150, 720], b"/FT /Tx /DA (/Helv 0 Tf 0 g)"),
    "locked": ([50, 660, 250, 680], b"/FT /Tx /F 132 /DA (/Helv 12 Tf 0 g)"),
    "combo": ([50, 620, 250, 640], b"/FT /Ch /Ff 131072 /Opt [(One) (Two)] /DA (/Helv 12 Tf 0 g)"),
    "list": ([50, 540, 250, 600], b"/FT /Ch /Opt [(Red) (Green)] /DA (/Helv 12 Tf 0 g)"),
    "check": ([300, 580, 314, 594], b"/FT /Btn /V /Off /AS /Off /AP << /N << /Yes 5 0 R /Off 5 0 R >> >>"),
    "push": ([300, 500, 372, 522], b"/FT /Btn /Ff 65536 /DA (/Helv 12 Tf 0 g)"),
    "sig": ([300, 440, 480, 476], b"/FT /Sig"),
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

    def dialog_is(self, kind):
        wait_until(lambda: self.c.call("ui.state")["dialog"] == kind, 30, kind)

    def enabled(self, label, role=None):
        """The one enabled widget of that label: rows not ticked draw theirs disabled."""
        def one():
            found = [w for w in self.c.find(label, role) if w["enabled"]]
            return found[0] if len(found) == 1 else None
        return wait_until(one, 30, f"one enabled {label!r}")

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


if __name__ == "__main__":
    unittest.main()
