"""The right panel through the real program under a private Xvfb: the Bookmarks tab on a
generated file (three levels, roman page labels, four kinds of destination, titles with accented
and dotted or dotless capitals, a bookmark without destination and one past the last page)
against what mutool reads of the same file; the filter, the row menu's edits as mutool reads the
saved file, the header's counts and Close; the Search tab against pdftotext's words. Screenshots
of both tabs in both themes and at three widths are kept for a person to look at."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, write_objects  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402
from panel_steps import open_document, panel_nodes, show_tab  # noqa: E402
from dialog_shots import both_themes  # noqa: E402

DISPLAY = ProgramDisplay(tools=("mutool", "pdftotext", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

PAGE_COUNT = 10
# (depth, title, destination) in document order; a destination names a zero-based page.
BOOKMARKS = [
    (0, "Introduction", ("XYZ", 0)),
    (1, "ÉTÉ", ("Fit", 1)),
    (2, "İstanbul", ("FitH", 2)),
    (2, "ılık", ("FitR", 3)),
    (1, "Without destination", None),
    (0, "Chapter two", ("XYZ", 4)),
    (1, "Weather notes", ("Fit", 5)),
    (0, "Past the end", ("XYZ", 40)),
    (0, "Appendix", ("FitH", 9)),
]
WORDS = ["alpha", "beta", "Gamma", "gamma", "gammas", "delta"]


def pdf_text(text):
    """A text string in UTF-16BE with its byte order mark, as hexadecimal."""
    return b"<FEFF" + text.encode("utf-16-be").hex().upper().encode() + b">"


def page_words(i):
    """Page i's lines of the words in turn; page 4 (index 3) alone holds "zeta", three times."""
    base = [WORDS[(i + k) % len(WORDS)] for k in range(6)]
    lines = [" ".join(base[k:k + 3]) for k in range(0, len(base), 3)]
    if i == 3:
        lines += ["zeta one", "two zeta", "zeta three"]
    return lines


def outline_file(path, bookmarks=BOOKMARKS, pages=PAGE_COUNT):
    """Pages labelled i, ii, … with lines of words, and the bookmarks as a tree."""
    objects = {}
    page_ids = [10 + 2 * i for i in range(pages)]
    for i, pid in enumerate(page_ids):
        content = b"BT /F1 14 Tf 72 720 Td\n" + b"".join(
            b"(%s) Tj 0 -24 Td\n" % line.encode() for line in page_words(i)) + b"ET"
        objects[pid] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font "
                        b"<< /F1 3 0 R >> >> /Contents %d 0 R >>" % (pid + 1))
        objects[pid + 1] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    # The tree: parents by depth, children lists.
    first = 10 + 2 * pages
    ids = [first + k for k in range(len(bookmarks))]
    parent = []
    stack = []
    for k, (depth, _, _) in enumerate(bookmarks):
        del stack[depth:]
        parent.append(stack[-1] if stack else None)
        stack.append(k)
    children = {None: []}
    for k in range(len(bookmarks)):
        children.setdefault(parent[k], []).append(k)
    outlines_id = 4

    def ref(k):
        return b"%d 0 R" % (outlines_id if k is None else ids[k])

    for k, (depth, title, dest) in enumerate(bookmarks):
        sibs = children[parent[k]]
        at = sibs.index(k)
        d = b"<< /Title %s /Parent %s" % (pdf_text(title), ref(parent[k]))
        if at > 0:
            d += b" /Prev %s" % ref(sibs[at - 1])
        if at + 1 < len(sibs):
            d += b" /Next %s" % ref(sibs[at + 1])
        kids = children.get(k, [])
        if kids:
            d += b" /First %s /Last %s /Count %d" % (ref(kids[0]), ref(kids[-1]), len(kids))
        if dest:
            kind, page = dest
            target = b"%d 0 R" % page_ids[page] if page < pages else b"%d" % page
            view = {"XYZ": b"/XYZ 0 700 0", "Fit": b"/Fit", "FitH": b"/FitH 500",
                    "FitR": b"/FitR 50 50 300 300"}[kind]
            d += b" /Dest [%s %s]" % (target, view)
        objects[ids[k]] = d + b" >>"
    top = children[None]
    objects[outlines_id] = b"<< /Type /Outlines /First %s /Last %s /Count %d >>" % (
        ref(top[0]), ref(top[-1]), len(top))
    objects[1] = (b"<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R /PageLabels << /Nums "
                  b"[0 << /S /r >>] >> >>")
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % p for p in page_ids), pages)
    top_id = max(objects)
    write_objects(path, [objects.get(n, b"null") for n in range(1, top_id + 1)])


