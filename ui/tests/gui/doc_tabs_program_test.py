"""The right panel's document tabs through the real program under a private Xvfb: Pages (cells
against mutool's renders, clicks, drags, the page menu, Delete, a locked copy), Fields, Layers
(against mutool's layer switches), Attachments (saved bytes against qpdf's), Signatures, and
screenshots of the tabs in both themes at two widths, kept for a person to look at. Files are
generated here and checked with qpdf, mutool, pdftotext and pdfinfo."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, png_rgba, write_objects  # noqa: E402
from folvex_control import answer_next_dialog, class_session, pdfinfo_pages  # noqa: E402
from folvex_control import mean_difference, mutool_rgb, scripted_dialogs  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402
from panel_steps import open_document, panel_nodes, show_tab  # noqa: E402

DISPLAY = ProgramDisplay(tools=("mutool", "pdfinfo", "pdftotext", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# (width, height, colour) of six pages labelled i … vi; ii is legal, iii landscape.
PAGES = [(612, 792, (0.9, 0.1, 0.1)), (612, 1008, (0.1, 0.6, 0.1)), (792, 612, (0.1, 0.2, 0.9)),
         (612, 792, (0.9, 0.6, 0.0)), (612, 792, (0.6, 0.1, 0.7)), (612, 792, (0.0, 0.6, 0.7))]
LABELS = ["i", "ii", "iii", "iv", "v", "vi"]


def labelled_pages(path, pages=PAGES):
    """Each page: a block of its colour and the words "Sheet N" (N its first position)."""
    count = len(pages)
    objects = [b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(count)), count),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>"]
    for i, (width, height, rgb) in enumerate(pages):
        content = (b"%.3f %.3f %.3f rg 60 60 %d %d re f 0 g BT /F1 64 Tf 90 %d Td (Sheet %d) Tj ET"
                   % (*rgb, width - 120, height / 2 - 60, height - 150, i + 1))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Resources << /Font "
                       b"<< /F1 3 0 R >> >> /Contents %d 0 R >>" % (width, height, 5 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_objects(path, objects)


def page_texts(path):
    """The words "Sheet N" of each page in order, as pdftotext reads them."""
    count = pdfinfo_pages(path)
    out = []
    for n in range(1, count + 1):
        text = subprocess.run(["pdftotext", "-f", str(n), "-l", str(n), path, "-"],
                              capture_output=True, text=True, check=True).stdout
        out.append(int(text.split("Sheet")[1].split()[0]))
    return out


def widget_rect(path, name):
    """The /Rect of the widget whose /T is name, as qpdf's JSON gives it."""
    objects = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path],
                                        capture_output=True, check=True).stdout)["qpdf"][1]
    for value in objects.values():
        d = value.get("value") if isinstance(value, dict) else None
        if isinstance(d, dict) and d.get("/T") == "u:" + name and "/Rect" in d:
            return d["/Rect"]
    raise AssertionError(f"no widget {name} in {path}")


def accent_edges(shot):
    """Which edges of a screenshot region (png_rgba) carry the accent outline: a row or column
    within three pixels of the edge that is blue over more than half its length."""
    w, h, rows = shot
    blue = lambda x, y: rows[y][4 * x + 2] > rows[y][4 * x] + 60  # noqa: E731
    row = lambda y: sum(blue(x, y) for x in range(w)) > w // 2  # noqa: E731
    column = lambda x: sum(blue(x, y) for y in range(h)) > h // 2  # noqa: E731
    return {"top": any(row(y) for y in range(0, 3)),
            "bottom": any(row(y) for y in range(h - 3, h)),
            "left": any(column(x) for x in range(0, 3)),
            "right": any(column(x) for x in range(w - 3, w))}


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class TabCase(unittest.TestCase):
    """One program for the class; each test opens its own copy of its file."""

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-doc-tabs-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.env, cls.script, cls.log = scripted_dialogs(cls.folder)
        class_session(cls, DISPLAY.start(env=cls.env))
        cls.c.call("ui.resize", {"width": 1400, "height": 1150})

    def state(self):
        return self.c.call("ui.state")

    def active(self):
        return self.state()["active"]

    def copy(self, name, writer=labelled_pages, **kw):
        path = os.path.join(self.folder, name)
        writer(path, **kw)
        return path

    def open(self, path, password=None):
        open_document(self.c, path, password)

    def show(self, tab_label, panel):
        self.assertTrue(show_tab(self.c, tab_label, panel), f"the {panel} tab")

    def panel_nodes(self):
        return panel_nodes(self.c)

    def labels(self):
        """The panel's labels; none while a frame does not draw the panel yet."""
        return [w["label"] for w in panel_nodes(self.c, required=False) if w["role"] == "Label"]

    def dirty(self):
        return [d for d in self.state()["documents"] if d["active"]][0]["dirty"]

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        until(lambda: not self.dirty(), waiting_for="saved")

    def shot(self, name):
        _, png = self.c.screenshot()
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
                f.write(png)

    def close_document(self):
        self.c.call("ui.command", {"id": "file.close"})
        frames_drawn(self.c)


