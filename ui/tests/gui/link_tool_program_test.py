"""The link tool and the link dialog in the real program under a private Xvfb, one program for
the whole class: "edit.link" chooses the tool, a drawn rectangle opens Create Link (OK waits for
an address), a double click opens Link Properties, Delete removes the selected link and Escape
lets it go; "edit.links_from_urls" links the addresses of a page's text. Every result is saved
and read back by qpdf (--check, --json=2). Screenshots of both dialogs in both themes are kept
(FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, choose, frames_drawn, retype, theme_shots,  # noqa: E402
                            wait_for_one, wait_for_widget, wait_until, write_objects, write_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf",),
                         corpus=("qpdf/link-annots.pdf", "qpdf/minimal-rotated.pdf",
                                 "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
HINT = "Type the web address."


def unturn(n, angle):
    """A fraction of a rectangle (0 … 1, y down) with a quarter-turn of `angle` undone."""
    x, y = n
    return {90: (y, 1 - x), 180: (1 - x, 1 - y), 270: (1 - y, x)}.get(angle, (x, y))


def user_point(screen_rect, point, box, page_rotation, view_rotation):
    """The page's user-space point under a screen point: the fraction across the page on the
    screen with the view's turn, then the page's own, undone (the box a MediaBox, y up)."""
    x0, y0, x1, y1 = screen_rect
    n = ((point[0] - x0) / (x1 - x0), (point[1] - y0) / (y1 - y0))
    jx, jy = unturn(unturn(n, view_rotation), page_rotation)
    return [box[0] + (box[2] - box[0]) * jx, box[3] - (box[3] - box[1]) * jy]


def saved_links(path):
    """Every link annotation of the file as qpdf reads it, page by page (page from 1)."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path],
                                  capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    out = []
    for number, page in enumerate(j["pages"], 1):
        annots = objects["obj:" + page["object"]]["value"].get("/Annots", [])
        if isinstance(annots, str):
            annots = objects["obj:" + annots]["value"]
        for ref in annots:
            value = objects["obj:" + ref]["value"] if isinstance(ref, str) else ref
            if value.get("/Subtype") == "/Link":
                resolved = {k: objects.get("obj:" + v, {}).get("value", v) if isinstance(v, str)
                            and v.endswith(" R") else v for k, v in value.items()}
                out.append((number, resolved))
    return out


def sentence_pdf(path, text):
    """One letter page printing the sentence in Helvetica."""
    content = b"BT /F1 14 Tf 72 700 Td (%s) Tj ET" % text.encode()
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        b"/Resources << /Font << /F1 3 0 R >> >> /Contents 5 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)])


