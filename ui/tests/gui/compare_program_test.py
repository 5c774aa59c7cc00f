"""Comparing two versions of a file in the real program under a private Xvfb: two two-page files
written by Ghostscript (a word replaced on page 1, one inserted on page 2, a block moved on page
1), the Compare Files dialog, the toast, the differences' colours in the window's pixels over the
words pdftotext places, the legend, a row that moves to its page, the report, Clear giving back
the page's pixels, and "Mark as comments" saved and read back with qpdf --json=2 and pdftotext.
With one document open the dialog has nothing to compare. With an unrelated file in the first tab
the dialog offers the other version; the notice counts what the legend and the list show, the
block's places as "Visual" included; Clear closes the tab on every document and it stays closed
after a restart. A deleted line whose followers move up, and a replaced picture, are listed as
places that look different while their words are the same. Screenshots of the dialog and the Compare tab in both themes go to
FOLVEX_SHOTS."""
import json
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, choose, frames_drawn,  # noqa: E402
                            png_rgba, start_with_scripted_dialogs, stored_settings, theme_shots,
                            wait_for_one, wait_until)
from panel_steps import open_document  # noqa: E402

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("gs", "qpdf", "pdftotext"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down

# Two pages of 612 × 792: page 1 a line of words and a block, page 2 another line.
VERSION = """%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 28 scalefont setfont
72 680 moveto ({one}) show
0.55 0.55 0.55 setrgbcolor {block} 300 120 120 rectfill
showpage
/Helvetica findfont 28 scalefont setfont
72 680 moveto ({two}) show
showpage
"""
OLD = {"one": "Alpha Bravo Charlie Delta", "two": "Echo Foxtrot Golf", "block": 100}
NEW = {"one": "Alpha Bravo Zulu Delta", "two": "Echo Foxtrot Hotel Golf", "block": 360}
# What a Visual row says: the page looks different there while its words do not.
VISUAL_ROW = "The page looks different here; the words are the same"

# Page 1 lines of words only, page 2 a line of words over a picture (a 2 × 2 image of the
# colours given, drawn 200 points wide).
LINES = """%!PS
<< /PageSize [612 792] >> setpagedevice
/Helvetica findfont 24 scalefont setfont
{lines}
showpage
/Helvetica findfont 24 scalefont setfont
72 700 moveto (Picture page) show
gsave 150 300 translate 200 200 scale
2 2 8 [2 0 0 -2 0 2] {{<{picture}>}} false 3 colorimage
grestore
showpage
"""
SENTENCES = ["Kilo Lima Mike", "November Oscar Papa", "Quebec Romeo Sierra", "Tango Uniform",
             "Victor Whiskey Xray"]

# The kinds' colours as the window paints them over white paper: which channel leads.
REPLACED = lambda r, g, b: b > r + 25 and b > g + 15  # noqa: E731
INSERTED = lambda r, g, b: g > r + 15 and g > b + 15  # noqa: E731
VISUAL = lambda r, g, b: r > b + 25 and g > b + 10  # noqa: E731
TINTED = lambda r, g, b: max(r, g, b) - min(r, g, b) > 12  # noqa: E731


def words(path):
    """(page from 1, word, (xMin, yMin, xMax, yMax) from the page's top) as pdftotext reads them."""
    xhtml = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                           check=True).stdout
    out, page = [], 0
    for m in re.finditer(r'<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                         r'yMax="([\d.]+)">([^<]*)</word>', xhtml):
        if m.group(0) == "<page ":
            page += 1
        else:
            out.append((page, m.group(5), tuple(float(m.group(i)) for i in range(1, 5))))
    return out


def write_version(path, version):
    """A two-page version of the file, written by Ghostscript."""
    ps = path + ".ps"
    with open(ps, "w") as f:
        f.write(VERSION.format(**version))
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                    f"-sOutputFile={path}", ps], check=True)