ROMAN = ["i", "ii", "iii", "iv", "v", "vi", "vii", "viii", "ix", "x"]


def mutool_outline(path):
    """(depth, title, page label or None) per bookmark as mutool shows the outline."""
    out = subprocess.run(["mutool", "show", path, "outline"], capture_output=True, text=True,
                         check=True).stdout
    rows = []
    for line in out.splitlines():
        m = re.match(r'^[-+|](\t+)"(.*)"\t(.*)$', line)
        assert m, line
        page = re.match(r"#page=(\d+)", m.group(3))
        rows.append((len(m.group(1)) - 1, m.group(2), ROMAN[int(page.group(1)) - 1] if page else None))
    return rows


def annotated_file(path):
    """Two pages; three comments on the first and a reply that only sets a review state."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R 8 0 R] >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
    for k in range(3):
        objects.append(b"<< /Type /Annot /Subtype /Text /Rect [%d 700 %d 720] /Contents (Note %d) "
                       b"/NM (n%d) >>" % (100 + 40 * k, 120 + 40 * k, k, k))
    objects.append(b"<< /Type /Annot /Subtype /Text /Rect [100 600 120 620] /IRT 5 0 R "
                   b"/State (Accepted) /StateModel (Review) /NM (r0) >>")
    write_objects(path, objects)


class PanelCase(unittest.TestCase):
    """One program for the whole class; each test opens its own files."""

    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        cls.folder = tempfile.mkdtemp(prefix="folvex-right-panel-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)

    def state(self):
        return self.c.call("ui.state")

    def open(self, path, password=None, opens_on="Bookmarks"):
        """Opens a file and waits for its summary, which shows the panel the file opens on."""
        open_document(self.c, path, password)
        if opens_on:
            # The summary is read in the background: minutes on two busy processors.
            until(lambda: self.state()["right_panel"] == opens_on, 240,
                  waiting_for=lambda: f"{path} on {opens_on}, not {self.state()['right_panel']}")

    def copy(self, name, writer=outline_file, **kw):
        path = os.path.join(self.folder, name)
        writer(path, **kw)
        return path

    def show(self, tab_label, panel):
        self.assertTrue(show_tab(self.c, tab_label, panel), f"the {panel} tab")

    def panel_nodes(self):
        return panel_nodes(self.c)

    def drawn(self):
        """What the panel shows, for a failure's message."""
        return [(w["role"], w.get("label"), w.get("value", w.get("text"))) for w in
                panel_nodes(self.c, required=False)]

    def rows(self):
        """(title, label or None) of the bookmark rows drawn; none while the panel is not drawn."""
        nodes = panel_nodes(self.c, required=False)
        start = [i for i, w in enumerate(nodes) if w.get("label") == "Clear"]
        out = []
        for w in nodes[start[0] + 1:] if start else []:
            if w["role"] == "Button":
                out.append([w["label"], None])
            elif w["role"] == "Label" and out and out[-1][1] is None:
                out[-1][1] = w["label"]
        return [tuple(r) for r in out]

    def close_panel(self):
        self.c.call("ui.click", {"id": self.panel_nodes()[0]["id"]})
        until(lambda: self.state()["right_panel"] is None)

    def options(self, item):
        self.c.click_widget("Bookmark options", "Button")
        self.c.click_widget(item, "MenuItem")

    def row(self, title):
        return until(lambda: [w for w in self.panel_nodes()
                              if w["role"] == "Button" and w.get("label") == title],
                     waiting_for=f"the row {title}")[0]

    def right_click(self, title):
        r = self.row(title)["rect"]
        self.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2, "button": "right"})

    def type_into(self, label, text):
        self.focus(label)
        self.c.call("ui.type", {"text": text})

    def focus(self, label):
        field = until(lambda: [w for w in self.panel_nodes()
                               if w["role"] == "TextInput" and w.get("label") == label],
                      waiting_for=f"the field {label}")[0]
        self.c.call("ui.focus", {"id": field["id"]})
        until(lambda: [w for w in self.panel_nodes() if w["id"] == field["id"] and w.get("focused")],
              waiting_for=f"{label} focused")

    def filter(self, text):
        self.c.click_widget("Clear", "Button")
        if text:
            self.type_into("Search", text)



