"""A document opened without its permissions password, in the real program under a private Xvfb:
the commands its restrictions forbid ask for that password, a wrong one is refused and the right
one lifts the restrictions at once; while copying is forbidden nothing of the content reaches the
clipboard (read back with xclip) and the exports and Print are disabled with their reasons. The
files are encrypted by qpdf, and what is saved is read back with qpdf, pdftotext and xclip.
Screenshots of the prompt in both themes go to FOLVEX_SHOTS when that names a folder."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn,  # noqa: E402
                            saved_as, start_with_scripted_dialogs, theme_shots, wait_for_one,
                            wait_until, worded_pages)

SHOTS = os.environ.get("FOLVEX_SHOTS", "")
DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext", "xclip"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
OWNER = "Owner-Secret-7"
WORDS = ["alpha", "bravo"]  # one a page

COPY_REFUSED = ("The document's security settings don't allow copying its content; open it with "
                "the permissions password to copy it")
PRINT_REFUSED = ("The document's security settings don't allow printing; open it with the "
                 "permissions password to print it")
SECURITY_REFUSED = ("Only the document's owner can change its security (open it with the "
                    "permissions password)")
COPYING = ("export.text", "export.docx", "export.html", "export.rtf", "export.image",
           "export.all_images", "edit.snapshot")
# What extraction for accessibility allows stays allowed.
ACCESSIBILITY = ("a11y.check", "a11y.report")


def state(c):
    return c.call("ui.state")


def notice(c):
    return state(c)["notice"] or ""


def commands(c):
    return {e["id"]: e for e in c.call("ui.commands")["commands"]}


class OwnerRights(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-owner-rights-")
        self.plain = self.path("plain.pdf")
        worded_pages(self.plain, WORDS)

    def path(self, name):
        return os.path.join(self.folder, name)

    def encrypted(self, name, *restrictions):
        """The plain file encrypted by qpdf with an empty open password, the owner password and
        the restrictions."""
        out = self.path(name)
        subprocess.run(["qpdf", "--encrypt", "", OWNER, "256", *restrictions, "--", self.plain,
                        out], check=True)
        shown = subprocess.run(["qpdf", "--show-encryption", out], capture_output=True,
                               text=True).stdout
        self.assertIn("R = 6", shown)
        return out

    def open(self, path):
        self.assertFalse(self.c.call("ui.open", {"path": path})["password_prompt"],
                         "the empty open password opens it without a prompt")
        wait_until(lambda: any(d["path"] == path and d["active"] for d in state(self.c)["documents"]),
                   waiting_for="the document open")
        wait_until(lambda: (state(self.c)["active"] or {}).get("pages_on_screen"),
                   waiting_for="the page on screen")

    def prompt(self):
        return state(self.c)["permissions_prompt"]

    def answer(self, password):
        field = lambda: wait_for_one(self.c, "Password", "PasswordInput")  # noqa: E731
        wait_until(lambda: field().get("focused"), waiting_for="the password field focused")
        self.c.call("ui.type", {"text": password})
        self.c.call("ui.key", {"key": "Enter"})

    def refuse_wrong_then_accept(self, shots=None):
        """A wrong password keeps the prompt with its message and changes nothing; the owner
        password takes the prompt away."""
        wait_until(lambda: self.prompt() is not None, waiting_for="the permissions prompt")
        wait_for_one(self.c, "Enter the permissions password", "Label")
        if shots:
            theme_shots(self.c, SHOTS, shots)
        self.answer("not-the-owner")
        wait_until(lambda: (self.prompt() or {}).get("message") == "Incorrect password. Try again.",
                   waiting_for="the wrong password refused")
        if shots:
            theme_shots(self.c, SHOTS, shots + "-wrong")
        self.answer(OWNER)
        wait_until(lambda: self.prompt() is None, waiting_for="the prompt gone")
        self.assertTrue(notice(self.c).startswith("The permissions password is accepted"))

    def test_remove_security_asks_for_the_permissions_password(self):
        locked = self.encrypted("locked.pdf", "--modify=none")
        self.open(locked)
        self.assertIsNone(self.prompt())
        entry = commands(self.c)["protect.remove"]
        self.assertFalse(entry["enabled"])
        self.assertEqual(entry["reason"], SECURITY_REFUSED)

        # Remove security asks instead of only refusing.
        self.assertEqual(self.c.call("ui.command", {"id": "protect.remove"}),
                         {"asks": "permissions password", "command": "protect.remove"})
        wait_until(lambda: self.prompt() is not None, waiting_for="the permissions prompt")
        self.answer("not-the-owner")
        wait_until(lambda: (self.prompt() or {}).get("message") == "Incorrect password. Try again.",
                   waiting_for="the wrong password refused")
        self.assertFalse(commands(self.c)["protect.remove"]["enabled"], "nothing changed")
        self.answer(OWNER)
        wait_until(lambda: self.prompt() is None, waiting_for="the prompt gone")
        for command in ("protect.remove", "protect.password"):
            self.assertTrue(commands(self.c)[command]["enabled"], command)

        self.assertEqual(self.c.call("ui.command", {"id": "protect.remove"}),
                         {"ran": "protect.remove"})
        saved = saved_as(self, "plain-again.pdf")
        shown = subprocess.run(["qpdf", "--show-encryption", saved], capture_output=True,
                               text=True).stdout
        self.assertIn("File is not encrypted", shown)
        self.assertEqual(subprocess.run(["pdftotext", saved, "-"], capture_output=True,
                                        text=True, check=True).stdout.split(), WORDS)

    def test_security_tab_offers_the_prompt(self):
        locked = self.encrypted("tab.pdf", "--modify=none")
        self.open(locked)
        self.c.call("ui.command", {"id": "protect.properties"})
        wait_for_one(self.c, "Opened with", "Label")
        self.assertTrue(self.c.find("User password", "Label"))
        wait_for_one(self.c, "Enter permissions password\u2026", "Button")
        theme_shots(self.c, SHOTS, "properties-security-restricted")
        self.c.click_widget("Enter permissions password\u2026", "Button")
        self.refuse_wrong_then_accept(shots="permissions-prompt")
        # The tab reads the new rights at once.
        wait_for_one(self.c, "Owner password (no restrictions apply)", "Label")
        self.assertTrue(self.c.find("Remove security", "Button"))

    def clipboard(self):
        r = subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                           timeout=30, env={**os.environ, "DISPLAY": DISPLAY.xvfb.display})
        return r.stdout.decode() if r.returncode == 0 else None

    def put_on_clipboard(self, text):
        # xclip stays behind to serve the selection: its output is not waited for.
        subprocess.run(["xclip", "-i", "-selection", "clipboard"], input=text.encode(),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       env={**os.environ, "DISPLAY": DISPLAY.xvfb.display}, check=True)
        wait_until(lambda: self.clipboard() == text, waiting_for="the marker on the clipboard")

    def copy_all(self, until):
        """Command+A and Command+C until `until()` holds: the page text arrives from the render
        workers a few frames after the page is shown."""
        def copied():
            self.c.call("ui.key", {"key": "A", "modifiers": ["command"]})
            self.c.call("ui.key", {"key": "C", "modifiers": ["command"]})
            return until()
        return wait_until(copied, waiting_for="the copy")

    def test_copying_and_printing_forbidden_until_the_owner_password(self):
        locked = self.encrypted("nocopy.pdf", "--extract=n", "--print=none")
        self.open(locked)
        self.put_on_clipboard("marker")
        self.copy_all(lambda: notice(self.c) == COPY_REFUSED)
        self.assertEqual(self.clipboard(), "marker", "nothing of the page was copied")

        entries = commands(self.c)
        for command in COPYING:
            self.assertFalse(entries[command]["enabled"], command)
            self.assertEqual(entries[command]["reason"], COPY_REFUSED, command)
        self.assertFalse(entries["print.dialog"]["enabled"])
        self.assertEqual(entries["print.dialog"]["reason"], PRINT_REFUSED)
        for command in ACCESSIBILITY:
            self.assertTrue(entries[command]["enabled"], command)
        # File > Print looks disabled and still asks; cancelled, nothing changes.
        self.c.click_widget("Menu", "Button")
        file_menu = wait_for_one(self.c, "File", "MenuItem")
        x0, y0, x1, y1 = file_menu["rect"]
        self.c.call("ui.move", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        self.c.click_widget("Print\u2026", "MenuItem")
        wait_until(lambda: self.prompt() is not None, waiting_for="the prompt from the menu")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.prompt() is None, waiting_for="the prompt cancelled")
        self.assertIsNone(state(self.c)["dialog"])
        self.assertFalse(commands(self.c)["print.dialog"]["enabled"])
        # The channel runs none of them: the export asks for the password instead.
        self.assertEqual(self.c.call("ui.command", {"id": "export.text"}),
                         {"asks": "permissions password", "command": "export.text"})
        self.assertIsNone(state(self.c)["dialog"])
        self.refuse_wrong_then_accept(shots="permissions-prompt-copy")

        entries = commands(self.c)
        for command in COPYING + ("print.dialog",):
            self.assertTrue(entries[command]["enabled"], command)
        self.copy_all(lambda: self.clipboard() != "marker")
        # The selection is the current page's text.
        self.assertEqual(self.clipboard().split(), WORDS[:1])

        out = self.path("out")
        os.mkdir(out)
        self.c.call("ui.command", {"id": "export.text"})
        wait_for_one(self.c, "Export to Text")
        answer_next_dialog(self.script, [out])
        self.c.click_widget("Export", "Button")
        wait_until(lambda: notice(self.c).startswith("Exported the text"), 120, "the text")
        with open(os.path.join(out, "nocopy.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read().split(), WORDS)
        self.c.call("ui.command", {"id": "print.dialog"})
        wait_until(lambda: state(self.c)["dialog"] == "Print", waiting_for="the print dialog")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: state(self.c)["dialog"] is None, waiting_for="the print dialog closed")
        frames_drawn(self.c)


if __name__ == "__main__":
    unittest.main()