def write_lines(path, sentences, picture):
    """The two-page file of lines and a picture, written by Ghostscript: a line every 40 points
    from the top, so that a deleted one moves those below it up."""
    ps = path + ".ps"
    placed = "\n".join(f"72 {700 - 40 * i} moveto ({line}) show"
                       for i, line in enumerate(sentences))
    with open(ps, "w") as f:
        f.write(LINES.format(lines=placed, picture=picture))
    subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                    f"-sOutputFile={path}", ps], check=True)


def legend_counts(labels):
    """The legend's "{n} {kind}" entries as a dictionary of kind to count."""
    found = {}
    for label in labels:
        m = re.fullmatch(r"(\d+) (Replaced|Inserted|Deleted|Visual)", label)
        if m:
            found[m.group(2)] = int(m.group(1))
    return found


def found_count(notice):
    """The count a comparison's notice says."""
    if notice == "The text is the same":
        return 0
    m = re.fullmatch(r"(\d+) differences? found", notice or "")
    assert m, notice
    return int(m.group(1))


def annotations(path):
    """The annotation dictionaries of the file, as qpdf --json=2 gives them."""
    objects = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", path],
                                        capture_output=True, check=True).stdout)["qpdf"][1]
    return [v["value"] for v in objects.values() if isinstance(v, dict)
            and isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Annot"]


class Compare(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-compare-")
        self.older, self.newer = self.path("old.pdf"), self.path("new.pdf")
        for path, version in ((self.older, OLD), (self.newer, NEW)):
            write_version(path, version)

    def path(self, name):
        return os.path.join(self.folder, name)

    def state(self):
        return self.c.call("ui.state")

    def said(self, text):
        wait_until(lambda: self.state()["notice"] == text, 30,
                   f"{text!r}, have {self.state()['notice']!r}")

    def click(self, label, role="Button"):
        wait_for_one(self.c, label, role, clickable=True)
        self.c.click_widget(label, role)

    def dirty(self):
        return [d for d in self.state()["documents"] if d["active"]][0]["dirty"]

    def labels(self):
        return [w["label"] for w in self.c.widgets(limit=100000) if w["role"] == "Label"]

    def page_on_screen(self, page):
        """The screen rectangle of a page (from 1) and its points-to-pixels scale."""
        shown = wait_until(lambda: [p for p in (self.state()["active"] or {}).get(
            "pages_on_screen", []) if p["page"] == page], 30, f"page {page} on the screen")
        x0, y0, x1, y1 = shown[0]["rect"]
        return (x0, y0, x1, y1), (x1 - x0) / 612

    def word_pixels(self, page, box):
        """The window's pixels over a pdftotext word box of the page, a point inside it."""
        (x0, y0, _, _), scale = self.page_on_screen(page)
        region = [round(x0 + box[0] * scale) + 1, round(y0 + box[1] * scale) + 1,
                  round(x0 + box[2] * scale) - 1, round(y0 + box[3] * scale) - 1]
        w, h, rows = png_rgba(self.c.screenshot(region)[1])
        return [tuple(rows[y][4 * x:4 * x + 3]) for y in range(h) for x in range(w)]

    def share(self, page, box, test):
        pixels = self.word_pixels(page, box)
        return sum(test(*p) for p in pixels) / max(len(pixels), 1)

    def page_shot(self, page, box):
        """The window's pixels over a box of the page (points, from its top left)."""
        (x0, y0, _, _), scale = self.page_on_screen(page)
        return png_rgba(self.c.screenshot([round(x0 + box[0] * scale), round(y0 + box[1] * scale),
                                           round(x0 + box[2] * scale),
                                           round(y0 + box[3] * scale)])[1])

    def compare_in_dialog(self):
        self.c.call("ui.command", {"id": "doc.compare"})
        wait_until(lambda: self.state()["dialog"] == "CompareFiles", 30, "the dialog")
        choose(self.c, "Old file:", "old.pdf")
        self.assertEqual(wait_for_one(self.c, "Old file:", "Button")["hover"], "old.pdf")
        self.assertIn("new.pdf", self.labels())
        self.click("Compare")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        wait_until(lambda: self.state()["right_panel"] == "Compare", 30, "the Compare tab")
        frames_drawn(self.c, 4)
        # Two words and the block's two places.
        self.said("4 differences found")

    def test_differences_are_shown_listed_reported_cleared_and_marked(self):
        open_document(self.c, self.older)
        open_document(self.c, self.newer)
        # Page 1 brought up as a row brings it up, so that its pixels can be compared after Clear.
        self.click("Next page")
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2")
        self.click("Previous page")
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "page 1")
        frames_drawn(self.c, 4)
        # The part of page 1 that changed: the line of words and both places of the block, above
        # where a toast may show.
        changed_part = (60, 80, 560, 460)
        before = self.page_shot(1, changed_part)
        self.c.call("ui.command", {"id": "doc.compare"})
        wait_until(lambda: self.state()["dialog"] == "CompareFiles", 30, "the dialog")
        frames_drawn(self.c, 2)
        theme_shots(self.c, SHOTS, "compare-files")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.compare_in_dialog()
        theme_shots(self.c, SHOTS, "compare-tab")

        # Each changed word carries its kind's colour; the words around it none.
        placed = {(p, w): box for p, w, box in words(self.newer)}
        self.assertGreater(self.share(1, placed[(1, "Zulu")], REPLACED), 0.3)
        for word in ("Alpha", "Delta"):
            self.assertLess(self.share(1, placed[(1, word)], TINTED), 0.02, word)
        # Where the block was and where it is now the pictures differ ("Visual").
        for left in (100, 360):
            box = (left + 20, 792 - 400, left + 100, 792 - 320)
            self.assertGreater(self.share(1, box, VISUAL), 0.5, left)
        self.click("Next page")
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2")
        frames_drawn(self.c, 4)
        self.assertGreater(self.share(2, placed[(2, "Hotel")], INSERTED), 0.3)
        for word in ("Echo", "Golf"):
            self.assertLess(self.share(2, placed[(2, word)], TINTED), 0.02, word)

        shown = self.labels()
        for entry in ("1 Replaced", "1 Inserted", "0 Deleted"):
            self.assertIn(entry, shown)
        self.assertEqual(legend_counts(shown)["Visual"], 2, shown)

        # A row brings its page up.
        self.click('+ "Hotel"')
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2")
        self.click('"Charlie" \u2192 "Zulu"')
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "page 1")

        # The report opens as a document of its own.
        self.click("Report\u2026")
        wait_until(lambda: any(d["name"] == "Compare Report.pdf" and d["active"]
                               for d in self.state()["documents"]), 30, "the report")
        self.c.click_widget("new.pdf", "Tab")
        wait_until(lambda: any(d["name"] == "new.pdf" and d["active"]
                               for d in self.state()["documents"]), 30, "new.pdf in front")
        wait_until(lambda: "1 Replaced" in self.labels(), 30, "the Compare tab again")

        # Cleared, the page looks as before the comparison.
        self.click("Clear")
        wait_until(lambda: self.state()["right_panel"] is None, 30, "no tab")
        frames_drawn(self.c, 4)
        after = self.page_shot(1, changed_part)
        self.assertEqual(after[:2], before[:2])
        changed = sum(a != b for a, b in zip(after[2], before[2]))
        self.assertEqual(changed, 0, "rows of the page differ after Clear")

        # Marked as comments: one undo step, and highlights over the words in the saved file.
        self.compare_in_dialog()
        # Only the words become comments.
        self.click("Mark as comments")
        self.said("Added 2 comments")
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: not self.dirty(), 30, "the marks undone in one step")
        self.c.call("ui.command", {"id": "edit.redo"})
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in self.state()["documents"]), 60, "saved")
        check = subprocess.run(["qpdf", "--check", self.newer], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        marks = {a.get("/Contents"): a for a in annotations(self.newer)
                 if a.get("/Subtype") == "/Highlight"}
        self.assertEqual(sorted(marks), ['u:Inserted: "Hotel"', 'u:Replaced: "Charlie" with "Zulu"'])
        placed = {(p, w): box for p, w, box in words(self.newer)}
        for contents, word in (('u:Replaced: "Charlie" with "Zulu"', "Zulu"),
                               ('u:Inserted: "Hotel"', "Hotel")):
            mark = marks[contents]
            self.assertEqual(mark["/T"], "u:Compare")
            xs, ys = mark["/QuadPoints"][0::2], mark["/QuadPoints"][1::2]
            page = 1 if word == "Zulu" else 2
            left, top, right, bottom = placed[(page, word)]
            # The word's box (from the top) lies within the quadrilateral, give or take a point.
            self.assertLessEqual(min(xs), left + 1)
            self.assertGreaterEqual(max(xs), right - 1)
            self.assertLessEqual(min(ys), 792 - bottom + 1)
            self.assertGreaterEqual(max(ys), 792 - top - 1)
            self.assertLess(max(xs) - min(xs), right - left + 4)

    def test_a_deleted_line_and_a_replaced_picture_are_told_as_looks(self):
        # The second line deleted: the three below it move up, their words unchanged. The
        # picture of page 2 turns from red and green to blue and yellow.
        write_lines(self.older, SENTENCES, "ff0000 00ff00 00ff00 ff0000")
        write_lines(self.newer, SENTENCES[:1] + SENTENCES[2:], "0000ff ffff00 ffff00 0000ff")
        open_document(self.c, self.older)
        open_document(self.c, self.newer)
        self.c.call("ui.command", {"id": "doc.compare"})
        wait_until(lambda: self.state()["dialog"] == "CompareFiles", 30, "the dialog")
        choose(self.c, "Old file:", "old.pdf")
        self.click("Compare")
        wait_until(lambda: self.state()["right_panel"] == "Compare", 30, "the Compare tab")
        wait_until(lambda: legend_counts(self.labels()).get("Visual") is not None, 30, "the legend")
        frames_drawn(self.c, 3)
        shown = self.labels()
        legend = legend_counts(shown)
        self.assertEqual((legend["Replaced"], legend["Inserted"], legend["Deleted"]), (0, 0, 1),
                         shown)
        self.assertIn('\u2212 "November Oscar Papa"', self.buttons())
        # The moved lines and the new picture are Visual places, each row in the new words: the
        # page of lines has no picture, and the picture's page has no changed word.
        rows = [w for w in self.c.widgets(limit=100000)
                if w["role"] == "Button" and w["label"] == VISUAL_ROW]
        self.assertEqual(len(rows), legend["Visual"], shown)
        self.assertNotIn("Only the pictures differ", self.buttons())
        theme_shots(self.c, SHOTS, "compare-moved-lines")
        # Listed by page: the first row brings up the lines' page, the last the picture's.
        self.click("Next page")
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2")
        self.c.call("ui.click", {"id": rows[0]["id"]})
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "the lines' page")
        self.c.call("ui.click", {"id": rows[-1]["id"]})
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "the picture's page")

    def buttons(self):
        return [w["label"] for w in self.c.widgets(limit=100000) if w["role"] == "Button"]

    def test_with_one_document_open_there_is_nothing_to_compare(self):
        open_document(self.c, self.newer)
        self.c.call("ui.command", {"id": "doc.compare"})
        wait_until(lambda: self.state()["dialog"] == "CompareFiles", 30, "the dialog")
        old_file = wait_for_one(self.c, "Old file:", "Button")
        self.assertEqual(old_file["hover"], "Open the older version first")
        compare = wait_for_one(self.c, "Compare", "Button")
        self.assertFalse(compare["enabled"])
        theme_shots(self.c, SHOTS, "compare-files-alone")
        self.click("Cancel")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.assertIsNone(self.state()["right_panel"])


