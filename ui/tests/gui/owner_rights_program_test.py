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
                            wait_until, worded_pages, write_objects)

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

    def test_digitally_sign_asks_for_the_permissions_password(self):
        locked = self.encrypted("sign.pdf", "--modify=none")
        self.open(locked)
        self.c.call("ui.command", {"id": "sign.digital"})
        wait_until(lambda: self.prompt() is not None, waiting_for="the permissions prompt")
        self.assertIsNone(state(self.c)["dialog"])
        self.refuse_wrong_then_accept()
        # With the password the signature's area is asked for.
        self.c.call("ui.command", {"id": "sign.digital"})
        wait_until(lambda: notice(self.c) == "Drag to draw the area where the signature should "
                                             "appear.", waiting_for="the signing tool")
        self.assertIsNone(self.prompt())

    def test_signing_a_field_the_permissions_refuse_asks_for_them(self):
        form = self.path("field.pdf")
        write_objects(form, [
            b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /SigFlags 3 >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
            b"<< /FT /Sig /T (Empty) /Type /Annot /Subtype /Widget /Rect [20 20 120 60] /F 4 "
            b"/P 3 0 R >>"])
        locked = self.path("field-locked.pdf")
        subprocess.run(["qpdf", "--encrypt", "", OWNER, "256", "--modify=none", "--", form,
                        locked], check=True)
        self.open(locked)
        self.c.call("ui.command", {"id": "sign.validate"})
        wait_for_one(self.c, "Unsigned signature field: Empty")
        self.c.call("ui.click", {"id": wait_for_one(self.c, "Expand")["id"]})
        self.c.click_widget("Sign this field\u2026", "Button")
        wait_until(lambda: self.prompt() is not None, waiting_for="the permissions prompt")
        self.assertTrue(notice(self.c).startswith("The document's security settings don't allow "
                                                  "filling in form fields or signing"))
        self.assertIsNone(state(self.c)["dialog"])
        self.refuse_wrong_then_accept()
        self.c.click_widget("Sign this field\u2026", "Button")
        wait_until(lambda: state(self.c)["dialog"] == "Sign", waiting_for="the sign dialog")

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


    # --- Pages of a file that forbids copying them ---------------------------------------------

    def no_copy(self, name):
        """The plain file with AES-128, copying forbidden and changes allowed."""
        out = self.path(name)
        subprocess.run(["qpdf", "--encrypt", "", OWNER, "128", "--use-aes=y", "--extract=n",
                        "--", self.plain, out], check=True)
        shown = subprocess.run(["qpdf", "--show-encryption", out], capture_output=True,
                               text=True).stdout
        self.assertIn("extract for any purpose: not allowed", shown)
        self.assertIn("modify other: allowed", shown)
        return out

    def text_of(self, path):
        return subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                              check=True).stdout.split()

    def documents(self):
        return state(self.c)["documents"]

    def active_pages(self):
        return next(d["pages"] for d in self.documents() if d["active"])

    def cancel_prompt(self):
        wait_until(lambda: self.prompt() is not None, waiting_for="the permissions prompt")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.prompt() is None, waiting_for="the prompt cancelled")

    def test_pages_of_a_no_copy_file_stay_in_it_until_the_owner_password(self):
        nocopy = self.no_copy("nocopy.pdf")
        self.open(nocopy)
        entries = commands(self.c)
        for command in ("page.extract", "page.split", "page.copy", "page.cut"):
            self.assertFalse(entries[command]["enabled"], command)
            self.assertEqual(entries[command]["reason"], COPY_REFUSED, command)
        # Changes stay allowed: only what carries pages out is refused.
        self.assertTrue(entries["page.rotate"]["enabled"])

        # Extract and Copy ask for the permissions password with the reason; nothing is made.
        for command in ("page.extract", "page.copy"):
            self.assertEqual(self.c.call("ui.command", {"id": command}),
                             {"asks": "permissions password", "command": command})
            self.assertEqual(notice(self.c), COPY_REFUSED, command)
            self.cancel_prompt()
            self.assertIsNone(state(self.c)["dialog"], command)
        self.assertEqual(len(self.documents()), 1, "no extract opened")
        # The organiser's own Copy (the system copy key there) says the same and copies nothing.
        self.c.call("ui.command", {"id": "page.organize"})
        wait_until(lambda: (state(self.c)["active"] or {}).get("organize"),
                   waiting_for="the organiser")
        self.c.call("ui.key", {"key": "C", "modifiers": ["command"]})
        wait_until(lambda: self.prompt() is not None, waiting_for="the prompt from the organiser")
        self.assertEqual(notice(self.c), COPY_REFUSED)
        self.cancel_prompt()

        # Nothing to paste into another document: it and its saved file keep none of the text.
        other = self.path("other.pdf")
        worded_pages(other, ["charlie"])
        self.open(other)
        self.c.call("ui.command", {"id": "page.paste"})
        wait_until(lambda: notice(self.c) == "Copy or cut pages first",
                   waiting_for="the empty clipboard")
        # Insert pages from the file: refused before anything goes in, its password asked.
        answer_next_dialog(self.script, [nocopy])
        self.c.call("ui.command", {"id": "page.insert"})
        wait_until(lambda: self.prompt() is not None, waiting_for="the prompt for the file")
        self.assertEqual(notice(self.c), COPY_REFUSED)
        wait_for_one(self.c, "Enter the permissions password", "Label")
        theme_shots(self.c, SHOTS, "permissions-prompt-insert")
        self.answer("not-the-owner")
        wait_until(lambda: (self.prompt() or {}).get("message") == "Incorrect password. Try again.",
                   waiting_for="the wrong password refused")
        self.c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.prompt() is None, waiting_for="the prompt cancelled")
        self.assertEqual(self.active_pages(), 1)
        self.c.call("ui.command", {"id": "page.rotate"})
        saved = saved_as(self, "other-saved.pdf")
        self.assertEqual(self.text_of(saved), ["charlie"])

        # With the file's permissions password its pages go in.
        answer_next_dialog(self.script, [nocopy])
        self.c.call("ui.command", {"id": "page.insert"})
        wait_until(lambda: self.prompt() is not None, waiting_for="the prompt for the file")
        self.answer(OWNER)
        wait_until(lambda: self.active_pages() == 3, waiting_for="the pages in")
        self.assertIsNone(self.prompt())
        saved = saved_as(self, "other-inserted.pdf")
        self.assertEqual(self.text_of(saved), ["charlie", "alpha", "bravo"])

    def test_the_owner_password_lets_extract_and_the_page_clipboard_work(self):
        nocopy = self.no_copy("nocopy.pdf")
        other = self.path("other.pdf")
        worded_pages(other, ["charlie"])
        self.open(other)
        self.open(nocopy)
        self.assertEqual(self.c.call("ui.command", {"id": "page.extract"}),
                         {"asks": "permissions password", "command": "page.extract"})
        self.refuse_wrong_then_accept()
        self.assertEqual(self.c.call("ui.command", {"id": "page.extract"}),
                         {"ran": "page.extract"})
        wait_until(lambda: state(self.c)["dialog"] == "Extract", waiting_for="the extract dialog")
        self.c.click_widget("Extract", "Button")
        wait_until(lambda: any(d["name"] == "nocopy (extract).pdf" for d in self.documents()),
                   waiting_for="the extracted pages")
        extracted = saved_as(self, "extracted.pdf")
        self.assertEqual(self.text_of(extracted), WORDS[:1])

        # The copy carries the password that lets the paste open the file's pages.
        self.c.call("ui.command", {"id": "file.close"})
        wait_until(lambda: len(self.documents()) == 2, waiting_for="the extract closed")
        self.open(nocopy)
        self.c.call("ui.command", {"id": "page.copy"})
        wait_until(lambda: notice(self.c) == "Copied 1 page", waiting_for="the copy")
        self.open(other)
        self.c.call("ui.command", {"id": "page.paste"})
        wait_until(lambda: self.active_pages() == 2, waiting_for="the paste")
        pasted = saved_as(self, "other-pasted.pdf")
        self.assertEqual(self.text_of(pasted), ["charlie", "alpha"])

    def test_combine_refuses_a_no_copy_file_until_its_permissions_password(self):
        nocopy = self.no_copy("nocopy.pdf")
        other = self.path("other.pdf")
        worded_pages(other, ["charlie"])
        self.c.call("ui.set", {"key": "combine-view", "value": "list"})
        self.c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: state(self.c)["combine"]["showing"], waiting_for="the Combine tab")
        answer_next_dialog(self.script, [other, nocopy])
        self.c.click_widget("Add files…")
        wait_until(lambda: state(self.c)["combine"]["files"] == ["other.pdf", "nocopy.pdf"],
                   waiting_for="the staged files")
        wait_for_one(self.c, "Its security settings don't allow copying pages", "Label")
        wait_for_one(self.c, "1 file needs attention")
        self.assertFalse(self.c.widget("Combine", "Button")["enabled"])
        # Its unlock prompt asks for the permissions password; the right one makes it usable.
        link = wait_until(lambda: [w for w in self.c.find("Unlock…", "Button")
                                   if w.get("hover", "").startswith("Enter the")],
                          waiting_for="the Unlock link")[0]
        self.assertEqual(link["hover"], "Enter the permissions password to allow combining")
        self.c.call("ui.click", {"id": link["id"]})
        wait_for_one(self.c, "Unlock nocopy.pdf", "Label")
        field = wait_for_one(self.c, "Password")
        self.c.call("ui.focus", {"id": field["id"]})
        self.c.call("ui.type", {"text": OWNER})
        self.c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not self.c.find("1 file needs attention"), waiting_for="the unlock")
        self.c.click_widget("Combine", "Button")
        wait_until(lambda: any(d["name"] == "Combined.pdf" for d in self.documents()),
                   waiting_for="the combined file")
        combined = saved_as(self, "combined.pdf")
        self.assertEqual(self.text_of(combined), ["charlie"] + WORDS)


if __name__ == "__main__":
    unittest.main()