class Pages(TabCase):
    """The Pages tab over the six labelled pages."""

    def cells(self, want=None):
        """The drawn cells by label (once `want` are all drawn)."""
        def drawn():
            found = {w["label"][5:]: w for w in self.panel_nodes()
                     if w["role"] == "Button" and w.get("label", "").startswith("Page ")}
            return found if all(k in found for k in (want or [])) else None
        return until(drawn, waiting_for=f"the cells {want}")

    def type_page(self, label):
        """Makes a page current through the rail's page box, which brings its cell into view."""
        self.type_page_number(LABELS.index(label) + 1)

    def type_page_number(self, n):
        field = self.c.widget("Current page", "TextInput")
        self.c.call("ui.focus", {"id": field["id"]})
        until(lambda: self.c.widget("Current page", "TextInput").get("focused"),
              waiting_for="the page box's focus")
        self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
        self.c.call("ui.type", {"text": str(n)})
        self.c.call("ui.key", {"key": "Enter"})
        until(lambda: self.active()["page"] == n, waiting_for=f"page {n}")

    def click(self, label, modifiers=()):
        cell = self.cells([label])[label]
        r = cell["rect"]
        at = [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2]
        if modifiers:
            # A press and release in place with the modifiers held: ui.click takes none.
            self.c.call("ui.drag", {"from": at, "to": at, "modifiers": list(modifiers)})
        else:
            self.c.call("ui.click", {"x": at[0], "y": at[1]})
        frames_drawn(self.c)

    def opened(self, name, **kw):
        path = self.copy(name, **kw)
        self.open(path)
        self.show("Page thumbnails", "Pages")
        self.cells(["i"])
        return path

    def test_cells_are_named_by_label_and_show_their_pages_as_mutool_draws_them(self):
        path = self.opened("thumbs.pdf")
        until(lambda: self.labels()[:2] == ["Pages", "6"], waiting_for=f"Pages 6, have {self.labels()}")
        for theme in ("light", "dark"):
            self.c.call("ui.command", {"id": f"view.theme.{theme}"})
            for label in LABELS:
                with self.subTest(theme=theme, label=label):
                    self.type_page(label)
                    cell = self.cells([label])[label]
                    x0, y0, x1, y1 = [round(v) for v in cell["rect"]]
                    area = [x0 + 8, y0 + 8, x1 - 8, y1 - 8]
                    w, h = area[2] - area[0], area[3] - area[1]
                    reference = mutool_rgb(path, LABELS.index(label) + 1, w, h)
                    # The thumbnail arrives from the render pool: until the area shows the page.
                    def close_enough():
                        _, png = self.c.screenshot(area)
                        d = mean_difference(png_rgba(png), reference)
                        return d if d < 4 else None
                    until(close_enough, 180, waiting_for=f"the thumbnail of {label} like mutool's")
            self.shot(f"pages-current-vi-{theme}")
        # The cells' page areas follow the pages' shapes: legal taller, landscape shorter.
        self.type_page("iii")
        cells = self.cells(["ii", "iii"])
        height = lambda c: c["rect"][3] - c["rect"][1] - 16  # noqa: E731
        width = cells["ii"]["rect"][2] - cells["ii"]["rect"][0] - 16
        self.assertAlmostEqual(height(cells["ii"]), width * 1008 / 612, delta=1.5)
        self.assertAlmostEqual(height(cells["iii"]), width * 612 / 792, delta=1.5)
        self.c.call("ui.command", {"id": "view.theme.light"})

    def test_clicks_select_as_plain_shift_and_ctrl_clicks_do(self):
        self.opened("clicks.pdf")
        steps = [  # (label, modifiers, selected pages after, current page after)
            ("iii", (), [], 3),
            ("iv", ("shift",), [3, 4], 3),
            ("i", ("shift",), [1, 2, 3], 3),  # the anchor stays on iii
            ("ii", ("command",), [1, 3], 3),
            ("ii", ("command",), [1, 2, 3], 3),
        ]
        self.type_page("i")
        for label, mods, selected, page in steps:
            with self.subTest(label=label, mods=mods):
                self.click(label, mods)
                until(lambda: self.active()["selected_pages"] == selected
                      and self.active()["page"] == page,
                      waiting_for=f"{selected} on {page}, have {self.active()['selected_pages']}")
        # Command-click with nothing selected takes the current page in too.
        self.click("ii")
        until(lambda: self.active()["page"] == 2 and self.active()["selected_pages"] == [])
        self.click("iv", ("command",))
        until(lambda: self.active()["selected_pages"] == [2, 4])
        selected = [k for k, w in self.cells().items() if w.get("selected")]
        self.assertEqual(sorted(selected), ["ii", "iv"])
        self.shot("pages-selected-ii-iv-light")
        self.c.call("ui.command", {"id": "view.theme.dark"})
        frames_drawn(self.c)
        self.shot("pages-selected-ii-iv-dark")
        self.c.call("ui.command", {"id": "view.theme.light"})
        # Escape over the tab clears the selection.
        r = self.cells(["ii"])["ii"]["rect"]
        self.c.call("ui.move", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2})
        self.c.call("ui.key", {"key": "Escape"})
        until(lambda: self.active()["selected_pages"] == [])

    def drag_cells(self, source, target_y_of, release=True, press=True):
        r = self.cells([source])[source]["rect"]
        start = [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2]
        params = {"from": start, "to": [start[0], target_y_of()], "steps": 8}
        if not release:
            params["release"] = False
        if not press:
            params["press"] = False
        self.c.call("ui.drag", params)
        frames_drawn(self.c)

    def test_dragging_pages_moves_them_in_one_edit(self):
        path = self.opened("drag.pdf")
        self.type_page("ii")
        self.click("ii")
        self.click("iii", ("shift",))
        until(lambda: self.active()["selected_pages"] == [2, 3])
        # Page vi is off the column's visible part: the drag holds near the bottom edge until
        # the column has scrolled it into view, then drops just above its centre.
        r = self.cells(["iii"])["iii"]["rect"]
        start = [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2]
        panel_bottom = max(w["rect"][3] for w in self.panel_nodes() if w["role"] == "ScrollView") \
            if any(w["role"] == "ScrollView" for w in self.panel_nodes()) else 1100
        self.c.call("ui.drag", {"from": start, "to": [start[0], panel_bottom - 15], "steps": 8,
                                "release": False})
        vi = self.cells(["vi"])["vi"]["rect"]
        self.c.call("ui.drag", {"from": [start[0], panel_bottom - 15],
                                "to": [start[0], vi[1] + 10], "steps": 4, "press": False})
        until(lambda: self.active()["selected_pages"] == [4, 5], waiting_for="the moved block")
        self.assertTrue(self.dirty())
        self.save()
        self.assertEqual(page_texts(path), [1, 4, 5, 2, 3, 6])
        check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        # One undo step.
        self.c.call("ui.command", {"id": "edit.undo"})
        until(lambda: self.state()["notice"] == "Undid Move pages",
              waiting_for=f"Undid Move pages, have {self.state()['notice']}")

    def test_a_drop_onto_its_own_run_and_an_undo_during_a_drag_make_no_edit(self):
        self.opened("nodrop.pdf")
        self.type_page("i")
        self.click("ii")
        # ii dropped just below its own centre: the slot after it, its own place.
        self.drag_cells("ii", lambda: self.cells(["ii"])["ii"]["rect"][3] - 20)
        self.assertFalse(self.dirty())
        self.assertEqual(self.active()["selected_pages"], [])
        # An edit to undo, then a drag that an undo ends before its drop.
        self.click("iv")
        self.c.call("ui.command", {"id": "page.rotate"})
        until(lambda: self.dirty())
        self.drag_cells("iv", lambda: self.cells(["i"])["i"]["rect"][1] + 5, release=False)
        self.c.call("ui.command", {"id": "edit.undo"})
        until(lambda: not self.dirty(), waiting_for="the rotation undone")
        r = self.cells(["i"])["i"]["rect"]
        self.c.call("ui.drag", {"from": [(r[0] + r[2]) / 2, r[1] + 5], "to": [(r[0] + r[2]) / 2, r[1] + 6],
                                "press": False})
        frames_drawn(self.c)
        self.assertFalse(self.dirty())

    def menu(self, label):
        r = self.cells([label])[label]["rect"]
        self.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2, "button": "right"})
        return until(lambda: {w["label"]: w.get("enabled", True) for w in self.c.widgets(limit=100000)
                              if w["role"] == "MenuItem"} or None, waiting_for="the page menu")

    def test_page_menu_extracts_copies_pastes_and_deletes(self):
        path = self.opened("menu.pdf")
        self.type_page("i")
        items = self.menu("ii")
        self.assertEqual(items, {"Extract pages": True, "Cut": True, "Copy": True,
                                 "Paste after": True, "Delete pages": True})
        # The menu took its page into the selection.
        self.assertEqual(self.active()["selected_pages"], [2])
        self.c.click_widget("Extract pages", "MenuItem")
        until(lambda: self.state()["dialog"] == "Extract", waiting_for=f"Extract, have {self.state()['dialog']}")
        self.c.call("ui.key", {"key": "Escape"})
        until(lambda: self.state()["dialog"] is None)
        self.menu("ii")
        self.c.click_widget("Copy", "MenuItem")
        until(lambda: self.state()["notice"] == "Copied 1 page")
        self.menu("ii")
        self.c.click_widget("Paste after", "MenuItem")
        until(lambda: self.dirty())
        self.save()
        self.assertEqual(pdfinfo_pages(path), 7)
        # Every page selected: "Delete pages" is off. Seven pages now: the last is vii.
        self.type_page("i")
        self.click("i")
        self.type_page_number(7)
        self.click("vii", ("shift",))
        until(lambda: len(self.active()["selected_pages"]) == 7)
        items = self.menu("vii")
        self.assertFalse(items["Delete pages"])
        self.c.call("ui.key", {"key": "Escape"})
        # Delete over the tab with nothing selected deletes the current page.
        self.type_page_number(3)
        self.click("iii")
        r = self.cells(["iii"])["iii"]["rect"]
        self.c.call("ui.move", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2})
        self.c.call("ui.key", {"key": "Delete"})
        until(lambda: self.labels()[:2] == ["Pages", "6"], waiting_for=f"six pages, have {self.labels()[:2]}")
        self.save()
        self.assertEqual(pdfinfo_pages(path), 6)

    def test_delete_does_nothing_on_a_one_page_file(self):
        self.opened("one.pdf", pages=PAGES[:1])
        r = self.cells(["i"])["i"]["rect"]
        self.c.call("ui.move", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2})
        self.c.call("ui.key", {"key": "Delete"})
        frames_drawn(self.c)
        self.assertFalse(self.dirty())
        self.assertEqual(self.menu("i")["Delete pages"], False)
        self.c.call("ui.key", {"key": "Escape"})

    def test_a_copy_that_forbids_changes_extracts_and_copies_only(self):
        plain = self.copy("locked-source.pdf")
        locked = os.path.join(self.folder, "locked.pdf")
        subprocess.run(["qpdf", "--encrypt", "u", "o", "256", "--modify=none", "--assemble=n", "--",
                        plain, locked], check=True)
        self.open(locked, password="u")
        self.show("Page thumbnails", "Pages")
        self.type_page("i")
        items = self.menu("ii")
        self.assertEqual(items, {"Extract pages": True, "Cut": False, "Copy": True,
                                 "Paste after": False, "Delete pages": False})
        self.c.call("ui.key", {"key": "Escape"})
        self.drag_cells("ii", lambda: self.cells(["iv"])["iv"]["rect"][3] - 5)
        self.assertFalse(self.dirty())
        self.assertEqual(self.active()["page"], 1)