class Panel(PanelCase):
    """The Bookmarks tab and the header."""

    def test_rail_opens_bookmarks_whose_rows_read_as_mutool_reads_the_outline(self):
        path = self.copy("outline.pdf")
        # mutool stops at a destination past the last page: it reads a copy without that one.
        plain = self.copy("outline-for-mutool.pdf", bookmarks=[
            (d, t, None if t == "Past the end" else v) for d, t, v in BOOKMARKS])
        self.open(path)
        # A file with bookmarks opens on them; closed, the rail brings them back.
        until(lambda: self.state()["right_panel"] == "Bookmarks")
        self.close_panel()
        self.show("Bookmarks", "Bookmarks")
        self.options("Collapse all bookmarks")
        until(lambda: [t for t, _ in self.rows()] == ["Introduction", "Chapter two", "Past the end",
                                                      "Appendix"])
        self.options("Expand all bookmarks")
        want = [(t, label) for _, t, label in mutool_outline(plain)]
        until(lambda: self.rows() == want, waiting_for=f"rows {want}, have {self.rows()}")
        # A click on a row shows its page.
        for title, page in (("Chapter two", 5), ("Appendix", 10), ("ılık", 4)):
            with self.subTest(title=title):
                self.c.call("ui.click", {"id": self.row(title)["id"]})
                until(lambda: self.state()["active"]["page"] == page, waiting_for=f"page {page}")
        # Without a destination a click goes nowhere; the summary reads a page past the end as
        # no destination at all.
        for title in ("Without destination", "Past the end"):
            self.c.call("ui.click", {"id": self.row(title)["id"]})
            self.assertEqual(self.state()["active"]["page"], 4)

    def test_filter_folds_case_and_belongs_to_its_document(self):
        first = self.copy("filter-a.pdf")
        second = self.copy("filter-b.pdf")
        # The second document is read first, so that its bookmarks are there in the very frame it
        # comes back to the front.
        self.open(second)
        self.open(first)
        self.show("Bookmarks", "Bookmarks")
        self.options("Expand all bookmarks")
        cases = [("  été ", ["Introduction", "ÉTÉ"]),
                 ("i", ["Introduction", "ÉTÉ", "İstanbul", "ılık", "Without destination",
                        "Appendix"]),
                 ("ILIK", ["Introduction", "ÉTÉ", "ılık"])]
        for text, want in cases:
            with self.subTest(text=text):
                self.filter(text)
                until(lambda: [t for t, _ in self.rows()] == want,
                      waiting_for=f"{want}, have {self.rows()}")
        self.filter("no such title")
        until(lambda: [w for w in self.panel_nodes() if w.get("label") == "No matches."])
        self.assertEqual(self.rows(), [])
        # Another document has its own filter; the first keeps its own, even when its field is
        # still being typed in as the other one comes to the front.
        self.focus("Search")
        self.c.click_widget("filter-b.pdf", "Tab")
        self.show("Bookmarks", "Bookmarks")
        until(lambda: "Appendix" in [t for t, _ in self.rows()],
              waiting_for=lambda: f"Appendix among the rows, have {self.drawn()}")
        field = [w for w in self.panel_nodes() if w["role"] == "TextInput" and w["label"] == "Search"]
        self.assertEqual(field[0].get("value", ""), "")
        self.c.click_widget("filter-a.pdf", "Tab")
        until(lambda: [w for w in self.panel_nodes() if w.get("label") == "No matches."])
        self.filter("")

    def test_row_menu_edits_are_single_undo_steps_and_saved(self):
        # mutool reads the saved file: no destination past the last page in it.
        path = self.copy("menu.pdf", bookmarks=[b for b in BOOKMARKS if b[1] != "Past the end"])
        self.open(path)
        self.show("Bookmarks", "Bookmarks")
        self.options("Expand all bookmarks")
        # The first top-level bookmark can only move down.
        self.right_click("Introduction")
        items = until(lambda: {w["label"]: w.get("enabled", True) for w in self.c.widgets(limit=100000)
                               if w["role"] == "MenuItem"} or None, waiting_for="the row menu")
        self.assertEqual(items, {"Rename": True, "Set to current page (1)": True, "Move up": False,
                                 "Move down": True, "Indent": False, "Outdent": False, "Delete": True})
        self.c.call("ui.key", {"key": "Escape"})
        steps = [("Appendix", "Move up", "Move bookmark"),
                 ("Appendix", "Indent", "Move bookmark"),
                 ("Weather notes", "Outdent", "Move bookmark"),
                 ("Without destination", "Delete", "Delete bookmark"),
                 ("Chapter two", "Set to current page (1)", "Set bookmark destination")]
        for title, item, label in steps:
            with self.subTest(item=item, title=title):
                self.right_click(title)
                # The answer comes after the frame that took the click, which carried it out.
                self.c.click_widget(item, "MenuItem")
                self.assertTrue(self.state()["documents"][-1]["dirty"])
                # The widgets of that frame were drawn before the edit: the next frames show it.
                frames_drawn(self.c)
                before = self.rows()
                self.c.call("ui.command", {"id": "edit.undo"})
                until(lambda: self.state()["notice"] == f"Undid {label}",
                      waiting_for=f"Undid {label}, have {self.state()['notice']}")
                self.c.call("ui.command", {"id": "edit.redo"})
                until(lambda: self.rows() == before, waiting_for=f"{before}, have {self.rows()}")
        self.c.call("ui.command", {"id": "file.save"})
        until(lambda: not self.state()["documents"][-1]["dirty"], waiting_for="saved")
        got = [(d, t) for d, t, _ in mutool_outline(path)]
        self.assertEqual(got, [(0, "Introduction"), (1, "ÉTÉ"), (2, "İstanbul"), (2, "ılık"),
                               (1, "Appendix"), (0, "Chapter two"), (0, "Weather notes")])
        self.assertEqual(mutool_outline(path)[5][2], "i")  # Chapter two now shows page 1

    def test_new_bookmark_takes_the_focus_and_unchanged_renames_send_nothing(self):
        path = self.copy("rename.pdf")
        self.open(path)
        self.show("Bookmarks", "Bookmarks")
        self.c.click_widget("New bookmark (Ctrl+B)", "Button")
        field = until(lambda: [w for w in self.panel_nodes()
                               if w["role"] == "TextInput" and (w.get("focused") or w.get("active"))
                               and w.get("value") == "Untitled"], waiting_for="a focused Untitled")
        self.c.call("ui.key", {"key": "Escape"})
        until(lambda: "Untitled" in [t for t, _ in self.rows()])
        self.c.call("ui.command", {"id": "file.save"})
        until(lambda: not self.state()["documents"][-1]["dirty"])
        # The same title, nothing and spaces: the document stays as saved.
        for typed in ("", "   "):
            with self.subTest(typed=repr(typed)):
                self.c.call("ui.click", {"id": self.row("Untitled")["id"]})
                self.right_click("Untitled")
                self.c.click_widget("Rename", "MenuItem")
                field = until(lambda: [w for w in self.panel_nodes()
                                       if w["role"] == "TextInput" and (w.get("focused") or w.get("active"))])
                self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
                self.c.call("ui.key", {"key": "Backspace"})
                if typed:
                    self.c.call("ui.type", {"text": typed})
                self.c.call("ui.key", {"key": "Enter"})
                until(lambda: "Untitled" in [t for t, _ in self.rows()])
                self.assertFalse(self.state()["documents"][-1]["dirty"])
        self.right_click("Untitled")
        self.c.click_widget("Rename", "MenuItem")
        until(lambda: [w for w in self.panel_nodes() if w["role"] == "TextInput" and (w.get("focused") or w.get("active"))])
        self.c.call("ui.key", {"key": "Enter"})
        until(lambda: "Untitled" in [t for t, _ in self.rows()])
        self.assertFalse(self.state()["documents"][-1]["dirty"])

    def test_a_document_that_forbids_changes_offers_only_the_expand_items(self):
        plain = self.copy("locked-source.pdf")
        locked = os.path.join(self.folder, "locked.pdf")
        subprocess.run(["qpdf", "--encrypt", "u", "o", "256", "--modify=none", "--assemble=n", "--",
                        plain, locked], check=True)
        self.open(locked, password="u")
        self.show("Bookmarks", "Bookmarks")
        until(lambda: "Appendix" in [t for t, _ in self.rows()],
              waiting_for=lambda: f"Appendix among the second file's rows, have {self.rows()}, "
                                  f"the panel {self.drawn()}, state {self.state()}")
        header = [w["label"] for w in self.panel_nodes() if w["role"] == "Button"][:4]
        self.assertEqual(header[:2], ["Close", "Bookmark options"])
        self.assertNotIn("New bookmark (Ctrl+B)", header)
        self.c.click_widget("Bookmark options", "Button")
        items = until(lambda: [w["label"] for w in self.c.widgets(limit=100000)
                               if w["role"] == "MenuItem"] or None)
        self.assertEqual(items, ["Expand all bookmarks", "Expand top-level bookmarks",
                                 "Collapse all bookmarks"])
        self.c.call("ui.key", {"key": "Escape"})
        self.right_click("Chapter two")
        self.c.call("ui.inspect", {})
        self.assertFalse([w for w in self.c.widgets(limit=100000) if w["role"] == "MenuItem"])
        # A double click renames nothing either.
        r = self.row("Chapter two")["rect"]
        self.c.call("ui.click", {"x": (r[0] + r[2]) / 2, "y": (r[1] + r[3]) / 2, "count": 2})
        frames_drawn(self.c)
        self.assertFalse([w for w in self.panel_nodes() if w["role"] == "TextInput"
                          and w.get("label") == "Bookmark title"])

    def test_ten_thousand_and_one_bookmarks_end_with_the_note(self):
        many = [(0, f"Bookmark {k}", ("Fit", k % 3)) for k in range(10001)]
        path = self.copy("many.pdf", bookmarks=many, pages=3)
        self.open(path)
        self.show("Bookmarks", "Bookmarks")
        until(lambda: [w for w in self.panel_nodes() if w.get("label", "").startswith(
            "Some bookmarks are not shown here")], waiting_for="the truncation note")

    def test_header_counts_and_close(self):
        commented = self.copy("comments.pdf", writer=annotated_file)
        self.open(commented, opens_on=None)
        self.show("Comments", "Comments")
        labels = lambda: [w["label"] for w in self.panel_nodes() if w["role"] == "Label"]  # noqa: E731
        until(lambda: labels()[:2] == ["Comments", "3"], waiting_for=f"Comments 3, have {labels()}")
        until(lambda: {"Note 0", "Note 1", "Note 2"} <= set(labels()),
              waiting_for=f"the three cards, have {labels()}")
        self.show("Page thumbnails", "Pages")
        until(lambda: labels()[:2] == ["Pages", "2"])
        self.c.call("ui.command", {"id": "page.organize"})
        until(lambda: self.state()["active"]["organize"])
        self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
        until(lambda: "2 pages selected" in labels(), waiting_for=f"2 pages selected in {labels()}")
        self.show("Layers", "Layers")
        until(lambda: labels()[:2] == ["Layers", "0"])
        self.assertIn("This document has no layers.", labels())
        self.show("Bookmarks", "Bookmarks")
        until(lambda: labels()[:1] == ["Bookmarks"] and "This document has no bookmarks." in labels())
        self.assertNotIn("0", labels()[:2])
        # Closing on Bookmarks leaves the comments flag alone; closing on Comments sets it.
        self.show("Comments", "Comments")
        self.close_panel()