class CompareThreeOpen(HomeSessionCase):
    """An unrelated file in the first tab and two versions of another with equal page counts,
    with the last session reopened at each start."""
    DISPLAY = DISPLAY
    PREFIX = "folvex-compare-three-"

    def start(self):
        settings = os.path.join(self.home, ".local", "share", "Folvex")
        if not os.path.exists(os.path.join(settings, "store.json")):
            os.makedirs(settings, mode=0o700, exist_ok=True)
            with open(os.path.join(settings, "store.json"), "w") as f:
                json.dump({"folvex": json.dumps({"reopen_last_session": True})}, f)
        super().start()

    def state(self):
        return self.c.call("ui.state")

    def labels(self):
        return [w["label"] for w in self.c.widgets(limit=100000) if w["role"] == "Label"]

    def front(self, name):
        self.c.click_widget(name, "Tab")
        wait_until(lambda: any(d["name"] == name and d["active"]
                               for d in self.state()["documents"]), 30, f"{name} in front")
        frames_drawn(self.c, 3)

    def test_offers_the_other_version_counts_visual_and_clear_stays_after_a_restart(self):
        unrelated = self.path("minutes.pdf")
        subprocess.run(["qpdf", DISPLAY.corpus("qpdf/minimal-1.pdf"), unrelated], check=True)
        older, newer = self.path("report-v1.pdf"), self.path("report-v2.pdf")
        write_version(older, OLD)
        write_version(newer, NEW)
        for path in (unrelated, older, newer):
            open_document(self.c, path)
        pages = {d["name"]: d.get("pages") for d in self.state()["documents"]}
        # The other version, not the first tab, and not merely the last one in front.
        self.front("minutes.pdf")
        self.front("report-v2.pdf")
        self.c.call("ui.command", {"id": "doc.compare"})
        wait_until(lambda: self.state()["dialog"] == "CompareFiles", 30, "the dialog")
        old_file = wait_for_one(self.c, "Old file:", "Button")
        self.assertEqual(old_file["hover"], "report-v1.pdf", pages)
        frames_drawn(self.c, 2)
        theme_shots(self.c, SHOTS, "compare-files-three")
        self.c.click_widget("Compare", "Button")
        wait_until(lambda: self.state()["right_panel"] == "Compare", 30, "the Compare tab")
        wait_until(lambda: legend_counts(self.labels()).get("Visual") is not None, 30, "the legend")
        frames_drawn(self.c, 3)

        # The notice, the header and the legend count the same differences; the list shows each.
        shown = self.labels()
        legend = legend_counts(shown)
        self.assertEqual(set(legend), {"Replaced", "Inserted", "Deleted", "Visual"}, shown)
        self.assertGreater(legend["Visual"], 0, shown)
        self.assertEqual(found_count(self.state()["notice"]), sum(legend.values()), shown)
        self.assertIn(str(sum(legend.values())), shown[:shown.index("1 Replaced")])
        rows = [w for w in self.c.widgets(limit=100000) if w["role"] == "Button" and
                w["label"] == VISUAL_ROW]
        self.assertEqual(len(rows), legend["Visual"])
        theme_shots(self.c, SHOTS, "compare-tab-visual")
        # A Visual row brings up its page.
        self.c.click_widget("Next page", "Button")
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2")
        self.c.call("ui.click", {"id": rows[0]["id"]})
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "the block's page")

        # Cleared: no document shows the tab, nor after a restart.
        self.c.click_widget("Clear", "Button")
        wait_until(lambda: self.state()["right_panel"] is None, 30, "the tab closed")
        self.no_tab_on_any_document()
        self.restarted_without_the_tab()
        self.no_tab_on_any_document()

        # Quit while a comparison shows: it is not kept, so the next start shows no empty tab.
        self.c.call("ui.set", {"key": "compare", "value": "report-v1.pdf"})
        wait_until(lambda: self.state()["right_panel"] == "Compare", 30, "compared again")
        self.restarted_without_the_tab()

    def no_tab_on_any_document(self):
        for name in ("minutes.pdf", "report-v1.pdf", "report-v2.pdf"):
            self.front(name)
            self.assertIsNone(self.state()["right_panel"], name)
            self.assertNotIn("Compare this file with an older version: Compare files\u2026 in "
                             "All tools.", self.labels())

    def restarted_without_the_tab(self):
        """Quits, finds no right tab in the settings, starts again and waits for the three
        documents of the last session; no tab shows."""
        self.stop()
        self.assertIsNone(stored_settings(self.home)["docking_right"])
        self.start()
        wait_until(lambda: len(self.state()["documents"]) == 3, 60, "the last session reopened")
        frames_drawn(self.c, 4)
        self.assertIsNone(self.state()["right_panel"])

if __name__ == "__main__":
    unittest.main()