def form_file(path):
    """Two pages labelled i and ii holding the seven kinds of field: a text field with a
    19-character value, a check box with a tooltip and actions and a push button on page i; a
    radio group with a widget on each page; a combo box, a list box and a signature field on
    page ii, whose /Annots lists them in reverse, so their tab order is not the order of /Fields;
    and a text field on no page."""
    helv = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    o = {1: b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> "
            b"/AcroForm << /Fields [10 0 R 11 0 R 12 0 R 13 0 R 16 0 R 17 0 R 18 0 R 19 0 R] "
            b"/DR << /Font << /Helv 3 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
         2: b"<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
         3: helv,
         4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [10 0 R 11 0 R 12 0 R "
            b"14 0 R] >>",
         5: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [15 0 R 18 0 R 17 0 R "
            b"16 0 R] >>",
         10: b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (abcdefghijklmnopqrs) "
             b"/Rect [100 650 400 680] /P 4 0 R /DA (/Helv 12 Tf 0 g) >>",
         11: b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /TU (Tick to agree) /V /Off "
             b"/Rect [100 600 120 620] /P 4 0 R /AA << /U << /S /JavaScript /JS (app.beep(0);) >> >> >>",
         12: b"<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [100 540 200 570] "
             b"/P 4 0 R >>",
         13: b"<< /FT /Btn /Ff 49152 /T (choice) /V /Off /Kids [14 0 R 15 0 R] >>",
         14: b"<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [100 480 120 500] /P 4 0 R "
             b"/AS /Off >>",
         15: b"<< /Type /Annot /Subtype /Widget /Parent 13 0 R /Rect [100 700 120 720] /P 5 0 R "
             b"/AS /Off >>",
         16: b"<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Blue)] "
             b"/V (Red) /Rect [100 600 300 620] /P 5 0 R /DA (/Helv 12 Tf 0 g) >>",
         17: b"<< /Type /Annot /Subtype /Widget /FT /Ch /T (size) /Opt [(S) (M) (L)] /V (M) "
             b"/Rect [100 500 300 560] /P 5 0 R /DA (/Helv 12 Tf 0 g) >>",
         18: b"<< /Type /Annot /Subtype /Widget /FT /Sig /T (sig) /Rect [100 400 300 450] /P 5 0 R >>",
         19: b"<< /FT /Tx /T (hidden) /V (kept) >>"}
    write_objects(path, [o.get(n, b"null") for n in range(1, max(o) + 1)])


def layered_file(path):
    """One page: a red block in the layer "Red layer" and a blue one in "Blue layer"."""
    content = (b"/OC /r BDC 1 0 0 rg 100 400 200 200 re f EMC "
               b"/OC /b BDC 0 0 1 rg 320 400 200 200 re f EMC")
    objects = [b"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R] "
               b"/D << /Order [5 0 R 6 0 R] /ON [5 0 R 6 0 R] >> >> >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Properties "
               b"<< /r 5 0 R /b 6 0 R >> >> /Contents 4 0 R >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
               b"<< /Type /OCG /Name (Red layer) >>",
               b"<< /Type /OCG /Name (Blue layer) >>"]
    write_objects(path, objects)


def words_file(path, words):
    """One page with one line of words."""
    content = b"BT /F1 14 Tf 72 700 Td (%s) Tj ET" % words.encode()
    write_objects(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                         b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                         b"<< /F1 4 0 R >> >> /Contents 5 0 R >>",
                         b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                         b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)])


