"""The Comments panel of the real program under a private Xvfb, on a fixture the annotation
library writes (two pages, three authors, a text reply, a review state, a checkmark, a cloud, a
locked note, two colours): the cards as the channel sees them, a card click selecting its comment
and bringing its page on screen, a reply posted, a status and the checkmark set from the card
menu, a double click edited and saved in place, Delete disabled on the locked card, the filter
rows and Show all, Hide all comments, the add box on a plain and a turned page, and the
Properties dialog. Saved files are read back with qpdf (--check, --json=2) and mutool draw.
Screenshots in both themes are kept (FOLVEX_SHOTS) for a person to look at."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, png_rgba, wait_until,  # noqa: E402
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
USER = "Tess Tester"


def text(v):
    return v[2:] if isinstance(v, str) and v.startswith("u:") else v


def qpdf_objects(path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr
    j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                  text=True).stdout)
    return j["qpdf"][1]


def annotations(path):
    """Every annotation but pop-ups, page by page, each with its page number (from 1)."""
    objects = qpdf_objects(path)
    pages = [v["value"] for v in objects.values()
             if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page"]
    out = []
    for number, page in enumerate(pages, 1):
        for ref in page.get("/Annots", []):
            a = objects[f"obj:{ref}"]["value"]
            if a.get("/Subtype") != "/Popup":
                out.append(dict(a, page=number, ref=ref))
    return out


def by_contents(annots, contents):
    found = [a for a in annots if text(a.get("/Contents")) == contents]
    assert len(found) == 1, (contents, [text(a.get("/Contents")) for a in annots])
    return found[0]


class CommentsPanel(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-comments-panel-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        s = DISPLAY.start(env={"USER": USER})
        self.c = s.__enter__().client
        self.addCleanup(s.__exit__, None, None, None)

    # --- helpers ------------------------------------------------------------------------------

    def fixture(self, name="fixture.pdf"):
        path = os.path.join(self.folder, name)
        subprocess.run([os.environ["FOLVEX_COMMENT_FIXTURE"], DISPLAY.corpus("qpdf/minimal-1.pdf"),
                        path], check=True)
        return path

    def state(self):
        return self.c.call("ui.state")

    def open(self, path):
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] for d in self.state()["documents"]),
                   60, f"{path} in front")
        for _ in range(3):
            if self.state()["right_panel"] == "Comments":
                break
            if self.c.find("Comments", "Button"):
                self.c.call("ui.click", {"id": self.c.find("Comments", "Button")[0]["id"]})
            try:
                wait_until(lambda: self.state()["right_panel"] == "Comments", 10, "the Comments tab",
                           retry=True)
            except AssertionError:
                continue
        self.assertEqual(self.state()["right_panel"], "Comments")

    def labels(self):
        return [w["label"] for w in self.c.widgets(limit=100000) if w["role"] == "Label"]

    def label(self, text_):
        return wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                                   if w["role"] == "Label" and w.get("label") == text_],
                          60, f"the label {text_!r}")[0]

    def click_at(self, widget, count=1):
        x0, y0, x1, y1 = widget["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "count": count})
        frames_drawn(self.c, 3)

    def click_card(self, contents, count=1):
        # A click elsewhere first, so that a double click starts its own count.
        if count > 1:
            self.click_at(self.label("Comments"))
        self.click_at(self.label(contents), count)

    def double_click_header(self, contents, author):
        """A double click on the author in the header of the card showing `contents`: the first
        click selects the card, whose text then keeps its own clicks."""
        below = self.label(contents)["rect"][1]
        heads = [w for w in self.c.widgets(limit=100000)
                 if w["role"] == "Label" and w.get("label") == author and w["rect"][3] <= below]
        self.click_at(self.label("Comments"))
        self.click_at(max(heads, key=lambda w: w["rect"][3]), count=2)

    def widget(self, label, role):
        return wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                                   if w.get("label") == label and w["role"] == role],
                          60, f"{role} {label!r}")

    def press(self, label, role="Button", which=0):
        self.c.call("ui.click", {"id": self.widget(label, role)[which]["id"]})
        frames_drawn(self.c, 3)

    def type_into(self, label, typed, replace=False):
        field = self.widget(label, "TextInput")[0]
        # The in-place editor takes the focus itself; the one-line fields are given it.
        if field.get("focusable"):
            self.c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: [w for w in self.c.widgets(limit=100000)
                            if w["id"] == field["id"] and w.get("focused")], 30, f"{label} focused")
        if replace:
            self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
        self.c.call("ui.type", {"text": typed})
        frames_drawn(self.c, 2)

    def selected(self):
        return self.state()["active"]["selected_comment"]

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.state()["documents"][0]["dirty"], 60, "the save")

    def shoot(self, name):
        if not SHOTS:
            return
        os.makedirs(SHOTS, exist_ok=True)
        for theme in ("light", "dark"):
            self.c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(self.c, 3)
            with open(os.path.join(SHOTS, f"{name}-{theme}.png"), "wb") as f:
                f.write(self.c.screenshot()[1])
        self.c.call("ui.command", {"id": "view.theme.light"})
        frames_drawn(self.c, 3)

    def page_ink(self):
        """Pixels of the page on the screen that are neither white nor grey: comments drawn."""
        x0, y0, x1, y1 = self.state()["active"]["pages_on_screen"][0]["rect"]
        vx0, vy0, vx1, vy1 = self.state()["active"]["viewport"]
        region = [max(x0, vx0), max(y0, vy0), min(x1, vx1), min(y1, vy1)]
        w, h, rows = png_rgba(self.c.screenshot(region)[1])
        count = 0
        for row in rows[::2]:
            for x in range(0, w * 4, 8):
                r, g, b = row[x], row[x + 1], row[x + 2]
                if max(r, g, b) - min(r, g, b) > 60:
                    count += 1
        return count

    # --- tests --------------------------------------------------------------------------------

    def test_cards_replies_status_checkmarks_editing_filters_and_saving(self):
        path = self.fixture()
        self.open(path)
        for shown in ("Check the totals", "Fix the margin", "Cloudy", "Locked one", "Agreed",
                      "Accepted", "Page 1", "Page 2", "Ada Byron", "Bo Chen", "Cy Dee"):
            self.label(shown)
        self.assertIn("Marked", self.labels(), "the checked note shows its mark")
        self.assertIn("Locked", self.labels(), "the locked note shows its lock")
        self.shoot("comments-cards")

        # A click selects the comment and brings its page on screen.
        self.click_card("Cloudy")
        wait_until(lambda: (self.selected() or {}).get("page") == 2, 30, "the cloud selected")
        wait_until(lambda: self.state()["active"]["page"] == 2, 30, "page 2 on screen")
        self.click_card("Fix the margin")
        wait_until(lambda: (self.selected() or {}).get("page") == 1, 30, "the rectangle selected")
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "page 1 on screen")

        # A reply posted from the box with Enter.
        self.type_into("Add a reply", "Looks right")
        self.c.call("ui.key", {"key": "Enter"})
        self.label("Looks right")
        self.shoot("comments-selected")

        # Status and checkmark from the card menu.
        self.press("More")
        self.shoot("comments-card-menu")
        self.press("Set status", "MenuItem")
        self.press("Completed", "MenuItem")
        self.label("Completed")
        self.press("More")
        self.press("Mark with checkmark", "MenuItem")
        wait_until(lambda: self.widget("Remove checkmark", "Button"), 30, "the checkmark set")

        # A double click edits in place; Save keeps the text.
        self.double_click_header("Check the totals", "Ada Byron")
        self.type_into("Edit comment", "Check the totals twice", replace=True)
        self.press("Save")
        self.label("Check the totals twice")

        # The locked card's menu offers Delete disabled, Edit enabled.
        self.click_card("Locked one")
        self.press("More")
        delete = self.widget("Delete", "MenuItem")[0]
        self.assertFalse(delete["enabled"], delete)
        edit = [w for w in self.widget("Edit", "MenuItem") if w["rect"][0] == delete["rect"][0]]
        self.assertTrue(edit and edit[0]["enabled"], edit)
        self.c.call("ui.key", {"key": "Escape"})
        frames_drawn(self.c, 3)

        # Filter rows hide and Show all brings back.
        self.press("Filter comments")
        self.shoot("comments-filter-menu")
        self.press("Bo Chen", "CheckBox")
        wait_until(lambda: "Fix the margin" not in self.labels(), 30, "Bo Chen's card hidden")
        self.press("Rejected", "CheckBox")
        self.press("Show all")
        self.label("Fix the margin")
        self.c.call("ui.key", {"key": "Escape"})
        frames_drawn(self.c, 3)

        # Hide all comments clears the page; the menu then offers to show them.
        self.click_card("Fix the margin")
        wait_until(lambda: self.state()["active"]["page"] == 1, 30, "page 1")
        # A click on empty paper lets go of the selection, whose handles would stay on screen.
        x0, y0, x1, y1 = self.state()["active"]["pages_on_screen"][0]["rect"]
        self.c.call("ui.click", {"x": x0 + 20, "y": y1 - 20})
        wait_until(lambda: self.selected() is None, 30, "no selection")
        frames_drawn(self.c, 5)
        before = self.page_ink()
        self.assertGreater(before, 50, "the note and the rectangle are drawn")
        self.press("More options")
        self.shoot("comments-more-menu")
        self.press("Hide all comments", "MenuItem")
        wait_until(lambda: self.page_ink() < before / 10, 30, "the page without its comments")
        self.press("More options")
        self.press("Show all comments", "MenuItem")
        wait_until(lambda: self.page_ink() > before / 2, 30, "the comments back")

        self.save()
        annots = annotations(path)
        note = by_contents(annots, "Check the totals twice")
        square = by_contents(annots, "Fix the margin")
        replies = [a for a in annots if a.get("/IRT")]
        self.assertTrue(all(r["/IRT"] in (note["ref"], square["ref"]) for r in replies), replies)
        posted = by_contents(annots, "Looks right")
        self.assertEqual(posted["/IRT"], square["ref"])
        self.assertEqual(text(posted["/T"]), USER)
        # State and StateModel are text strings, as the file format defines them.
        states = [(a["/IRT"], "/" + text(a["/State"]).lstrip("/"),
                   "/" + text(a.get("/StateModel", "")).lstrip("/")) for a in replies
                  if a.get("/State")]
        self.assertIn((square["ref"], "/Accepted", "/Review"), states)
        self.assertIn((square["ref"], "/Completed", "/Review"), states)
        self.assertIn((square["ref"], "/Marked", "/Marked"), states)
        self.assertIn((note["ref"], "/Marked", "/Marked"), states)

        # mutool draws something inside each top-level comment's rectangle.
        for a in annots:
            if a.get("/IRT"):
                continue
            out = os.path.join(self.folder, f"page{a['page']}.ppm")
            subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out, path, str(a["page"])],
                           check=True)
            with open(out, "rb") as f:
                data = f.read()
            magic, w, h, _, pixels = data.split(maxsplit=4)
            w, h = int(w), int(h)
            pixels = pixels[-w * h * 3:]
            x0, y0, x1, y1 = a["/Rect"]
            inked = [1 for y in range(int(y0), int(y1)) for x in range(int(x0), int(x1))
                     if 0 <= x < w and 0 <= 792 - y < h and
                     min(pixels[((792 - y) * w + x) * 3:((792 - y) * w + x) * 3 + 3]) < 200]
            self.assertTrue(inked, f"nothing drawn for {text(a.get('/Contents'))} at {a['/Rect']}")

    def counts(self):
        """The panel's header count and each page row's count, as the window shows them."""
        labels = [w["label"] for w in self.c.widgets(limit=100000) if w["role"] == "Label"]
        title = labels.index("Comments")
        number = lambda i: int(labels[i]) if labels[i].isdigit() else labels[i]  # noqa: E731
        rows = {int(label.split()[1]): number(i + 1) for i, label in enumerate(labels)
                if re.fullmatch(r"Page \d+", label)}
        return number(title + 1), rows

    def test_the_header_and_page_counts_follow_the_filter_and_the_search(self):
        path = self.fixture()
        self.open(path)
        self.label("Locked one")
        # What qpdf reads: the comments (no pop-ups, no replies that only set a state), each with
        # its page, author, text and the comment it answers.
        comments = [a for a in annotations(path) if not a.get("/State")]

        def expected(keep):
            """The header counts each kept top-level comment with its text replies; each page's
            row its kept top-level comments."""
            kept = [a for a in comments if not a.get("/IRT") and keep(a)]
            refs = {a["ref"] for a in kept}
            replies = [a for a in comments if a.get("/IRT") in refs]
            return len(kept) + len(replies), {p: sum(a["page"] == p for a in kept)
                                              for p in {a["page"] for a in kept}}

        def shows(want, what):
            wait_until(lambda: self.counts() == want, 30, f"{what}: {want}, have {self.counts()}")

        everything = expected(lambda a: True)
        self.assertEqual(everything, (5, {1: 2, 2: 2}))
        shows(everything, "every comment")
        self.press("Filter comments")
        self.press("Bo Chen", "CheckBox")
        self.c.call("ui.key", {"key": "Escape"})
        frames_drawn(self.c, 3)
        shows(expected(lambda a: text(a.get("/T")) != "Bo Chen"), "Bo Chen's comments hidden")
        self.label("Agreed")  # his reply stays in the card it answers, and is counted there
        self.shoot("comments-counts-filtered")
        self.press("Filter comments")
        self.press("Show all")
        self.c.call("ui.key", {"key": "Escape"})
        frames_drawn(self.c, 3)
        shows(everything, "every comment again")
        # Searched: only the matching cards count, and a page without any has no row.
        self.press("Search comments")
        self.type_into("Search comments", "loud")
        shows(expected(lambda a: "loud" in text(a.get("/Contents", "")).lower()), "the search")
        self.shoot("comments-counts-searched")

    def test_the_add_box_places_its_note_on_a_plain_and_a_turned_page(self):
        for turned in (False, True):
            with self.subTest(turned=turned):
                path = os.path.join(self.folder, f"add-{turned}.pdf")
                if turned:
                    subprocess.run(["qpdf", DISPLAY.corpus("qpdf/minimal-1.pdf"), "--rotate=+90",
                                    path], check=True)
                else:
                    shutil.copy(DISPLAY.corpus("qpdf/minimal-1.pdf"), path)
                self.open(path)
                self.label("No comments yet.")
                if not turned:
                    self.shoot("comments-empty")
                self.type_into("Add a comment", "Check totals")
                self.c.call("ui.key", {"key": "Enter"})
                self.label("Check totals")
                self.c.call("ui.command", {"id": "file.save"})
                wait_until(lambda: not [d for d in self.state()["documents"] if d["path"] == path][0]["dirty"],
                           60, "the save")
                note = by_contents(annotations(path), "Check totals")
                self.assertEqual(note["/Subtype"], "/Text")
                self.assertEqual(text(note["/T"]), USER)
                r = [round(v, 3) for v in note["/Rect"]]
                if turned:
                    self.assertEqual((r[0], r[3]), (24, 748), r)
                else:
                    self.assertEqual(r, [568, 748, 588, 768])

    def test_a_comments_hover_tip_shows_only_over_the_page(self):
        """The square (page points 300..420 across, 500..600 up) at 400 %: its left part on the
        page area, its right part beneath the Comments panel. Its tip (author and text) shows
        over the part on the page, and neither over the panel lying above the rest of it nor
        once the pointer has left it."""
        path = self.fixture()
        self.open(path)
        self.c.call("ui.set", {"key": "zoom", "value": "400"})
        tip = "Bo Chen\nFix the margin"

        def square():
            x0, y0, x1, _ = self.state()["active"]["pages_on_screen"][0]["rect"]
            scale = (x1 - x0) / 612
            return (x0 + 300 * scale, y0 + (792 - 600) * scale, x0 + 420 * scale,
                    y0 + (792 - 500) * scale)

        wait_until(lambda: abs(square()[2] - square()[0] - 120 * 4 * 4 / 3) < 2, 60,
                   "the page at 400 %")
        view = self.state()["active"]["viewport"]
        # The keys scroll the square's middle near the middle of the page area.
        centre = (view[1] + view[3]) / 2
        for _ in range(100):
            middle = (square()[1] + square()[3]) / 2
            if abs(middle - centre) < 100:
                break
            self.c.call("ui.key", {"key": "ArrowUp" if middle < centre else "ArrowDown"})
            frames_drawn(self.c)
        sx0, sy0, sx1, sy1 = square()
        middle = (sy0 + sy1) / 2
        panel = self.widget("right-panel-body", "ScrollView")[0]["rect"]
        self.assertLess(sx0 + 10, view[2] - 10, (square(), view))
        self.assertLess(panel[0] + 10, sx1 - 10, (square(), panel))

        def tips():
            frames_drawn(self.c, 2)
            return [w for w in self.c.widgets(limit=100000)
                    if w["role"] == "Label" and w.get("label") == tip]

        self.c.call("ui.move", {"x": (sx0 + view[2]) / 2, "y": middle})
        self.assertEqual(len(tips()), 1, "over the square on the page")
        self.c.call("ui.move", {"x": (panel[0] + min(sx1, panel[2])) / 2, "y": middle})
        self.assertEqual(tips(), [], "over the panel above the square")
        self.shoot("comments-no-tip-over-panel")
        self.c.call("ui.move", {"x": (sx0 + view[2]) / 2, "y": middle})
        self.assertEqual(len(tips()), 1, "back over the square")
        self.c.call("ui.move", {"x": (sx0 + view[2]) / 2, "y": sy1 + 30})
        self.assertEqual(tips(), [], "below the square")

    def test_properties_from_the_card_menu_are_one_undo_step(self):
        path = self.fixture()
        self.open(path)
        self.click_card("Fix the margin")
        self.press("More")
        self.press("Properties…", "MenuItem")
        wait_until(lambda: self.state()["dialog"] == "CommentProps", 30, "the dialog")
        self.label("Rectangle Properties")
        self.shoot("comment-props-appearance")
        # The colour grid comes first, the fill picker's after it.
        self.press("Blue", "Button", which=0)
        self.press("Yellow", "Button", which=1)
        opacity = self.widget("Opacity", "Slider")[0]
        self.click_at(opacity)
        wait_until(lambda: self.widget("Opacity", "Slider")[0].get("value", "").startswith("50"),
                   30, f"opacity 50, have {self.widget('Opacity', 'Slider')[0]}")
        self.set_slider("Thickness", 3.0, 0.5, 12.0)
        self.press("General", "Tab")
        self.shoot("comment-props-general")
        self.type_into("Author", "Reviewer 2", replace=True)
        self.type_into("Subject", "Totals", replace=True)
        self.press("Review History", "Tab")
        history = wait_until(lambda: [t for t in self.labels() if t.startswith("Accepted — Ada Byron  ")],
                             30, "the review history")
        self.assertRegex(history[0], r"^Accepted — Ada Byron  \d{4}-\d\d-\d\d \d\d:\d\d$")
        self.shoot("comment-props-history")
        self.press("Locked", "CheckBox")
        self.press("OK")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.save()
        square = by_contents(annotations(path), "Fix the margin")
        self.assertEqual(square["/C"], [0, 0.47, 0.84])
        self.assertEqual(square["/IC"], [1, 0.94, 0])
        self.assertEqual(square["/CA"], 0.5)
        self.assertEqual(square["/BS"]["/W"], 3)
        self.assertEqual(text(square["/T"]), "Reviewer 2")
        self.assertEqual(text(square["/Subj"]), "Totals")
        self.assertTrue(square["/F"] & 128)

        # OK without changes adds no step: the saved document stays clean, and one undo takes
        # back the whole change.
        self.press("More")
        self.press("Properties…", "MenuItem")
        wait_until(lambda: self.state()["dialog"] == "CommentProps", 30, "the dialog again")
        self.press("OK")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        frames_drawn(self.c, 3)
        self.assertFalse(self.state()["documents"][0]["dirty"])
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == "Undid Change comment properties", 30,
                   f"one undo step, notice {self.state()['notice']!r}")

    def test_replies_in_loops_and_names_shared_by_thousands_stay_responsive(self):
        """Replies naming each other and themselves, and 3,000 comments sharing one name with
        3,000 replies to it: the replies go to the first comment of the name, once each; the
        panel searches, sorts and takes clicks, frame after frame."""
        shared = 3000
        objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"]
        annots = []
        first = 4
        records = [b"/Contents (loop a) /NM (a) /IRT %d 0 R" % (first + 1),
                   b"/Contents (loop b) /NM (b) /IRT %d 0 R" % first,
                   b"/Contents (self) /NM (s) /IRT %d 0 R" % (first + 2)]
        for i in range(shared):
            records.append(b"/Contents (top %d) /NM (same) /T (Ann)" % i)
        for i in range(shared):
            records.append(b"/Contents (reply %d) /NM (same) /IRT %d 0 R" % (i, first + 3 + i))
        for k, r in enumerate(records):
            annots.append(b"%d 0 R" % (first + k))
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
                       b" ".join(annots) + b"] >>")
        for k, r in enumerate(records):
            x = 10 + (k % 50) * 11
            y = 10 + (k // 50 % 70) * 11
            objects.append(b"<< /Type /Annot /Subtype /Text /Rect [%d %d %d %d] " % (x, y, x + 10, y + 10)
                           + r + b" >>")
        path = os.path.join(self.folder, "shared.pdf")
        write_objects(path, objects)
        self.open(path)
        wait_until(lambda: [t for t in self.labels() if t.startswith("top ")], 60, "the cards")
        self.assertNotIn("loop a", self.labels(), "replies in a loop are no cards")
        # The replies go to one comment of the name: the others are short cards without any,
        # several in sight at once.
        self.press("Search comments")
        self.type_into("Search comments", "top 1")
        tops = wait_until(lambda: (lambda t: t if len(t) >= 5 else None)(
            [t for t in self.labels() if t.startswith("top 1")]), 60, "short cards")
        self.assertFalse([t for t in self.labels() if t.startswith("reply ")], tops)
        self.press("More options")
        self.press("Author", "MenuItem")
        self.label("Ann")
        self.click_card(tops[0])
        wait_until(lambda: self.selected() is not None, 30, "a card selected")
        frames_drawn(self.c, 10)

    def set_slider(self, label, want, lo, hi):
        """Clicks the slider where the value lies, then corrects by what it reads."""
        s = self.widget(label, "Slider")[0]
        x0, y0, x1, y1 = s["rect"]
        grab = 12
        t = (want - lo) / (hi - lo)
        x = x0 + 2 + grab / 2 + t * (x1 - x0 - 4 - grab)
        for _ in range(4):
            self.c.call("ui.click", {"x": x, "y": (y0 + y1) / 2})
            frames_drawn(self.c, 3)
            got = float(self.widget(label, "Slider")[0]["value"].split()[0])
            if abs(got - want) < 1e-6:
                return
            x += (want - got) / (hi - lo) * (x1 - x0 - 4 - grab)
        self.fail(f"{label} stays at {got}, not {want}")


if __name__ == "__main__":
    unittest.main()
