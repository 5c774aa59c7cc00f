"""The quick bar, the pages' context menu and file-attachment comments in the real program under
a private Xvfb, on copies of a one-page file: the group buttons and their menus by real pointer
clicks, the rectangle tool's style set through the pop-ups and read back from the saved file by
qpdf --json=2 and mutool draw, the pin, the styles kept across a restart; the context menu's
entries and what each does; attaching files through a scripted dialog and through a zenity
stand-in held open until the test answers it. Screenshots in both themes (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, click_centre,  # noqa: E402
                            frames_drawn, scripted_dialogs, stored_settings,
                            wait_dialogs_finished, wait_until)
from comment_tools_program_test import (AUTHOR, Page, annotations, check_clean,  # noqa: E402
                                        drawn, lock_squares, shoot, text)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool"), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
BLUE, YELLOW, RED = [0, 0.47, 0.84], [1, 0.94, 0], [0.89, 0.13, 0.13]
MARKUP = ["Highlight", "Underline", "Strikethrough", "Squiggly underline", "Insert text",
          "Replace text"]
DRAWING = ["Draw", "Line", "Arrow", "Rectangle", "Oval", "Connected lines", "Polygon", "Cloud",
           "Eraser"]
STYLE_CONTROLS = ["Keep tool selected", "Colour", "Fill colour: none", "Opacity", "Line thickness"]

# A zenity that shows nothing: it writes its arguments to a log and waits on a FIFO for the
# test's answer (a path, or "cancel"), so that its dialog stays open exactly as long as the test
# needs it.
STAND_IN = """#!/bin/sh
printf '%s\\n' "$@" >> "{log}"
read -r answer < "{fifo}"
[ "$answer" = cancel ] && exit 1
printf '%s\\n' "$answer"
"""


def objects(path):
    return json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                     text=True).stdout)["qpdf"][1]


class Bar:
    """The quick bar's widgets, told apart from same-named ones elsewhere by its column."""

    def __init__(self, c):
        self.c = c
        wait_until(lambda: c.find("Select (V)", "Button"), 60, "the quick bar")
        x0, _, x1, _ = c.widget("Select (V)", "Button")["rect"]
        self.column = (x0, x1)

    def find(self, label):
        return [w for w in self.c.find(label)
                if (w["rect"][0], w["rect"][2]) == self.column]

    def has(self, label):
        return bool(self.find(label))

    def button(self, label):
        wait_until(lambda: self.find(label), 30, f"{label} in the quick bar")
        return self.find(label)[0]

    def click(self, label, button="primary"):
        x0, y0, x1, y1 = self.button(label)["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": button})
        frames_drawn(self.c, 3)

    def menu_rows(self):
        """The labels of the open tool menu's rows (180 × 28 each), top to bottom."""
        rows = [w for w in self.c.widgets(limit=100000)
                if w["role"] == "Button" and w.get("label") and
                round(w["rect"][2] - w["rect"][0]) == 180 and round(w["rect"][3] - w["rect"][1]) == 28]
        return [w["label"] for w in sorted(rows, key=lambda w: w["rect"][1])]

    def tool(self):
        return self.c.call("ui.state")["quick_tool"]


def slider_in_popup(c):
    sliders = [w for w in c.widgets(limit=100000) if w["role"] == "Slider"]
    assert len(sliders) == 1, sliders
    return sliders[0]


def slide_to(c, want, low, high):
    """Drags the open pop-up's slider until it shows `want`, the button held between moves; the
    pop-up must stay open all the while."""
    s = slider_in_popup(c)
    x0, y0, x1, y1 = s["rect"]
    y = (y0 + y1) / 2
    # Pressed on the grab, which never reaches the slider's very edges.
    at = min(max(x0 + (x1 - x0) * (float(s["value"]) - low) / (high - low), x0 + 8), x1 - 8)
    target = x0 + (x1 - x0) * (want - low) / (high - low)
    c.call("ui.drag", {"from": [at, y], "to": [target, y], "steps": 6, "release": False})
    for _ in range(6):
        v = float(slider_in_popup(c)["value"])
        if abs(v - want) < 1e-6:
            break
        nudge = target + (want - v) / (high - low) * (x1 - x0)
        c.call("ui.drag", {"from": [target, y], "to": [nudge, y], "steps": 2, "press": False,
                           "release": False})
        target = nudge
    c.call("ui.drag", {"from": [target, y], "to": [target, y], "steps": 1, "press": False})
    frames_drawn(c, 3)
    return float(slider_in_popup(c)["value"])