def compared(case, stem):
    """Two versions of a line, a word inserted, one deleted and one replaced; the newer in front
    and compared with the older, the Compare tab shown."""
    older = case.copy(f"{stem}-old.pdf", writer=words_file,
                      words="one two three four five six seven eight nine ten")
    newer = case.copy(f"{stem}-new.pdf", writer=words_file,
                      words="one two extra three four five seven eight NINE ten")
    case.open(older)
    case.open(newer)
    case.c.call("ui.set", {"key": "compare", "value": os.path.basename(older)})
    case.c.call("ui.set", {"key": "panel", "value": "compare"})
    until(lambda: case.state()["right_panel"] == "Compare")
    return older, newer


class Compare(TabCase):
    def test_differences_list_select_and_clear(self):
        compared(self, "versions")
        until(lambda: self.labels()[:2] == ["Compare", "3"], waiting_for=f"Compare 3, have {self.labels()[:2]}")
        rows = [w["label"] for w in self.panel_nodes() if w["role"] == "Button"]
        for row in ('+ "extra"', '\u2212 "six"', '"nine" \u2192 "NINE"'):
            self.assertIn(row, rows)
        self.assertEqual(rows[rows.index("Mark as comments"):rows.index("Mark as comments") + 3],
                         ["Mark as comments", "Report\u2026", "Clear"])
        self.c.click_widget('"nine" \u2192 "NINE"', "Button")
        until(lambda: [w for w in self.panel_nodes() if w.get("label") == '"nine" \u2192 "NINE"'
                       and w.get("selected")], waiting_for="the row selected")
        self.shot("compare-selected-light")
        # The differences become comments in one undo step.
        self.c.click_widget("Mark as comments", "Button")
        until(lambda: self.state()["notice"] == "Added 3 comments",
              waiting_for=f"the comments, have {self.state()['notice']}")
        self.assertTrue(self.dirty())
        self.c.call("ui.command", {"id": "edit.undo"})
        until(lambda: not self.dirty(), waiting_for="the comments undone in one step")
        self.c.click_widget("Clear", "Button")
        until(lambda: self.state()["right_panel"] is None, waiting_for="the panel closed")