class Search(PanelCase):
    """The Search tab over a ten-page file, counted against pdftotext's text."""

    def words_text(self, path):
        return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True,
                              check=True).stdout

    def status(self):
        labels = [w["label"] for w in self.panel_nodes() if w["role"] == "Label"]
        found = [t for t in labels if "instance" in t or t.startswith("Searching")]
        return found[0] if found else None

    def tick(self, label):
        box = [w for w in self.panel_nodes() if w["role"] == "CheckBox" and w["label"] == label]
        self.c.call("ui.click", {"id": box[0]["id"]})

    def test_counts_match_pdftotext_and_rows_lead_to_their_page(self):
        path = self.copy("search.pdf")
        self.open(path)
        text = self.words_text(path)
        self.c.call("ui.command", {"id": "edit.advanced_search"})
        until(lambda: self.state()["right_panel"] == "Search")
        # The query field has the keyboard at once, and the find bar stays away meanwhile.
        field = until(lambda: [w for w in self.panel_nodes() if w["role"] == "TextInput"
                               and w.get("focused")], waiting_for="the query field's focus")
        self.assertTrue(field[0]["label"].startswith("What word or phrase"))
        self.assertFalse(self.state()["active"]["find_open"])
        # Once: with the keyboard taken elsewhere, the field does not take it back.
        self.c.call("ui.focus", {"id": [w for w in self.panel_nodes() if w["role"] == "CheckBox"][0]["id"]})
        frames_drawn(self.c)
        self.assertFalse([w for w in self.panel_nodes() if w["id"] == field[0]["id"] and w.get("focused")])
        # The header shows no count on this tab.
        labels = [w["label"] for w in self.panel_nodes() if w["role"] == "Label"]
        self.assertEqual(labels[0], "Search")
        self.assertFalse(labels[1].strip().isdigit(), labels[:3])
        self.c.call("ui.focus", {"id": field[0]["id"]})
        until(lambda: [w for w in self.panel_nodes() if w["id"] == field[0]["id"] and w.get("focused")],
              waiting_for="the query field's focus again")
        self.c.call("ui.type", {"text": "gamma"})
        plain = text.lower().count("gamma")
        whole = len(re.findall(r"\bgamma\b", text, re.I))
        exact_whole = len(re.findall(r"\bgamma\b", text))
        self.assertNotEqual(plain, whole)
        until(lambda: self.status() == f"{plain} instances", waiting_for=f"{plain}, have {self.status()}")
        self.tick("Whole words only")
        until(lambda: self.status() == f"{whole} instances", waiting_for=f"{whole}, have {self.status()}")
        self.tick("Case-sensitive")
        until(lambda: self.status() == f"{exact_whole} instances",
              waiting_for=f"{exact_whole}, have {self.status()}")
        self.tick("Whole words only")
        self.tick("Case-sensitive")
        # "zeta" is on page 4 alone, three times: one heading, three rows.
        self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
        self.c.call("ui.type", {"text": "zeta"})
        until(lambda: self.status() == "3 instances", waiting_for=f"3, have {self.status()}")
        nodes = self.panel_nodes()
        at = [i for i, w in enumerate(nodes) if w.get("label") == "3 instances"][0]
        after = [(w["role"], w.get("label", "")) for w in nodes[at + 1:]
                 if w["role"] in ("Label", "Button")]
        self.assertEqual([r for r, _ in after], ["Label", "Button", "Button", "Button"])
        self.assertEqual(after[0][1], "Page 4")
        self.assertTrue(all("zeta" in label for _, label in after[1:]))
        rows = [w for w in nodes[at + 1:] if w["role"] == "Button"]
        self.c.call("ui.click", {"id": rows[2]["id"]})
        until(lambda: self.state()["active"]["page"] == 4)
        self.assertFalse(self.state()["active"]["find_open"])
        # Another tab gives the find bar back.
        self.show("Bookmarks", "Bookmarks")
        self.c.call("ui.command", {"id": "edit.find"})
        until(lambda: self.state()["active"]["find_open"])


    def test_another_document_shows_the_tab_with_its_own_empty_search(self):
        first = self.copy("search-first.pdf")
        second = self.copy("search-second.pdf")
        self.open(first)
        self.open(second)
        self.open(first, opens_on=None)
        self.c.call("ui.command", {"id": "edit.advanced_search"})
        until(lambda: self.state()["right_panel"] == "Search")
        self.focus("What word or phrase would you like to search for?")
        self.c.call("ui.type", {"text": "gamma"})
        until(lambda: self.status() and "instances" in self.status(), waiting_for="the results")
        # The other tab: the same panel with its own field and options, not only the title.
        self.open(second, opens_on=None)
        until(lambda: next(d for d in self.state()["documents"] if d["active"])["path"] == second)
        self.assertEqual(self.state()["right_panel"], "Search")
        # The tree can still be the frame drawn before the switch: wait for the new tab's frame,
        # whose field is empty (the first tab's "gamma" never belongs to it).
        until(lambda: [w for w in self.panel_nodes() if w["role"] == "TextInput"
                       and w.get("value", w.get("text", "")) == ""],
              waiting_for=f"an empty query field, drawn {self.drawn()}")
        self.assertTrue([w for w in self.panel_nodes() if w["role"] == "CheckBox"
                         and w["label"] == "Whole words only"])
        self.assertIsNone(self.status())
        self.assertFalse(self.state()["active"]["find_open"])
        both_themes(self.c, "search-tab-after-switch")
        # The next test's files open on their own tab.
        self.show("Bookmarks", "Bookmarks")