class QuickBarAndMenus(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-quick-bar-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def copy(self, name):
        path = os.path.join(self.folder, name)
        shutil.copy(DISPLAY.corpus("qpdf/minimal-1.pdf"), path)
        return path

    def start(self, path, env=None, home=None):
        s = DISPLAY.start(env={"USER": AUTHOR, **(env or {})}, home=home)
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        if path:
            c.call("ui.open", {"path": path})
            c.call("ui.set", {"key": "zoom", "value": "90"})
            frames_drawn(c, 3)
        return session, c

    def both_themes(self, c, name):
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            shoot(c, f"{name}-{theme}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        frames_drawn(c, 2)

    def save(self, c):
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 60, "the save")

    def test_group_buttons_menus_and_the_fill_and_sign_button(self):
        _, c = self.start(self.copy("bar.pdf"))
        bar = Bar(c)
        self.assertEqual(bar.tool(), "select")
        self.assertFalse(bar.has("Keep tool selected"), "no style controls with the select tool")
        self.both_themes(c, "quick-bar")
        # A first click makes the remembered tool active without a menu; a second opens it.
        bar.click("Highlight")
        self.assertEqual(bar.tool(), "highlight")
        self.assertEqual(bar.menu_rows(), [])
        for label in STYLE_CONTROLS[:2] + ["Opacity"]:
            self.assertTrue(bar.has(label), label)
        self.assertFalse(bar.has("Line thickness"))
        bar.click("Highlight")
        self.assertEqual(bar.menu_rows(), MARKUP)
        self.both_themes(c, "quick-bar-markup-menu")
        c.call("ui.click", {"id": [w for w in c.find("Replace text") if w["role"] == "Button"
                                   and round(w["rect"][2] - w["rect"][0]) == 180][0]["id"]})
        frames_drawn(c, 3)
        self.assertEqual(bar.tool(), "replace")
        self.assertEqual(bar.menu_rows(), [], "a chosen row closes the menu")
        self.assertTrue(bar.has("Replace text"), "the markup button shows the replace tool")
        # A right click opens a group's menu at once, whatever the tool.
        bar.click("Draw", "secondary")
        self.assertEqual(bar.menu_rows(), DRAWING)
        self.assertEqual(bar.tool(), "replace")
        bar.click("Draw", "secondary")
        self.assertEqual(bar.menu_rows(), [])
        bar.click("Draw")
        self.assertEqual(bar.tool(), "ink")
        self.assertTrue(bar.has("Line thickness"))
        bar.click("Fill & Sign")
        self.assertEqual(bar.tool(), "fill-text")
        bar.click("Fill & Sign")
        self.assertEqual(bar.menu_rows(), ["Add text", "Cross", "Checkmark", "Dot", "Line", "Date"])
        bar.click("Fill & Sign")
        self.assertEqual(bar.menu_rows(), [])
        bar.click("Draw")
        self.assertTrue(bar.has("Keep tool selected"))
        bar.click("Hand (H)")
        self.assertEqual(bar.tool(), "hand")
        for label in STYLE_CONTROLS:
            self.assertFalse(bar.has(label), f"{label} goes with the hand tool")

    def test_the_rectangle_takes_the_bars_style_and_the_styles_outlive_a_restart(self):
        home = tempfile.mkdtemp(prefix="folvex-quick-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        path = self.copy("styled.pdf")
        session, c = self.start(path, home=home)
        bar = Bar(c)
        p = Page(c, False)
        p.tool("square")
        for label in STYLE_CONTROLS:
            bar.button(label)
        # Colour: a swatch closes the pop-up at once.
        bar.click("Colour")
        wait_until(lambda: c.find("Blue"), 30, "the colour pop-up")
        self.both_themes(c, "quick-bar-colour")
        click_centre(c, c.widget("Blue"))
        frames_drawn(c, 3)
        self.assertFalse(c.find("Blue"), "the colour pop-up closed")
        bar.click("Fill colour: none")
        wait_until(lambda: c.find("No fill"), 30, "the fill pop-up")
        self.both_themes(c, "quick-bar-fill")
        click_centre(c, c.widget("Yellow"))
        frames_drawn(c, 3)
        self.assertFalse(c.find("No fill"), "the fill pop-up closed")
        self.assertTrue(bar.has("Fill colour"))
        bar.click("Opacity")
        wait_until(lambda: [w for w in c.widgets(limit=100000) if w["role"] == "Slider"], 30,
                   "the opacity pop-up")
        self.assertEqual(float(slider_in_popup(c)["value"]), 100)
        self.assertEqual(slide_to(c, 50, 10, 100), 50)
        self.both_themes(c, "quick-bar-opacity")
        # A click outside the opacity pop-up (here on the next button) closes it, and only it.
        bar.click("Line thickness")
        self.assertEqual([w for w in c.widgets(limit=100000) if w["role"] == "Slider"], [])
        bar.click("Line thickness")
        wait_until(lambda: [w for w in c.widgets(limit=100000) if w["role"] == "Slider"], 30,
                   "the thickness pop-up")
        self.assertEqual(slide_to(c, 4, 0.5, 12), 4)
        self.both_themes(c, "quick-bar-thickness")
        p.click((560, 40))  # a click elsewhere closes it
        self.assertEqual([w for w in c.widgets(limit=100000) if w["role"] == "Slider"], [])
        self.assertEqual(bar.tool(), "square")
        p.drag((100, 500), (220, 400))
        self.save(c)
        check_clean(self, path)
        squares = [a for a in annotations(path) if a["/Subtype"] == "/Square"]
        self.assertEqual(len(squares), 1)
        sq = squares[0]
        self.assertEqual(sq["/C"], BLUE)
        self.assertEqual(sq["/IC"], YELLOW)
        self.assertEqual(sq["/CA"], 0.5)
        self.assertEqual(sq["/BS"]["/W"], 4)
        # mutool paints the yellow interior (half covered) in the middle of the rectangle.
        w, h, rgb = drawn(path, self.folder)
        px, py = 160, 792 - 450
        r, g, b = rgb[(py * w + px) * 3:(py * w + px) * 3 + 3]
        self.assertTrue(r > 240 and g > 230 and b < 150, (r, g, b))

        # The pin: off, a posted note hands back the select tool; on, the tool stays.
        p.tool("note")
        frames_drawn(c, 3)
        self.assertFalse(bar.button("Keep tool selected").get("selected", False))
        p.click((300, 300))
        p.compose("first")
        self.assertEqual(bar.tool(), "select")
        p.tool("note")
        bar.click("Keep tool selected")
        self.assertTrue(bar.has("Keep tool selected: on"))
        p.click((300, 200))
        p.compose("second")
        self.assertEqual(bar.tool(), "note")
        self.save(c)
        c.call("ui.quit")
        self.assertEqual(session.wait(), 0)
        stored = {e["tool"]: e for e in stored_settings(home)["comment_styles"]}
        self.assertEqual(stored["comment.square"], {"color": BLUE, "fill": YELLOW, "opacity": 0.5,
                                                    "tool": "comment.square", "width": 4})
        # A second run with the same home draws with them again and starts with the pin off.
        _, c = self.start(path, home=home)
        bar = Bar(c)
        c.call("ui.set", {"key": "quick", "value": "square"})
        bar.button("Fill colour")
        self.assertTrue(bar.has("Keep tool selected"))

    def open_commented(self, c, path):
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "90"})
        frames_drawn(c, 3)
        return Page(c, False)

    def menu(self, c, p, at):
        """Right-clicks the page point and gives the menu's entries: label → enabled."""
        x, y = p.at(*at)
        c.call("ui.click", {"x": x, "y": y, "button": "secondary"})
        frames_drawn(c, 3)
        entries = {w["label"]: w["enabled"] for w in c.widgets(limit=100000)
                   if w["role"] == "MenuItem"}
        return entries

    def choose(self, c, label):
        found = [w for w in c.find(label) if w["role"] == "MenuItem"]
        self.assertEqual(len(found), 1, label)
        click_centre(c, found[0])
        frames_drawn(c, 3)

    def undo_says(self, c, notice):
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the edit")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == notice, 30, notice)
        c.call("ui.command", {"id": "edit.redo"})
        frames_drawn(c, 3)

    def test_the_context_menu_acts_on_the_comment_under_the_pointer(self):
        path = self.copy("menu.pdf")
        _, c = self.start(path)
        p = Page(c, False)
        p.tool("square")
        p.drag((100, 500), (200, 400))
        self.save(c)
        entries = self.menu(c, p, (150, 450))
        self.assertEqual(p_state(c)["selected_comment"] is not None, True)
        for label in ("Edit text…", "Reply", "Set status", "Colour", "Mark with checkmark",
                      "Copy text", "Delete", "Properties…", "Make Current Properties Default"):
            self.assertIs(entries.get(label), True, label)
        self.both_themes(c, "page-context-menu")
        self.choose(c, "Set status")
        self.choose(c, "Accepted")
        self.undo_says(c, "Undid Set status Accepted")
        self.menu(c, p, (150, 450))
        self.choose(c, "Colour")
        click_centre(c, c.widget("Red"))
        frames_drawn(c, 3)
        self.save(c)
        square = [a for a in annotations(path) if a["/Subtype"] == "/Square"][0]
        self.assertEqual(square["/C"], RED)
        self.menu(c, p, (150, 450))
        self.choose(c, "Mark with checkmark")
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the checkmark")
        self.assertIn("Remove checkmark", self.menu(c, p, (150, 450)))
        c.call("ui.key", {"key": "Escape"})
        frames_drawn(c, 3)
        # Reply: the Comments panel comes forward with the card's reply box.
        self.menu(c, p, (150, 450))
        self.choose(c, "Reply")
        wait_until(lambda: c.call("ui.state")["right_panel"] == "Comments", 30, "the panel")
        wait_until(lambda: c.find("Add a reply"), 30, "the reply box")
        self.assertIsNotNone(p_state(c)["selected_comment"])
        frames_drawn(c, 3)
        p = Page(c, False)  # the panel took room from the pages
        self.menu(c, p, (150, 450))
        self.choose(c, "Properties…")
        wait_until(lambda: c.call("ui.state")["dialog"] == "CommentProps", 30, "the properties")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the dialog to close")
        self.menu(c, p, (150, 450))
        self.choose(c, "Make Current Properties Default")
        wait_until(lambda: (c.call("ui.state")["notice"] or "").endswith("will look like this one"),
                   30, "the notice")
        # Empty paper: a sticky note at the spot, in the composer.
        entries = self.menu(c, p, (400, 200))
        self.assertIsNone(p_state(c)["selected_comment"])
        self.assertEqual(entries, {"Add a sticky note here": True, "Comments panel": True})
        self.both_themes(c, "page-context-menu-paper")
        self.choose(c, "Add a sticky note here")
        wait_until(lambda: p_state(c)["comment_composer_open"], 30, "the composer")
        c.call("ui.type", {"text": "here"})
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        wait_until(lambda: not p_state(c)["comment_composer_open"], 30, "the post")
        self.save(c)
        notes = [a for a in annotations(path) if a["/Subtype"] == "/Text" and "/IRT" not in a]
        replies = sorted(text(a.get("/Contents")) for a in annotations(path) if "/IRT" in a)
        self.assertEqual(replies, [f"Accepted set by {AUTHOR}", f"Marked set by {AUTHOR}"])
        self.assertEqual([text(n.get("/Contents")) for n in notes], ["here"])
        x0, _, _, y1 = notes[0]["/Rect"]
        self.assertTrue(abs(x0 - 400) < 3 and abs(y1 - 200) < 30, notes[0]["/Rect"])
        self.save(c)

        # Locked: Delete is greyed, Properties stays.
        locked = os.path.join(self.folder, "locked.pdf")
        lock_squares(self.folder, path, locked)
        p = self.open_commented(c, locked)
        entries = self.menu(c, p, (150, 450))
        self.assertIs(entries["Delete"], False)
        self.assertIs(entries["Properties…"], True)
        c.call("ui.key", {"key": "Escape"})
        # No comment rights: only copying, making the default and the panel are left.
        shut = os.path.join(self.folder, "shut.pdf")
        subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--annotate=n", "--", path, shut],
                       check=True)
        p = self.open_commented(c, shut)
        entries = self.menu(c, p, (150, 450))
        self.assertEqual(sorted(k for k, on in entries.items() if on),
                         ["Copy text", "Make Current Properties Default"])
        c.call("ui.key", {"key": "Escape"})
        entries = self.menu(c, p, (480, 620))
        self.assertEqual(entries, {"Add a sticky note here": False, "Comments panel": True})