class Fields(TabCase):
    def press_row(self, row, modifier):
        """A press and release in the row's middle with the modifier held (ui.click takes none)."""
        r = row["rect"]
        at = [(r[0] + r[2]) / 2, (r[1] + r[3]) / 2]
        self.c.call("ui.drag", {"from": at, "to": at, "modifiers": [modifier]})
        frames_drawn(self.c)

    def test_fields_by_page_with_values_hover_texts_and_the_mark(self):
        path = self.copy("form.pdf", writer=form_file)
        self.open(path)
        self.show("Form fields", "Fields")
        until(lambda: self.labels()[:2] == ["Fields", "8"], waiting_for=f"Fields 8, have {self.labels()[:2]}")
        nodes = self.panel_nodes()
        # Headings and rows in order; a row's value follows it as drawn text, not a widget.
        order = [w["label"] for w in nodes if w["role"] in ("Label", "Button")
                 and w.get("label") not in ("Close", "Fields", "8")]
        self.assertEqual(order[0], "Unplaced")
        self.assertLess(order.index("Unplaced"), order.index("hidden"))
        self.assertLess(order.index("hidden"), order.index("Page i"))
        self.assertLess(order.index("Page i"), order.index("name"))
        # Page ii in its tab order, the reverse of /Fields.
        self.assertLess(order.index("Page ii"), order.index("sig"))
        self.assertLess(order.index("sig"), order.index("size"))
        self.assertLess(order.index("size"), order.index("colour"))
        rows = {w["label"]: w for w in nodes if w["role"] == "Button"}
        self.assertEqual(rows["agree"]["hover"],
                         "CheckBox field \u2014 Tick to agree\nHas JavaScript actions")
        self.assertEqual(rows["name"]["hover"], "Text field")
        self.assertEqual(rows["sig"]["hover"], "Signature field")
        # A click shows the field's page with its rectangle marked.
        self.c.call("ui.click", {"id": rows["colour"]["id"]})
        until(lambda: self.active()["page"] == 2, waiting_for="page ii")
        frames_drawn(self.c, 4)
        self.shot("fields-mark-light")
        shown = [p for p in self.active()["pages_on_screen"] if p["page"] == 2]
        self.assertTrue(shown, self.active()["pages_on_screen"])
        if shown:
            x0, y0, x1, y1 = shown[0]["rect"]
            scale = (x1 - x0) / 612
            # The widget's /Rect on the screen, the mark's outline 2 points outside it.
            left, bottom, right, top = widget_rect(path, "colour")
            mx0, my0 = x0 + left * scale - 3, y0 + (792 - top) * scale - 3
            mx1, my1 = x0 + right * scale + 3, y0 + (792 - bottom) * scale + 3
            _, png = self.c.screenshot([round(mx0), round(my0), round(mx1), round(my1)])
            self.assertEqual(accent_edges(png_rgba(png)),
                             {"top": True, "bottom": True, "left": True, "right": True})
            # A region 6 points further out holds no outline along its edges.
            _, png = self.c.screenshot([round(mx0) - 6, round(my0) - 6, round(mx1) + 6, round(my1) + 6])
            self.assertEqual(accent_edges(png_rgba(png)),
                             {"top": False, "bottom": False, "left": False, "right": False})


    def test_preparing_the_arrows_move_a_field_in_its_pages_tab_order(self):
        path = self.copy("form-arrows.pdf", writer=form_file)
        self.open(path)
        self.c.call("ui.command", {"id": "form.prepare"})
        until(lambda: self.state()["right_panel"] == "Fields", waiting_for="the Fields tab")
        page_ii = lambda: [w["label"] for w in self.panel_nodes() if w["role"] == "Button"  # noqa: E731
                           and w["label"] in ("sig", "size", "colour")]
        until(lambda: page_ii() == ["sig", "size", "colour"], waiting_for=f"page ii, have {page_ii()}")
        # A row's arrows are drawn a frame after the row itself on a busy machine: each is waited for.
        arrow = lambda name: until(  # noqa: E731
            lambda: next((w for w in self.panel_nodes() if w["label"] == name), None),
            waiting_for=f"the arrow {name!r}")
        self.c.call("ui.click", {"id": arrow("Earlier in tab order: colour")["id"]})
        until(lambda: page_ii() == ["sig", "colour", "size"], waiting_for=f"colour earlier, have {page_ii()}")
        self.assertTrue(self.dirty())
        # The first field of its page goes no earlier; the last of page ii goes no later.
        self.c.call("ui.click", {"id": arrow("Later in tab order: size")["id"]})
        frames_drawn(self.c)
        self.assertEqual(page_ii(), ["sig", "colour", "size"])
        self.c.call("ui.command", {"id": "edit.undo"})
        until(lambda: page_ii() == ["sig", "size", "colour"], waiting_for="the move undone")

    def test_preparing_selects_rows_and_counts_each_field_once(self):
        path = self.copy("form-select.pdf", writer=form_file)
        self.open(path)
        self.c.call("ui.command", {"id": "form.prepare"})
        until(lambda: self.state()["right_panel"] == "Fields", waiting_for="the Fields tab")
        until(lambda: "0 selected" in self.labels(), waiting_for=f"0 selected, have {self.labels()}")
        rows = lambda: {w["label"]: w for w in self.panel_nodes() if w["role"] == "Button"}  # noqa: E731
        self.c.call("ui.click", {"id": rows()["size"]["id"]})
        until(lambda: rows()["size"].get("selected"), waiting_for="size selected")
        self.press_row(rows()["choice"], "shift")
        until(lambda: "2 selected" in self.labels(), waiting_for=f"2 selected, have {self.labels()}")
        self.assertTrue(rows()["size"].get("selected"))
        self.assertTrue(rows()["choice"].get("selected"))
        self.assertFalse(rows()["colour"].get("selected"))
        # A field the engine does not list (on no page, no widget) is shown, not selectable.
        self.press_row(rows()["hidden"], "ctrl")
        frames_drawn(self.c, 2)
        self.assertIn("2 selected", self.labels())
        self.shot("fields-selected-light")
        self.c.call("ui.command", {"id": "view.theme.dark"})
        # The docked panes take the theme's colours over several frames; the shot is for a person.
        frames_drawn(self.c, 12)
        self.shot("fields-selected-dark")
        self.c.call("ui.command", {"id": "view.theme.light"})
        self.assertFalse(self.dirty())

    def test_properties_and_a_double_click_on_a_row_open_the_fields_dialog(self):
        path = self.copy("form-props.pdf", writer=form_file)
        self.open(path)
        self.c.call("ui.command", {"id": "form.prepare"})
        until(lambda: self.state()["right_panel"] == "Fields", waiting_for="the Fields tab")
        rows = lambda: {w["label"]: w for w in self.panel_nodes() if w["role"] == "Button"}  # noqa: E731

        def closed():
            self.c.click_widget("Cancel", "Button")
            until(lambda: self.state()["dialog"] is None, waiting_for="the dialog to close")

        until(lambda: "name" in rows(), waiting_for="the rows")
        self.c.call("ui.click", {"id": rows()["name"]["id"]})
        until(lambda: "1 selected" in self.labels(), waiting_for=f"1 selected, have {self.labels()}")
        self.c.click_widget("Properties\u2026", "Button")
        until(lambda: self.state()["dialog"] == "FieldProps", waiting_for="the field's dialog")
        self.assertNotIn("available", self.state()["notice"] or "")
        until(lambda: self.c.find("Text Field Properties"), waiting_for="its title")
        self.shot("fields-properties-light")
        closed()
        # A double click on a row opens that row's field.
        r = rows()["colour"]["rect"]
        self.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2, "count": 2})
        until(lambda: self.state()["dialog"] == "FieldProps", waiting_for="the row's dialog")
        until(lambda: self.c.find("Dropdown Properties"), waiting_for="its title")
        self.c.call("ui.command", {"id": "view.theme.dark"})
        frames_drawn(self.c, 12)
        self.shot("fields-properties-dark")
        self.c.call("ui.command", {"id": "view.theme.light"})
        closed()
        self.assertFalse(self.dirty())