class Looks(PanelCase):
    """Screenshots of both tabs in both themes, in the inspector and in Read mode at three
    widths, kept for a person to look at; the panel's pixels must lie inside it."""

    def save(self, name):
        _, png = self.c.screenshot()
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
                f.write(png)

    def test_screenshots(self):
        path = self.copy("looks.pdf", bookmarks=BOOKMARKS + [
            (1, "A rather long bookmark title that has to wrap onto a second line", ("Fit", 2))])
        self.open(path)
        self.show("Bookmarks", "Bookmarks")
        for mode in ("inspector", "read"):
            if mode == "read":
                self.c.call("ui.click", {"id": [w for w in self.c.find("Read") if w["role"] == "Tab"][0]["id"]})
                until(lambda: self.state()["mode"] == "Read")
                self.show("Bookmarks", "Bookmarks")
            for width in ((330, 260, 520) if mode == "read" else (None,)):
                if width:
                    edge = until(lambda: [w for w in self.c.widgets(limit=100000)
                                          if w.get("label") == "Right panel width"])[0]
                    r = edge["rect"]
                    x, y = (r[0] + r[2]) / 2, (r[1] + r[3]) / 2
                    panel_left = [w for w in self.panel_nodes()][0]["rect"][0]
                    current = r[2] - r[0]  # the grip straddles the panel's left edge
                    right = max(w["rect"][2] for w in self.panel_nodes()) + 12
                    now = right - (r[0] + r[2]) / 2
                    self.c.call("ui.drag", {"from": [x, y], "to": [x - (width - now), y]})
                for theme in ("light", "dark"):
                    tag = f"{mode}{'-' + str(width) if width else ''}-{theme}"
                    with self.subTest(tag=tag):
                        self.c.call("ui.command", {"id": f"view.theme.{theme}"})
                        self.show("Bookmarks", "Bookmarks")
                        self.options("Expand all bookmarks")
                        self.right_click("Chapter two")
                        self.save(f"bookmarks-menu-{tag}")
                        self.c.call("ui.key", {"key": "Escape"})
                        self.type_into("Search", "i")
                        self.save(f"bookmarks-filter-{tag}")
                        self.filter("")
                        self.c.call("ui.click", {"id": self.row("ÉTÉ")["id"]})
                        self.right_click("ÉTÉ")
                        self.c.click_widget("Rename", "MenuItem")
                        self.save(f"bookmarks-rename-{tag}")
                        self.c.call("ui.key", {"key": "Escape"})
                        self.c.call("ui.command", {"id": "edit.advanced_search"})
                        until(lambda: [w for w in self.panel_nodes() if w["role"] == "TextInput"
                                       and w.get("focused")])
                        self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
                        self.c.call("ui.type", {"text": "gamma"})
                        until(lambda: [w for w in self.panel_nodes()
                                       if "instances" in w.get("label", "")])
                        self.save(f"search-{tag}")
                        # Nothing of the panel lies beyond the window's right edge.
                        width_px = self.c.screenshot()[0].get("width")
                        if width_px:
                            self.assertLessEqual(max(w["rect"][2] for w in self.panel_nodes()), width_px)