def p_state(c):
    return c.call("ui.state")["active"]


class Attachments(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-attach-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.path = os.path.join(self.folder, "attach.pdf")
        shutil.copy(DISPLAY.corpus("qpdf/minimal-1.pdf"), self.path)

    def start(self, env):
        s = DISPLAY.start(env={"USER": AUTHOR, **env})
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        c.call("ui.open", {"path": self.path})
        c.call("ui.set", {"key": "zoom", "value": "90"})
        frames_drawn(c, 3)
        return c, Page(c, False)

    def notice(self, c):
        return c.call("ui.state")["notice"]

    def dirty(self, c):
        return c.call("ui.state")["documents"][0]["dirty"]

    def test_a_chosen_file_is_embedded_whole_and_a_cancel_does_nothing(self):
        env, script, log = scripted_dialogs(self.folder)
        c, p = self.start(env)
        chosen = os.path.join(self.folder, "random.bin")
        with open(chosen, "wb") as f:
            f.write(os.urandom(3 << 20))
        # Cancelled: nothing changes, nothing is said.
        answer_next_dialog(script, ["cancel"])
        p.tool("attach")
        p.click((300, 400))
        # The dialog has finished before the next click: a click while it is still open would
        # be refused as a second dialog.
        wait_dialogs_finished(c, log, 1)
        self.assertFalse(self.dirty(c))
        self.assertIsNone(self.notice(c))
        answer_next_dialog(script, [chosen])
        p.click((300, 400))
        wait_until(lambda: self.dirty(c), 60, "the attachment")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(c), 60, "the save")
        check_clean(self, self.path)
        annots = [a for a in annotations(self.path) if a["/Subtype"] == "/FileAttachment"]
        self.assertEqual(len(annots), 1)
        a = annots[0]
        self.assertEqual(text(a.get("/T")), AUTHOR)
        self.assertEqual(a["/C"], BLUE)
        x0, _, _, y1 = a["/Rect"]
        self.assertTrue(abs(x0 - 300) < 2 and abs(y1 - 400) < 2, a["/Rect"])
        objs = objects(self.path)
        spec = objs[f"obj:{a['/FS']}"]["value"] if isinstance(a["/FS"], str) else a["/FS"]
        self.assertIn("random.bin", [text(spec.get("/F")), text(spec.get("/UF"))])
        stream_ref = spec["/EF"]["/F"]
        number = stream_ref.split()[0]
        out = os.path.join(self.folder, "embedded.bin")
        with open(out, "wb") as f:
            subprocess.run(["qpdf", f"--show-object={number}", "--filtered-stream-data", self.path],
                           stdout=f, check=True)
        self.assertEqual(subprocess.run(["cmp", out, chosen]).returncode, 0,
                         "the embedded stream is the file")

    def test_a_dialog_held_open_refuses_a_second_and_an_edit_drops_the_answer(self):
        bin_dir = os.path.join(self.folder, "bin")
        os.mkdir(bin_dir)
        fifo = os.path.join(self.folder, "answer")
        os.mkfifo(fifo)
        log = os.path.join(self.folder, "zenity.log")
        stand_in = os.path.join(bin_dir, "zenity")
        with open(stand_in, "w") as f:
            f.write(STAND_IN.format(log=log, fifo=fifo))
        os.chmod(stand_in, 0o755)
        c, p = self.start({"FOLVEX_FILE_DIALOG": "zenity", "PATH": bin_dir + ":/usr/bin:/bin"})
        chosen = os.path.join(self.folder, "note.txt")
        with open(chosen, "w") as f:
            f.write("kept")
        p.tool("square")
        p.drag((100, 500), (200, 400))
        wait_until(lambda: self.dirty(c), 30, "the square")
        p.tool("attach")
        p.click((300, 400))
        wait_until(lambda: os.path.exists(log), 30, "the dialog")
        p.click((320, 400))
        wait_until(lambda: self.notice(c) ==
                   "Another file dialog is still open. Finish with it first.", 30, "the refusal")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: (self.notice(c) or "").startswith("Undid "), 30, "the undo")
        self.assertFalse(self.dirty(c))
        with open(fifo, "w") as f:
            f.write(chosen + "\n")
        changed = "The document changed while you were choosing a file, so nothing was changed."
        wait_until(lambda: self.notice(c) == changed, 30, changed)
        with open(log) as f:
            self.assertIn("--title=Attach a file", f.read().splitlines())
        # Unreadable files say why; a FIFO is not waited on.
        pipe = os.path.join(self.folder, "pipe")
        os.mkfifo(pipe)
        cases = [(pipe, "not a regular file")]
        if os.geteuid() != 0:  # the superuser reads any file whatever its mode
            shut = os.path.join(self.folder, "shut.txt")
            with open(shut, "w") as f:
                f.write("x")
            os.chmod(shut, 0)
            cases.append((shut, "Permission denied"))
        for path, reason in cases:
            p.tool("attach")
            p.click((300, 400))
            with open(fifo, "w") as f:
                f.write(path + "\n")
            said = f"Couldn't read {path}: {reason}"
            wait_until(lambda: self.notice(c) == said, 30, said)
        self.assertFalse(self.dirty(c), "nothing was attached")


if __name__ == "__main__":
    unittest.main()
