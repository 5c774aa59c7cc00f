"""The dialog hub in the real program under a private Xvfb: the open-password prompt with a
dialog stacked above it, the save-before-close prompt over a quit and a close, the open-link
prompt on a page of links with a stub xdg-open that logs what it is given, and the shared footer
of the recovery dialog after a kill. Screenshots of every prompt in the light and the dark theme
go to FOLVEX_SHOTS when that names a folder."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dialog_shots import (StubOpener, both_themes, pixels_of, recovery_copies,  # noqa: E402
                          shot, state)
from folvex_control import (ProgramDisplay, frames_drawn,  # noqa: E402
                            wait_for_one, wait_for_widget, wait_until, write_objects)

ENCRYPTED = "enc-R3,V2,U=view,O=master.pdf"
DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/" + ENCRYPTED, "qpdf/minimal-1.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
ACCENT_LIGHT = (27, 99, 224)
ERROR_RED = (209, 59, 59)


def key(c, name, *modifiers):
    c.call("ui.key", {"key": name, "modifiers": list(modifiers)})
    frames_drawn(c)


def near(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


class Copies:
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-dialog-hub-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def copy(self, source, name):
        target = os.path.join(self.folder, name)
        shutil.copyfile(DISPLAY.corpus("qpdf", source), target)
        return target


class PasswordPrompt(Copies, unittest.TestCase):
    def field(self, c):
        return wait_for_one(c, "Password", "PasswordInput")

    def wait_focused(self, c):
        wait_until(lambda: self.field(c).get("focused"), waiting_for="the password field focused")

    def ask(self, c, path):
        self.assertTrue(c.call("ui.open", {"path": path})["password_prompt"])
        wait_for_widget(c, "Password required", "Label")

    def test_wrong_then_right_password_and_a_dialog_above(self):
        path = self.copy(ENCRYPTED, ENCRYPTED)
        with DISPLAY.start() as s:
            c = s.client
            self.ask(c, path)
            wait_for_widget(c, f"\u201c{ENCRYPTED}\u201d is protected. Enter a password to open it.",
                            "Label")
            # Focused before any click.
            self.wait_focused(c)
            both_themes(c, "password")
            c.call("ui.type", {"text": "wrong"})
            frames_drawn(c)
            key(c, "Enter")
            error = wait_for_widget(c, "Incorrect password. Try again.", "Label")
            red = [p for p in pixels_of(c, error["rect"]) if near(p, ERROR_RED, 40)]
            self.assertTrue(red, "the error is drawn in red")
            shot(c, "password-wrong-light.png")

            # A dialog above the prompt: both drawn, the dialog on top; what is typed stays out
            # of the hidden field, and Escape closes only the dialog.
            c.call("ui.set", {"key": "dialog", "value": "about"})
            wait_until(lambda: state(c)["dialog"] == "About", waiting_for="About open")
            wait_for_widget(c, "Version 0.6.0", "Label")
            self.assertTrue(c.find("Password required", "Label"), "the prompt stays drawn")
            both_themes(c, "password-under-about")
            c.call("ui.type", {"text": "abc"})
            frames_drawn(c)
            key(c, "Escape")
            self.assertIsNone(state(c)["dialog"])
            self.assertTrue(state(c)["password_prompt"], "Escape closed only the dialog")
            self.wait_focused(c)
            # Had "abc" reached the field, or "wrong" stayed in it, this would not open.
            c.call("ui.type", {"text": "view"})
            frames_drawn(c)
            key(c, "Enter")
            wait_until(lambda: not state(c)["password_prompt"], waiting_for="the prompt answered")
            docs = wait_until(lambda: state(c)["documents"], waiting_for="the document open")
            self.assertEqual([(d["path"], d["active"]) for d in docs], [(path, True)])

    def test_escape_and_a_click_on_the_backdrop_cancel(self):
        path = self.copy(ENCRYPTED, "locked.pdf")
        with DISPLAY.start() as s:
            c = s.client
            for how in ("escape", "backdrop"):
                with self.subTest(how):
                    self.ask(c, path)
                    self.wait_focused(c)
                    if how == "escape":
                        key(c, "Escape")
                    else:
                        c.call("ui.click", {"x": 6, "y": 200})
                    wait_until(lambda: not state(c)["password_prompt"],
                               waiting_for="the prompt cancelled")
                    self.assertEqual(state(c)["documents"], [])
                    frames_drawn(c)
                    self.assertFalse(c.find("Password required", "Label"))


class SavePrompt(Copies, unittest.TestCase):
    def open(self, c, path, turn):
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] for d in state(c)["documents"]),
                   waiting_for=f"{path} open")
        if turn:
            c.call("ui.command", {"id": "page.rotate"})
            wait_until(lambda: any(d["path"] == path and d["dirty"] for d in state(c)["documents"]),
                       waiting_for=f"{path} turned")

    def heading(self, c, name):
        return wait_for_widget(c, f"Save changes to \u201c{name}\u201d before closing?", "Label")

    def test_quit_asks_for_the_second_then_the_third_then_exits(self):
        names = ["one.pdf", "two.pdf", "three.pdf"]
        with DISPLAY.start() as s:
            c = s.client
            for i, name in enumerate(names):
                self.open(c, self.copy("minimal-1.pdf", name), turn=i > 0)
            self.assertEqual(c.call("ui.quit", {})["needs_confirmation"], True)
            self.heading(c, "two.pdf")
            both_themes(c, "save-prompt")
            c.click_widget("Don't save", "Button")
            self.heading(c, "three.pdf")
            try:
                c.click_widget("Don't save", "Button")
            except Exception:  # the program may end before it answers
                pass
            self.assertEqual(s.wait(), 0)

    def test_escape_keeps_the_tab_and_save_writes_it(self):
        long_name = "a" * 77 + ".pdf"
        with DISPLAY.start() as s:
            c = s.client
            path = self.copy("minimal-1.pdf", "named.pdf")
            self.open(c, path, turn=True)
            c.call("ui.command", {"id": "file.close"})
            self.heading(c, "named.pdf")
            key(c, "Escape")
            self.assertFalse(state(c)["close_prompt"])
            docs = state(c)["documents"]
            self.assertEqual([(d["path"], d["dirty"]) for d in docs], [(path, True)])

            c.call("ui.command", {"id": "file.close"})
            self.heading(c, "named.pdf")
            c.click_widget("Save", "Button")
            wait_until(lambda: state(c)["documents"] == [], waiting_for="the tab closed")
            pages = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True,
                                              check=True).stdout)
            page = next(v["value"] for k, v in pages["qpdf"][1].items()
                        if isinstance(v, dict) and isinstance(v.get("value"), dict)
                        and v["value"].get("/Type") == "/Page")
            self.assertEqual(page.get("/Rotate"), 90)

            # An 81-character name is cut, with the whole name as its hover text and tooltip.
            long_path = self.copy("minimal-1.pdf", long_name)
            self.open(c, long_path, turn=True)
            c.call("ui.command", {"id": "file.close"})
            cut = "a" * 59 + "\u2026" + "a" * 16 + ".pdf"
            heading = self.heading(c, cut)
            self.assertEqual(heading.get("hover"), long_name)
            x0, y0, x1, y1 = heading["rect"]
            c.call("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
            frames_drawn(c, 3)
            both_themes(c, "save-prompt-long-name")
            key(c, "Escape")


def link_page(path, uris):
    """One Letter page holding a link per address, in rows of two from the top."""
    annots, objects = [], []
    for i, uri in enumerate(uris):
        col, row = i % 2, i // 2
        x0, y0 = 20 + col * 296, 792 - 20 - (row + 1) * 180
        rect = b"[%d %d %d %d]" % (x0, y0, x0 + 276, y0 + 170)
        objects.append(b"<< /Type /Annot /Subtype /Link /Rect " + rect + b" /Border [0 0 1]"
                       b" /A << /S /URI /URI (" + uri.encode() + b") >> >>")
        annots.append(b"%d 0 R" % (4 + i))
    page = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
            b" ".join(annots) + b"] >>")
    write_objects(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                         b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page, *objects])
    return [(20 + (i % 2) * 296 + 138, 792 - 20 - (i // 2 + 1) * 180 + 85)
            for i in range(len(uris))]


class LinkPrompt(Copies, unittest.TestCase):
    def test_each_kind_of_link_and_what_reaches_the_opener(self):
        long_ok = "https://example.org/" + "a" * (2048 - len("https://example.org/"))
        links = [
            ("https://example.org/a?x=1", "Open this web page?", "Open link",
             "A link in this document wants to open this address in your browser:",
             "example.org", None),
            ("MAILTO:someone@example.org", "Write this email?", "Open email app",
             "A link in this document wants to open your email app with this address:",
             None, None),
            ("https://xn--e1afmkfd.com/", "Open this web page?", "Open link",
             "A link in this document wants to open this address in your browser:",
             "\u043f\u0440\u0438\u043c\u0435\u0440.com",
             "This web address uses letters from another alphabet, which can look like "
             "familiar ones."),
            ("https://xn--pypal-4ve.com/", "Open this web page?", "Open link",
             "A link in this document wants to open this address in your browser:",
             "p\u0430ypal.com",
             "This web address mixes letters from different alphabets, a common way to imitate "
             "another site's name."),
            (long_ok, "Open this web page?", "Open link", None, "example.org", None),
            (long_ok + "a", None, None, None, None, None),
        ]
        pdf = os.path.join(self.folder, "links.pdf")
        centres = link_page(pdf, [l[0] for l in links])
        opener = StubOpener(self.folder)
        logged = opener.logged

        with DISPLAY.start(env=opener.env) as s:
            c = s.client
            c.call("ui.open", {"path": pdf})
            wait_until(lambda: (state(c)["active"] or {}).get("pages_on_screen"),
                       waiting_for="the page on the screen")
            # Half size: the whole page, every link on it, is on the screen.
            c.call("ui.set", {"key": "zoom", "value": "50%"})
            def page_rect():
                pages = state(c)["active"]["pages_on_screen"]
                return pages[0]["rect"] if len(pages) == 1 else None
            wait_until(lambda: (page_rect() or [0, 0, 0, 1e9])[3] < 700,
                       waiting_for="the whole page on the screen")
            frames_drawn(c)
            x0, y0, x1, y1 = page_rect()
            scale = (x1 - x0) / 612

            def click_link(i):
                px, py = centres[i]
                c.call("ui.click", {"x": x0 + px * scale, "y": y0 + (792 - py) * scale})

            for i, (address, title, confirm, who, host, warning) in enumerate(links):
                with self.subTest(address[:40]):
                    if title is None:
                        click_link(i)
                        wait_until(lambda: "2049 characters long" in (state(c)["notice"] or ""),
                                   waiting_for="the refusal of the 2,049-character address")
                        self.assertFalse(c.find("Open link", "Button"))
                        continue
                    click_link(i)
                    wait_for_widget(c, title, "Label")
                    # The footer takes clicks from the prompt's second frame on.
                    wait_for_one(c, "Cancel", "Button", clickable=True)
                    if who:
                        self.assertTrue(c.find(who, "Label"), who)
                    self.assertTrue(c.find(address, "Label"), "the whole address is shown")
                    if host:
                        self.assertTrue(c.find(host, "Label"), host)
                    else:
                        self.assertFalse(c.find("example.org", "Label"), "no host line")
                    if warning:
                        self.assertTrue(c.find(warning, "Label"), warning)
                    cancel = c.widget("Cancel", "Button")
                    confirmed = c.widget(confirm, "Button")
                    self.assertGreater(cancel["rect"][0], confirmed["rect"][2], "Cancel at the right")
                    primary = [p for p in pixels_of(c, cancel["rect"]) if near(p, ACCENT_LIGHT)]
                    self.assertTrue(primary, "Cancel is the accent-filled button")
                    area = c.widget("Address", "ScrollView")
                    self.assertLessEqual(area["rect"][3] - area["rect"][1], 120.5)
                    if address == long_ok:
                        text = c.widget(address, "Label")
                        self.assertGreater(text["rect"][3] - text["rect"][1], 120)
                    both_themes(c, f"link-{i + 1}")
                    before = logged()
                    if address == links[0][0]:
                        c.click_widget(confirm, "Button")
                        wait_until(lambda: logged() == before + [address],
                                   waiting_for="the opener to log the address")
                    elif i % 2:
                        key(c, "Escape")
                    else:
                        c.click_widget("Cancel", "Button")
                    wait_until(lambda: not c.find(title, "Label"), waiting_for="the prompt gone")
                    frames_drawn(c, 3)
                    if address != links[0][0]:
                        self.assertEqual(logged(), before, "nothing opened")
            self.assertEqual(logged(), [links[0][0]])


class RecoveryFooter(Copies, unittest.TestCase):
    def test_recover_is_primary_at_the_right_of_discard(self):
        home = tempfile.mkdtemp(prefix="folvex-home-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        doc = self.copy("minimal-1.pdf", "draft.pdf")
        fast = {"FOLVEX_TEST_AUTOSAVE_SECONDS": "1"}

        def copies():
            return recovery_copies(home)

        with DISPLAY.start(env=fast, home=home) as s:
            c = s.client
            c.call("ui.open", {"path": doc})
            wait_until(lambda: state(c)["documents"], waiting_for="the document open")
            c.call("ui.command", {"id": "page.rotate"})
            wait_until(lambda: len(copies()) == 2, waiting_for="the autosaved copy")
            os.kill(s.control["pid"], signal.SIGKILL)
            s.wait()
        with DISPLAY.start(env=fast, home=home) as s:
            c = s.client
            wait_until(lambda: state(c)["dialog"] == "Recovery", waiting_for="the recovery dialog")
            recover = wait_for_one(c, "Recover", "Button", clickable=True)
            discard = c.widget("Discard", "Button")
            self.assertGreater(recover["rect"][0], discard["rect"][2], "Recover at the right")
            primary = [p for p in pixels_of(c, recover["rect"]) if near(p, ACCENT_LIGHT)]
            self.assertTrue(primary, "Recover is the accent-filled button")
            self.assertFalse([p for p in pixels_of(c, discard["rect"]) if near(p, ACCENT_LIGHT)])
            both_themes(c, "recovery-footer")
            c.click_widget("Recover", "Button")
            wait_until(lambda: state(c)["dialog"] is None, waiting_for="the dialog closed")
            docs = wait_until(lambda: state(c)["documents"], waiting_for="the recovered tab")
            self.assertTrue(docs[0]["dirty"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