class Layers(TabCase):
    def test_hiding_a_layer_draws_the_page_without_it_and_makes_no_edit(self):
        path = self.copy("layers.pdf", writer=layered_file)
        self.open(path)
        self.show("Layers", "Layers")
        until(lambda: self.labels()[:2] == ["Layers", "2"], waiting_for=f"Layers 2, have {self.labels()[:2]}")
        boxes = lambda: {w["label"]: w for w in self.panel_nodes() if w["role"] == "CheckBox"}  # noqa: E731
        self.assertEqual({k: v["toggled"] for k, v in boxes().items()},
                         {"Red layer": "true", "Blue layer": "true"})
        run = subprocess.run(["mutool", "draw", "-Y", "-o", os.devnull, path], capture_output=True,
                             text=True)
        listed = run.stdout + run.stderr
        number = re.findall(r"^layer (\d+) \(\w+\): Red layer$", listed, re.M)
        self.assertEqual(len(number), 1, listed)
        self.c.call("ui.click", {"id": boxes()["Red layer"]["id"]})
        until(lambda: boxes()["Red layer"]["toggled"] == "false", waiting_for="the red layer hidden")
        self.assertFalse(self.dirty())
        commands = {c["id"]: c for c in self.c.call("ui.commands")["commands"]}
        self.assertFalse(commands["edit.undo"]["enabled"])
        self.shot("layers-red-hidden-light")
        # The page's thumbnail now equals mutool's page with that layer hidden.
        self.show("Page thumbnails", "Pages")
        cell = until(lambda: [w for w in self.panel_nodes() if w.get("label") == "Page 1"])[0]
        x0, y0, x1, y1 = [round(v) for v in cell["rect"]]
        area = [x0 + 8, y0 + 8, x1 - 8, y1 - 8]
        hidden = mutool_rgb(path, 1, area[2] - area[0], area[3] - area[1],
                            extra=("-z", number[0]))
        shown = mutool_rgb(path, 1, area[2] - area[0], area[3] - area[1])

        def like_hidden():
            _, png = self.c.screenshot(area)
            rgba = png_rgba(png)
            return mean_difference(rgba, hidden) < 4 and mean_difference(rgba, shown) > 8
        until(like_hidden, 180, waiting_for="the thumbnail without the red layer")