class LinkTool(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-link-tool-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        DISPLAY.class_session(cls)

    def open_copy(self, name, source=None, rotate=0):
        path = os.path.join(self.folder, name)
        if source:
            shutil.copyfile(source, path)
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.set", {"key": "rotate", "value": str(rotate)})
        c.call("ui.command", {"id": "edit.link"})
        wait_until(lambda: c.call("ui.state")["notice"] ==
                   "Drag a rectangle to create a link; double-click a link to edit it", 30,
                   "the link tool's notice")
        frames_drawn(c, 3)
        self.addCleanup(c.call, "ui.command", {"id": "file.close_all"})
        return path

    def first_page(self):
        return self.c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]

    def save(self, path):
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        return saved_links(path)

    def drag(self, a, b):
        self.c.call("ui.drag", {"from": a, "to": b, "steps": 8})

    def create(self, a, b, address, shots=None):
        """Draws a rectangle, types the address into Create Link and presses OK."""
        c = self.c
        self.drag(a, b)
        wait_until(lambda: c.call("ui.state")["dialog"] == "LinkProps", 30, "Create Link")
        wait_for_widget(c, "Create Link", "Label")
        self.assertFalse(wait_for_one(c, "OK", "Button")["enabled"])
        wait_for_widget(c, HINT, "Label")
        if shots:
            theme_shots(c, SHOTS, shots)
        retype(c, "Web address", address)
        wait_until(lambda: not c.find(HINT, "Label"), 30, "the hint gone")
        self.assertTrue(wait_for_one(c, "OK", "Button")["enabled"])
        c.click_widget("OK", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog closed")
        self.assertNotIn("failed", c.call("ui.state")["notice"] or "")

    def test_drawn_rectangles_become_links_cut_to_the_page(self):
        c = self.c
        path = os.path.join(self.folder, "ten.pdf")
        write_pdf(path, [(612, 792, (1, 1, 1))] * 10)
        self.open_copy("ten.pdf")
        page = self.first_page()
        a = [round(page[0] + 60), round(page[1] + 80)]
        b = [a[0] + 100, a[1] + 50]
        self.create(a, b, " https://example.org/x ", shots="link-create")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Add link", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Add link", 30, "the redo")
        # Past the page's right edge the rectangle ends at the edge.
        edge_a = [round(page[2] - 40), round(page[1] + 200)]
        self.create(edge_a, [round(page[2] + 30), edge_a[1] + 30], "https://example.org/edge")
        # A 3 × 3 drag is a click: no dialog, no link.
        self.drag([a[0], a[1] + 200], [a[0] + 3, a[1] + 203])
        frames_drawn(c, 5)
        self.assertIsNone(c.call("ui.state")["dialog"])
        links = self.save(path)
        self.assertEqual(len(links), 2, links)
        box = [0, 0, 612, 792]
        want = [user_point(page, a, box, 0, 0) + user_point(page, b, box, 0, 0),
                user_point(page, edge_a, box, 0, 0) +
                user_point(page, [page[2], edge_a[1] + 30], box, 0, 0)]
        for (number, link), corners, address in zip(links, want,
                                                    ["https://example.org/x",
                                                     "https://example.org/edge"]):
            with self.subTest(address=address):
                self.assertEqual(number, 1)
                rect = [min(corners[0], corners[2]), min(corners[1], corners[3]),
                        max(corners[0], corners[2]), max(corners[1], corners[3])]
                for got, expected in zip(link["/Rect"], rect):
                    self.assertAlmostEqual(got, expected, delta=0.5)
                self.assertEqual(link["/A"]["/URI"], "u:" + address)
        self.assertAlmostEqual(links[1][1]["/Rect"][2], 612, delta=0.5)

    def test_a_drawn_rectangle_on_a_turned_page_in_a_turned_view(self):
        path = self.open_copy("rotated.pdf", DISPLAY.corpus("qpdf", "minimal-rotated.pdf"),
                              rotate=90)
        page = self.first_page()
        a = [round(page[0] + 50), round(page[1] + 60)]
        b = [a[0] + 100, a[1] + 50]
        self.create(a, b, "https://example.org/turned")
        links = self.save(path)
        self.assertEqual(len(links), 1, links)
        j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
                                       path], capture_output=True, check=True, text=True).stdout)
        page_dict = j["qpdf"][1]["obj:" + j["pages"][0]["object"]]["value"]
        box, turn = page_dict["/MediaBox"], page_dict.get("/Rotate", 0)
        p, q = user_point(page, a, box, turn, 90), user_point(page, b, box, turn, 90)
        rect = [min(p[0], q[0]), min(p[1], q[1]), max(p[0], q[0]), max(p[1], q[1])]
        for got, expected in zip(links[0][1]["/Rect"], rect):
            self.assertAlmostEqual(got, expected, delta=0.5)

    def test_link_properties_change_the_look_keep_the_target_and_delete(self):
        c = self.c
        path = self.open_copy("links.pdf", DISPLAY.corpus("qpdf", "link-annots.pdf"))
        before = saved_links(DISPLAY.corpus("qpdf", "link-annots.pdf"))
        first = before[0][1]
        page = self.first_page()
        scale = (page[2] - page[0]) / 612
        x0, y0, x1, y1 = first["/Rect"]
        inside = [round(page[0] + (x0 + x1) / 2 * scale),
                  round(page[1] + (792 - (y0 + y1) / 2) * scale)]
        c.call("ui.click", {"x": inside[0], "y": inside[1], "count": 2})
        wait_until(lambda: c.call("ui.state")["dialog"] == "LinkProps", 30, "Link Properties")
        wait_for_widget(c, "Link Properties", "Label")
        # A page view shows as "Go to a page view": OK is ready at once.
        self.assertTrue(wait_for_one(c, "OK", "Button")["enabled"])
        choose(c, "Link Type:", "Visible Rectangle")
        choose(c, "Line Thickness:", "Thick")
        choose(c, "Line Style:", "Underline")
        choose(c, "Line Style:", "Dashed")
        c.click_widget("Red")
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "link-properties")
        c.click_widget("OK", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog closed")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Change link properties", 30,
                   "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Change link properties", 30,
                   "the redo")
        links = self.save(path)
        self.assertEqual(len(links), len(before))
        changed = links[0][1]
        self.assertEqual(changed["/BS"]["/W"], 3)
        self.assertEqual(changed["/BS"]["/S"], "/D")
        for got, want in zip(changed["/C"], [0.89, 0.13, 0.13]):
            self.assertAlmostEqual(got, want, delta=0.01)
        # Only the look changed: the page view it goes to is the one it had.
        self.assertEqual(changed.get("/Dest"), first.get("/Dest"))
        self.assertNotIn("/A", changed)
        # A click selects the link, Escape lets it go; selected again, Delete removes it.
        frames_drawn(c, 3)
        c.call("ui.click", {"x": inside[0], "y": inside[1]})
        wait_until(lambda: c.call("ui.state")["active"]["selected_link"], 30, "the selection")
        theme_shots(c, SHOTS, "link-outlines")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: c.call("ui.state")["active"]["selected_link"] is None, 30,
                   "the selection cleared")
        c.call("ui.click", {"x": inside[0], "y": inside[1] + 30})
        c.call("ui.click", {"x": inside[0], "y": inside[1]})
        wait_until(lambda: c.call("ui.state")["active"]["selected_link"], 30, "the selection")
        c.call("ui.key", {"key": "Delete"})
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the deletion")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Delete link", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Delete link", 30, "the redo")
        self.assertIsNone(c.call("ui.state")["active"]["selected_link"])
        links = self.save(path)
        self.assertEqual(len(links), len(before) - 1)
        self.assertNotIn(first["/Rect"], [l["/Rect"] for number, l in links if number == 1])

    def test_without_the_right_to_change_the_content_the_tool_does_nothing(self):
        c = self.c
        # The command is refused on such a file, and a document opens with the Select tool: the
        # tool is chosen on another file, then the restricted file's open tab comes forward.
        restricted = os.path.join(self.folder, "restricted.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-signed-restricted.pdf"), restricted)
        c.call("ui.open", {"path": restricted})
        wait_until(lambda: len(c.call("ui.state")["documents"]) == 1, 60, "the first document")
        self.open_copy("writable.pdf", DISPLAY.corpus("qpdf", "link-annots.pdf"))
        self.assertTrue(c.call("ui.open", {"path": restricted}).get("already_open"))
        wait_until(lambda: any(d["active"] and d["path"] == restricted
                               for d in c.call("ui.state")["documents"]), 60,
                   "the restricted file's tab")
        frames_drawn(c, 5)
        self.assertEqual(c.call("ui.state")["quick_tool"], "link")
        page = self.first_page()
        a = [round(page[0] + 60), round(page[1] + 80)]
        self.drag(a, [a[0] + 100, a[1] + 50])
        frames_drawn(c, 5)
        self.assertIsNone(c.call("ui.state")["dialog"])
        self.assertFalse(any(d["dirty"] for d in c.call("ui.state")["documents"]))

    def test_addresses_in_the_text_become_links_once(self):
        c = self.c
        path = os.path.join(self.folder, "sentence.pdf")
        sentence_pdf(path, "see https://example.org/a and mail@example.org")
        self.open_copy("sentence.pdf")
        c.call("ui.command", {"id": "edit.links_from_urls"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Created 2 links", 60, "two links")
        c.call("ui.command", {"id": "edit.links_from_urls"})
        wait_until(lambda: c.call("ui.state")["notice"] ==
                   "No unlinked web addresses were found in the text", 60, "none left")
        links = self.save(path)
        self.assertEqual(sorted(l["/A"]["/URI"] for _, l in links),
                         ["u:https://example.org/a", "u:mailto:mail@example.org"])


if __name__ == "__main__":
    unittest.main()
