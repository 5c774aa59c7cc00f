"""Adding form fields with the nine field tools in the real program under a private Xvfb, on a
copy of a one-page file without a form: each tool's command chooses it, a click adds a field of
the tool's default size with its top-left corner at the click and gives the selection back, a
drag sets the rectangle (one too thin to be meant gives the default size). Selected widgets are
moved, resized, deleted and arranged from the page's context menu. The saved file is read back
by qpdf (--check, the form's fields, their widgets' rectangles). Screenshots of the page with its
new fields and of the context menu are kept in both themes (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen, ProgramDisplay, frames_drawn, theme_shots,  # noqa: E402
                            wait_for_one, wait_until)
from link_tool_program_test import user_point  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf",),
                         corpus=("qpdf/minimal-1.pdf", "qpdf/minimal-rotated.pdf",
                                 "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# tool: (click point, y up; default width and height; /FT; flag bits set; bits unset)
CLICKS = {
    "text": ((40, 760), (144, 22), "/Tx", 0, 4096),
    "checkbox": ((220, 760), (14, 14), "/Btn", 0, 32768 | 65536),
    "radio": ((260, 760), (14, 14), "/Btn", 32768, 65536),
    "combo": ((300, 760), (144, 22), "/Ch", 131072, 0),
    "list": ((40, 700), (144, 54), "/Ch", 0, 131072),
    "button": ((220, 700), (72, 22), "/Btn", 65536, 32768),
    "image": ((300, 700), (144, 108), "/Btn", 65536, 32768),
    "date": ((40, 560), (108, 22), "/Tx", 0, 4096),
    "signature": ((220, 560), (180, 36), "/Sig", 0, 0),
}

class Page(PageOnScreen):
    """The first page on the screen, with the default widget a click there makes."""

    def widget_at(self, screen, size):
        """The default widget with its top-left corner at the screen point."""
        x, y = self.page_point(*screen)
        return [x, y - size[1], x + size[0], y]


def saved_fields(path):
    """(field type, flags, widget rectangle) of every field by full name, as qpdf reads them."""
    j = json.loads(subprocess.run(
        ["qpdf", "--json=2", "--json-key=acroform", "--json-key=qpdf", path],
        capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    out = {}
    for f in j["acroform"]["fields"]:
        widget = objects["obj:" + f["annotation"]["object"]]["value"]
        out[f["fullname"]] = (f["fieldtype"], f["fieldflags"], widget["/Rect"])
    return out


class PrepareForm(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-prepare-form-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "form.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), self.path)
        s = DISPLAY.start()
        self.c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)
        self.c.call("ui.open", {"path": self.path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)

    def choose(self, tool):
        c = self.c
        c.call("ui.command", {"id": f"form.add.{tool}"})
        frames_drawn(c, 3)
        self.assertEqual(c.call("ui.state")["quick_tool"], f"field-{tool}")
        return Page(c)

    def undoes(self, label):
        """The last edit is one undo step of that label, done again afterwards."""
        c = self.c
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == f"Undid {label}", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == f"Redid {label}", 30, "the redo")
        frames_drawn(c, 2)

    def added(self):
        """The tool gave the selection back and the field's edit is one undo step (each wait
        sees a notice the one before did not leave)."""
        c = self.c
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "select", 30, "the select tool")
        frames_drawn(c, 3)
        self.assertNotIn("failed", c.call("ui.state")["notice"] or "")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Add field", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Add field", 30, "the redo")
        frames_drawn(c, 2)

    def test_each_tool_adds_a_field_by_a_click_or_a_drag(self):
        c = self.c
        want = {}
        for tool, (point, size, kind, on, off) in CLICKS.items():
            with self.subTest(tool=tool):
                page = self.choose(tool)
                x, y = page.at(*point)
                c.call("ui.click", {"x": x, "y": y})
                self.added()
                want[tool] = (page.widget_at((x, y), size), kind, on, off)
        # A drag 3 screen points wide gives the default size at the press point.
        page = self.choose("text")
        x, y = page.at(40, 480)
        c.call("ui.drag", {"from": [x, y], "to": [x + 3, y + 40],
                           "steps": 8})
        self.added()
        want["thin"] = (page.widget_at((x, y), (144, 22)), "/Tx", 0, 4096)
        page = self.choose("text")
        a, b = page.at(300, 480), page.at(400, 430)
        c.call("ui.drag", {"from": a, "to": b, "steps": 8})
        self.added()
        (x0, y1), (x1, y0) = page.page_point(*a), page.page_point(*b)
        want["drawn"] = ([x0, y0, x1, y1], "/Tx", 0, 4096)
        theme_shots(c, SHOTS, "prepare-fields")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        fields = saved_fields(self.path)
        self.assertEqual(len(fields), len(want), fields)
        # Each expected widget matched by its rectangle, the field by its type and flags.
        for tool, (rect, kind, on, off) in want.items():
            with self.subTest(field=tool):
                found = [f for f in fields.values()
                         if all(abs(a - b) <= 0.5 for a, b in zip(f[2], rect))]
                self.assertEqual(len(found), 1, (rect, fields))
                got_kind, flags, _ = found[0]
                self.assertEqual(got_kind, kind)
                self.assertEqual(flags & on, on)
                self.assertEqual(flags & off, 0)

    def test_a_selected_widget_moves_resizes_and_is_deleted(self):
        c = self.c
        page = self.choose("text")
        start = page.at(100, 700)
        c.call("ui.click", {"x": start[0], "y": start[1]})
        self.added()
        x0, y1 = page.page_point(*start)
        # The form's notice now shows above the pages: they moved down.
        page = Page(c)
        left, top, right, bottom = x0, y1, x0 + 144, y1 - 22

        def drag(a, b):
            """Drags between the screen pixels nearest two page points; the page travel."""
            a, b = page.at(*a), page.at(*b)
            c.call("ui.drag", {"from": a, "to": b, "steps": 10})
            (ax, ay), (bx, by) = page.page_point(*a), page.page_point(*b)
            return bx - ax, by - ay

        # Its body dragged 40 points right and 20 down moves it whole.
        dx, dy = drag((left + 20, top - 10), (left + 60, top - 30))
        self.undoes("Change field properties")
        left, right, top, bottom = left + dx, right + dx, top + dy, bottom + dy
        # A drag shorter than a screen point changes nothing.
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        moved = page.at(left + 20, top - 10)
        c.call("ui.drag", {"from": moved, "to": [moved[0] + 0.5, moved[1]], "steps": 2})
        frames_drawn(c, 5)
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])
        # The bottom-right corner dragged 30 points right and 10 down resizes it; past the
        # top-left corner it flips.
        dx, dy = drag((right, bottom), (right + 30, bottom - 10))
        self.undoes("Change field properties")
        right, bottom = right + dx, bottom + dy
        dx, dy = drag((right, bottom), (left - 26, top + 18))
        self.undoes("Change field properties")
        right, bottom = right + dx, bottom + dy
        want = [min(left, right), min(top, bottom), max(left, right), max(top, bottom)]
        x0, y1 = left, top
        # A double click asks for the field's properties.
        inside = page.at(x0 - 13, y1 + 9)
        c.call("ui.click", {"x": inside[0], "y": inside[1], "count": 2})
        wait_until(lambda: c.call("ui.state")["dialog"] == "FieldProps", 30, "the dialog")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        theme_shots(c, SHOTS, "prepare-selected")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        (_, _, rect), = saved_fields(self.path).values()
        for got, expected in zip(rect, want):
            self.assertAlmostEqual(got, expected, delta=0.5)
        # A marquee over it, then Delete: one "Delete field" step.
        a, b = page.at(x0 - 40, y1 + 30), page.at(x0 - 20, y1 + 10)
        c.call("ui.drag", {"from": a, "to": b, "steps": 8})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Delete"})
        self.undoes("Delete field")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        self.assertEqual(saved_fields(self.path), {})

    def saved_rects(self):
        """Saves the file; each field's widget rectangle by full name as qpdf reads it."""
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        return {name: rect for name, (_, _, rect) in saved_fields(self.path).items()}

    def assert_rects(self, got, want):
        self.assertEqual(set(got), set(want))
        for name, rect in want.items():
            for a, b in zip(got[name], rect):
                self.assertAlmostEqual(a, b, delta=0.01, msg=(name, got[name], rect))

    def test_the_context_menu_arranges_the_selected_widgets_in_one_step_each(self):
        c = self.c
        # A text field (the reference, 144 x 22), a check box (14 x 14) and a button (72 x 22).
        for tool, top_left in (("text", (100, 700)), ("checkbox", (300, 650)),
                               ("button", (400, 600))):
            page = self.choose(tool)
            c.call("ui.click", dict(zip(("x", "y"), page.at(*top_left))))
            self.added()
        before = self.saved_rects()
        self.assertEqual(len(before), 3, before)
        ref, box, button = sorted(before, key=lambda n: before[n][0])
        page = Page(c)
        r = before[ref]
        inside_ref = page.at(r[0] + 20, r[3] - 8)
        # The reference first, then the others added by Shift-marquees over each.
        c.call("ui.click", dict(zip(("x", "y"), inside_ref)))
        # One selected: nothing to arrange against, so only its own entries.
        c.call("ui.click", dict(zip(("x", "y"), inside_ref)) | {"button": "right"})
        wait_for_one(c, "Delete", "MenuItem")
        self.assertEqual([w["label"] for w in c.widgets(limit=100000, role="MenuItem")],
                         ["Properties\u2026", "Duplicate\u2026", "Delete"])
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not c.find("Delete", "MenuItem"), 30, "the menu to close")
        for name in (box, button):
            x0, y0, x1, y1 = before[name]
            c.call("ui.drag", {"from": page.at(x0 - 10, y1 + 10), "to": page.at(x0 + 5, y1 - 5),
                               "steps": 8, "modifiers": ["shift"]})
        frames_drawn(c, 3)

        def menu(submenu, entry, shots=None):
            c.call("ui.click", dict(zip(("x", "y"), inside_ref)) | {"button": "right"})
            c.click_widget(submenu)
            wait_for_one(c, entry, "MenuItem")
            if shots:
                theme_shots(c, SHOTS, shots)
            c.click_widget(entry, "MenuItem")

        # Distribute: sorted left to right, the ends stay and the gap between is equal.
        menu("Distribute", "Horizontally", "prepare-menu")
        self.undoes("Distribute fields")
        b = before
        gap = (b[button][2] - b[ref][0] - sum(r[2] - r[0] for r in b.values())) / 2
        spread = dict(b)
        x0 = b[ref][2] + gap
        spread[box] = [x0, b[box][1], x0 + b[box][2] - b[box][0], b[box][3]]
        self.assert_rects(self.saved_rects(), spread)
        # Align Left: every other widget's left edge at the reference's, its size kept.
        menu("Align", "Left")
        self.undoes("Align fields")
        left = dict(spread)
        for name in (box, button):
            x0, y0, x1, y1 = spread[name]
            left[name] = [b[ref][0], y0, b[ref][0] + x1 - x0, y1]
        self.assert_rects(self.saved_rects(), left)
        # Both sizes: the left and top edges stay.
        menu("Set Fields to Same Size", "Both")
        self.undoes("Match field sizes")
        sized = dict(left)
        w, h = b[ref][2] - b[ref][0], b[ref][3] - b[ref][1]
        for name in (box, button):
            x0, y0, x1, y1 = left[name]
            sized[name] = [x0, y1 - h, x0 + w, y1]
        self.assert_rects(self.saved_rects(), sized)
        r = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # The rest of the menu: the shared properties, duplicating the primary field, deleting.
        for entry, dialog in (("Properties\u2026", "BulkFieldProps"),
                              ("Duplicate\u2026", "DuplicateField")):
            c.call("ui.click", dict(zip(("x", "y"), inside_ref)) | {"button": "right"})
            c.click_widget(entry, "MenuItem")
            wait_until(lambda: c.call("ui.state")["dialog"] == dialog, 30, dialog)
            c.call("ui.key", {"key": "Escape"})
            wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        c.call("ui.click", dict(zip(("x", "y"), inside_ref)) | {"button": "right"})
        c.click_widget("Delete selected fields", "MenuItem")
        self.undoes("Delete 3 fields")

    def undone(self, label):
        """Undoes the last edit, which is one step of that label."""
        c = self.c
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == f"Undid {label}", 30, label)
        frames_drawn(c, 3)

    def test_marquees_select_what_they_touch_and_shift_adds(self):
        c = self.c
        tops = (700, 650, 600)  # three text fields, 144 x 22, their left edges at 100
        for top in tops:
            page = self.choose("text")
            x, y = page.at(100, top)
            c.call("ui.click", {"x": x, "y": y})
            self.added()
        page = Page(c)

        def click(x, y):
            c.call("ui.click", dict(zip(("x", "y"), page.at(x, y))))
            frames_drawn(c, 3)

        # Ctrl+A selects every widget of the page: Delete takes the three in one step.
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Delete"})
        self.undone("Delete 3 fields")

        # A marquee touching all three; their shared properties; Delete is one step.
        c.call("ui.drag", {"from": page.at(80, 720), "to": page.at(120, 590), "steps": 8})
        frames_drawn(c, 3)
        c.call("ui.command", {"id": "form.field.properties"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "BulkFieldProps", 30, "the shared dialog")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        c.call("ui.key", {"key": "Delete"})
        self.undone("Delete 3 fields")
        # One selected, a Shift-marquee over another adds it.
        click(110, 690)
        c.call("ui.drag", {"from": page.at(80, 660), "to": page.at(120, 640), "steps": 8,
                           "modifiers": ["shift"]})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Delete"})
        self.undone("Delete 2 fields")
        # Escape during a marquee over all three puts back the one selected before it: Delete
        # then takes only that one, and the release that follows selects nothing new.
        click(110, 690)
        c.call("ui.drag", {"from": page.at(80, 720), "to": page.at(120, 590), "steps": 8,
                           "release": False})
        theme_shots(c, SHOTS, "prepare-marquee")
        c.call("ui.key", {"key": "Escape"})
        c.call("ui.drag", {"from": page.at(120, 590), "to": page.at(120, 590), "steps": 1,
                           "press": False})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Delete"})
        self.undone("Delete field")
        # One field's own properties.
        click(110, 640)
        c.call("ui.command", {"id": "form.field.properties"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "FieldProps", 30, "the field's dialog")

    def test_a_locked_form_takes_no_field_and_a_turned_page_takes_the_drawn_one(self):
        c = self.c
        path = os.path.join(self.folder, "restricted.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-signed-restricted.pdf"), path)
        c.call("ui.open", {"path": path})
        # Half size: the whole page, its bottom edge too, on the screen.
        c.call("ui.set", {"key": "zoom", "value": "50"})
        frames_drawn(c, 3)
        self.assertEqual(c.error("ui.command", {"id": "form.add.text"}),
                         "form.add.text is disabled right now")
        # The form's tools shown all the same: preparing, were the form allowed to change.
        c.call("ui.set", {"key": "tool", "value": "form"})
        frames_drawn(c, 3)
        page = Page(c)
        # Its signature widget is an empty rectangle at the page's bottom-left corner: a marquee
        # over the corner would touch it.
        c.call("ui.drag", {"from": page.at(40, 40), "to": page.at(1, 1), "steps": 8})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "Delete"})
        frames_drawn(c, 5)
        self.assertNotIn("Delete field", c.call("ui.state")["notice"] or "")
        # A right click on the widget opens the page's own menu, without the form's entries.
        c.call("ui.click", dict(zip(("x", "y"), page.at(2, 2))) | {"button": "right"})
        wait_for_one(c, "Comments panel", "MenuItem")
        for entry in ("Align", "Distribute", "Set Fields to Same Size", "Duplicate\u2026",
                      "Delete selected fields"):
            self.assertEqual(c.find(entry), [], entry)
        c.call("ui.key", {"key": "Escape"})
        restricted = [d for d in c.call("ui.state")["documents"] if d.get("path", "").endswith(
            "restricted.pdf")] or c.call("ui.state")["documents"][-1:]
        self.assertFalse(restricted[0]["dirty"])
        # On a page turned half round (its /Rotate 180) in a view turned a quarter, a drawn
        # field covers the user-space rectangle under the drag: both turns undone.
        turned = os.path.join(self.folder, "turned.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-rotated.pdf"), turned)
        c.call("ui.open", {"path": turned})
        wait_until(lambda: [d for d in c.call("ui.state")["documents"]
                            if d["active"] and d.get("path") == turned], 30, "the turned file")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.set", {"key": "rotate", "value": "90"})
        self.choose("text")
        screen = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        # Turned a quarter, the page lies on its side: wider than high.
        self.assertGreater(screen[2] - screen[0], screen[3] - screen[1])
        a = [round(screen[0] + 80), round(screen[1] + 60)]
        b = [a[0] + 100, a[1] + 50]
        c.call("ui.drag", {"from": a, "to": b, "steps": 8})
        self.added()
        theme_shots(c, SHOTS, "prepare-turned")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not [d for d in c.call("ui.state")["documents"] if d["dirty"]], 30,
                   "the save")
        p, q = (user_point(screen, corner, [0, 0, 612, 792], 180, 90) for corner in (a, b))
        (_, _, rect), = saved_fields(turned).values()
        want = [min(p[0], q[0]), min(p[1], q[1]), max(p[0], q[0]), max(p[1], q[1])]
        for got, expected in zip(rect, want):
            self.assertAlmostEqual(got, expected, delta=0.5, msg=(rect, want))


if __name__ == "__main__":
    unittest.main()