class Attachments(TabCase):
    def test_saving_matches_qpdf_and_a_pdf_opens_in_a_new_tab(self):
        base = DISPLAY.corpus("qpdf", "enc-XI-attachments-base.pdf")
        path = os.path.join(self.folder, "attachments.pdf")
        shutil.copy(base, path)
        self.open(path)
        self.show("Attachments", "Attachments")
        until(lambda: self.labels()[:2] == ["Attachments", "2"],
              waiting_for=f"Attachments 2, have {self.labels()[:2]}")
        buttons = [w["label"] for w in self.panel_nodes() if w["role"] == "Button"]
        self.assertEqual(buttons.count("Save attachment\u2026"), 2)
        self.assertNotIn("Open in a new tab", buttons)
        target = os.path.join(self.folder, "saved.txt")
        answer_next_dialog(self.script, [target])
        save = [w for w in self.panel_nodes() if w.get("label") == "Save attachment\u2026"][0]
        self.c.call("ui.click", {"id": save["id"]})
        until(lambda: os.path.exists(target), waiting_for="the saved attachment")
        want = subprocess.run(["qpdf", "--show-attachment=attachment1.txt", path],
                              capture_output=True, check=True).stdout
        until(lambda: read_bytes(target) == want, waiting_for="the whole attachment")
        # A PDF attachment, its name in capitals, opens as a document.
        inner = self.copy("inner-source.pdf", pages=PAGES[:2])
        outer = os.path.join(self.folder, "outer.pdf")
        subprocess.run(["qpdf", path, "--add-attachment", inner, "--key=inner.PDF",
                        "--filename=inner.PDF", "--", outer], check=True)
        self.open(outer)
        self.show("Attachments", "Attachments")
        opener = until(lambda: [w for w in self.panel_nodes() if w.get("label") == "Open in a new tab"])
        self.assertEqual(len(opener), 1)
        self.c.call("ui.click", {"id": opener[0]["id"]})
        until(lambda: any(d["active"] and d["name"] == "inner.PDF" for d in self.state()["documents"]),
              waiting_for="inner.PDF in front")