class Keeps(unittest.TestCase):
    """Closing the panel, as the settings keep it and as Read mode remembers it."""

    def test_close_on_comments_is_kept_and_close_in_read_mode_forgets_the_tab(self):
        folder = tempfile.mkdtemp(prefix="folvex-right-panel-keep-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "comments.pdf")
        annotated_file(path)
        with DISPLAY.start() as s:
            c = s.client
            c.call("ui.open", {"path": path})
            until(lambda: c.call("ui.state")["right_panel"] == "Comments")
            # Read mode: a close there, then All tools, brings no tab back.
            c.call("ui.click", {"id": [w for w in c.find("Read") if w["role"] == "Tab"][0]["id"]})
            until(lambda: c.call("ui.state")["mode"] == "Read")
            c.click_widget("Comments", "Button")
            until(lambda: c.call("ui.state")["right_panel"] == "Comments")
            c.click_widget("Close", "Button")
            until(lambda: c.call("ui.state")["right_panel"] is None)
            c.call("ui.click", {"id": [w for w in c.find("All tools") if w["role"] == "Tab"][0]["id"]})
            until(lambda: c.call("ui.state")["mode"] == "AllTools")
            self.assertIsNone(c.call("ui.state")["right_panel"])
            c.click_widget("Comments", "Button")
            until(lambda: c.call("ui.state")["right_panel"] == "Comments")
            c.click_widget("Close", "Button")
            until(lambda: c.call("ui.state")["right_panel"] is None)
            c.call("ui.quit")
            s.wait()
            from folvex_control import stored_settings
            settings = stored_settings(s.home)
        self.assertIsNone(settings["docking_right"])
        self.assertIs(settings["comments_panel_closed"], True)


if __name__ == "__main__":
    unittest.main()