class Signatures(TabCase):
    def test_a_signed_file_lists_its_signature_and_validates_it_again(self):
        path = os.path.join(self.folder, "signed.pdf")
        shutil.copy(DISPLAY.corpus("qpdf", "digitally-signed.pdf"), path)
        self.open(path)
        self.show("Signatures", "Signatures")
        row = "Rev. 2: Signed by John Doe"
        until(lambda: self.labels()[:3] == ["Signatures", "1", row],
              waiting_for=f"the signature's row, have {self.labels()}")
        self.assertTrue([w for w in self.panel_nodes() if w.get("label") == "Validate all"])
        self.c.click_widget("Validate all", "Button")
        frames_drawn(self.c, 3)
        self.assertNotIn("isn't available", self.state()["notice"] or "")
        until(lambda: row in self.labels(), waiting_for=f"the row again, have {self.labels()}")


class Looks(TabCase):
    """The six tabs in both themes at 260 and 520 points in Read mode, kept for a person."""

    def test_screenshots(self):
        form = self.copy("looks-form.pdf", writer=form_file)
        layers = self.copy("looks-layers.pdf", writer=layered_file)
        pages = self.copy("looks-pages.pdf")
        attached = os.path.join(self.folder, "looks-attachments.pdf")
        shutil.copy(DISPLAY.corpus("qpdf", "enc-XI-attachments-base.pdf"), attached)
        signed = os.path.join(self.folder, "looks-signed.pdf")
        shutil.copy(DISPLAY.corpus("qpdf", "digitally-signed.pdf"), signed)
        for p in (pages, form, layers, attached, signed):
            self.open(p)
        compared(self, "looks")
        self.c.call("ui.click", {"id": [w for w in self.c.find("Read") if w["role"] == "Tab"][0]["id"]})
        until(lambda: self.state()["mode"] == "Read")
        tabs = [("looks-pages.pdf", "Page thumbnails", "Pages"), ("looks-form.pdf", "Form fields", "Fields"),
                ("looks-layers.pdf", "Layers", "Layers"),
                ("looks-attachments.pdf", "Attachments", "Attachments"),
                ("looks-signed.pdf", "Signatures", "Signatures"), ("looks-new.pdf", None, "Compare")]
        self.show("Page thumbnails", "Pages")
        for width in (260, 520):
            edge = until(lambda: [w for w in self.c.widgets(limit=100000)
                                  if w.get("label") == "Right panel width"])[0]
            r = edge["rect"]
            x, y = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
            right = max(w["rect"][2] for w in self.panel_nodes()) + 12
            self.c.call("ui.drag", {"from": [x, y], "to": [x - (width - (right - x)), y]})
            frames_drawn(self.c)
            for theme in ("light", "dark"):
                self.c.call("ui.command", {"id": f"view.theme.{theme}"})
                for doc, rail, panel in tabs:
                    with self.subTest(width=width, theme=theme, panel=panel):
                        self.c.click_widget(doc, "Tab")
                        until(lambda: [d for d in self.state()["documents"] if d["active"]][0]["name"] == doc)
                        if rail:
                            self.show(rail, panel)
                        else:
                            self.c.call("ui.set", {"key": "panel", "value": panel.lower()})
                            until(lambda: self.state()["right_panel"] == panel)
                        frames_drawn(self.c, 4)
                        self.shot(f"{panel.lower()}-{width}-{theme}")
        self.c.call("ui.command", {"id": "view.theme.light"})

if __name__ == "__main__":
    unittest.main()
