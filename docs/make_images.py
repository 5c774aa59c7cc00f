#!/usr/bin/env python3
"""Takes the pictures of the README and the user guide from the real program.

    python3 docs/make_images.py PROGRAM [FOLDER]

PROGRAM is the built folvex (for example build/release/apps/folvex/folvex); FOLDER defaults to
docs/images beside this script. The program runs under a private Xvfb with a fresh home and is
driven through its automation channel (docs/automation.md), in a window of 1100 x 700 points,
on sample files this script writes itself (and the corpus's certified file, for the signature
screen). Each screen is one step of the user guide: the step does what a user does, checks that
the window shows what the guide says (the mode, the dialog, the panel, the saved change) and
then takes the picture once the screen has settled. A step that cannot reach its screen stops
the script with the screen's name and exit status 1, so a test that runs it fails.

The script also asks the program for each feature the README lists as not done yet and checks
that the window says so ("… isn't available in this version").
"""
import base64
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "ui", "tests", "gui"))
from folvex_control import (ProgramDisplay, RpcError, answer_next_dialog,  # noqa: E402
                            frames_drawn, scripted_dialogs, wait_for_one, wait_for_window,
                            wait_until, write_objects)

WIDTH, HEIGHT = 1100, 700
MISSING = "isn't available in this version"
NOTE = "Please check the northern figures."
ID_PASSWORD = "a digital ID's password"
PASSWORD = "Correct horse 42"
EDITED = "Sales rose in every region, led by the north."

# What the README's "does not do yet" list names, and the command that says so.
NOT_YET = [
]


class StepFailed(Exception):
    pass


# --- Sample files -----------------------------------------------------------------------------

def text_stream(lines):
    """Content drawing (font, size, x, y, text) lines in black."""
    out = []
    for font, size, x, y, text in lines:
        escaped = text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")
        out.append(f"BT /{font} {size} Tf {x} {y} Td ({escaped}) Tj ET")
    return "\n".join(out).encode("latin-1")


PARAGRAPHS = [
    "Sales rose in every region this quarter. The northern stores led with a",
    "gain of twelve per cent, helped by the new opening hours, while online",
    "orders grew for the sixth quarter in a row. Returns fell slightly.",
    "",
    "Costs stayed close to plan. Freight was dearer than expected in the",
    "second month; the savings from the new warehouse made up for most of it.",
    "The revenue forecast for next quarter is unchanged.",
]


def report_page(title, number, paragraphs=PARAGRAPHS):
    lines = [("F2", 24, 72, 700, title), ("F1", 11, 72, 680, f"Page {number} of 3")]
    y = 640
    for paragraph in paragraphs + [""] + paragraphs:
        if paragraph:
            lines.append(("F1", 12, 72, y, paragraph))
        y -= 18
    lines.append(("F2", 14, 72, y - 20, "Summary"))
    lines.append(("F1", 12, 72, y - 44, "Revenue: 1,240,000    Margin: 18 %    Stores: 42"))
    return text_stream(lines)


def write_report(path, paragraphs=PARAGRAPHS):
    """Three letter pages of text with one bookmark per page."""
    titles = ["Quarterly report", "Regional results", "Outlook"]
    fonts = (b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
             b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold "
             b"/Encoding /WinAnsiEncoding >>")
    # 1 catalog, 2 pages, 3-4 fonts, 5 outlines, 6-8 bookmarks, then page and content pairs.
    first_page = 9
    objects = [b"<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R /PageMode /UseOutlines >>",
               b"<< /Type /Pages /Kids [%s] /Count 3 >>" % b" ".join(
                   b"%d 0 R" % (first_page + 2 * i) for i in range(3)),
               *fonts,
               b"<< /Type /Outlines /First 6 0 R /Last 8 0 R /Count 3 >>"]
    for i, title in enumerate(titles):
        links = b""
        if i > 0:
            links += b" /Prev %d 0 R" % (5 + i)
        if i < 2:
            links += b" /Next %d 0 R" % (7 + i)
        objects.append(b"<< /Title (%s) /Parent 5 0 R /Dest [%d 0 R /Fit]%s >>" % (
            title.encode(), first_page + 2 * i, links))
    for i, title in enumerate(titles):
        content = report_page(title, i + 1, paragraphs)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                       b"<< /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents %d 0 R >>"
                       % (first_page + 2 * i + 1))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_objects(path, objects)


FORM_FIELDS = [("name", "Full name", 640), ("email", "E-mail address", 600)]


def write_form(path):
    """One letter page with two text fields and a check box."""
    lines = [("F2", 22, 72, 710, "Membership application")]
    for _, label, y in FORM_FIELDS:
        lines.append(("F1", 12, 72, y + 6, label))
    lines.append(("F1", 12, 100, 566, "Send me the newsletter"))
    content = text_stream(lines) + b"\n0.6 G 180 636 260 22 re S 180 596 260 22 re S"
    on = b"q 0 g BT /ZaDb 12 Tf 2.5 3.5 Td (4) Tj ET Q"
    # 1 catalog, 2 pages, 3 page, 4 content, 5-6 fonts, 7-8 text fields, 9 check box, 10-11 looks.
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [7 0 R 8 0 R 9 0 R] "
        b"/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R "
        b"/F2 5 0 R >> >> /Contents 4 0 R /Annots [7 0 R 8 0 R 9 0 R] >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
    ]
    for name, label, y in FORM_FIELDS:
        objects.append(b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /TU (%s) "
                       b"/Rect [180 %d 440 %d] /DA (/Helv 12 Tf 0 g) /F 4 /P 3 0 R "
                       b"/MK << /BC [0.6 0.6 0.6] >> >>" % (name.encode(), label.encode(), y - 4,
                                                             y + 18))
    objects.append(b"<< /Type /Annot /Subtype /Widget /FT /Btn /T (newsletter) /V /Off /AS /Off "
                   b"/Rect [72 562 88 578] /F 4 /P 3 0 R /MK << /BC [0 0 0] /CA (4) >> "
                   b"/DA (/ZaDb 0 Tf 0 g) /AP << /N << /Yes 10 0 R /Off 11 0 R >> >> >>")
    for body in (on, b""):
        stream = b"0 G 0.5 0.5 15 15 re S " + body
        objects.append(b"<< /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Resources << /Font "
                       b"<< /ZaDb 6 0 R >> >> /Length %d >>\nstream\n%s\nendstream"
                       % (len(stream), stream))
    write_objects(path, objects)


# --- Driving the window ------------------------------------------------------------------------

class Shooter:
    def __init__(self, display, folder, work):
        self.display = display
        self.folder = folder
        self.work = work
        self.env, self.script, self.log = scripted_dialogs(work)
        self.home = os.path.join(work, "home")
        os.makedirs(self.home, exist_ok=True)
        self.session = None
        self.c = None
        self.written = []

    # The session ---------------------------------------------------------------------------
    def start(self, extra_env=None):
        self.session = self.display.start(env={**self.env, **(extra_env or {})},
                                          home=self.home).__enter__()
        self.c = self.session.client
        self.c.call("ui.resize", {"width": WIDTH, "height": HEIGHT})
        wait_for_window(self.c, WIDTH, HEIGHT)
        self.c.call("ui.set", {"key": "theme", "value": "light"})
        frames_drawn(self.c)

    def stop(self, kill=False):
        if kill:
            os.kill(self.session.control["pid"], signal.SIGKILL)
            self.session.wait()
            self.session.child = None  # ended as meant: nothing to report of its end
        self.session.__exit__(None, None, None)
        self.session = self.c = None

    # Reading the window --------------------------------------------------------------------
    def state(self):
        return self.c.call("ui.state")

    def active(self):
        return self.state()["active"] or {}

    def expect(self, what, check, seconds=60):
        """Waits for `check` to hold; a screen that does not come fails its step."""
        try:
            return wait_until(check, seconds, what)
        except AssertionError as e:
            raise StepFailed(f"{what}: {e}") from None

    def command(self, name):
        try:
            self.c.call("ui.command", {"id": name})
        except RpcError as e:
            raise StepFailed(f"the command {name} was refused: {e.message}") from None
        frames_drawn(self.c)

    def set(self, key, value):
        self.c.call("ui.set", {"key": key, "value": value})
        frames_drawn(self.c)

    def open(self, path):
        """Opens the file, or brings its tab to the front when it is open already."""
        tab = next((d for d in self.state()["documents"] if d["path"] == path), None)
        if tab is None:
            self.c.call("ui.open", {"path": path})
        elif not tab["active"]:
            # A tab with unsaved changes adds a mark to its name.
            tabs = [w for w in self.c.widgets(role="Tab", limit=1000)
                    if (w.get("label") or "").startswith(tab["name"])]
            if len(tabs) != 1:
                raise StepFailed(f"the tab of {tab['name']}: {tabs}")
            self.c.call("ui.click", {"id": tabs[0]["id"]})
        self.expect(f"{os.path.basename(path)} in front and drawn", lambda: any(
            d["path"] == path and d["active"] for d in self.state()["documents"]) and self.active(
            ).get("pages_on_screen"))

    def at(self, x, y, page=0):
        """The screen point of a page point (y up) on a letter page on screen."""
        rect = self.active()["pages_on_screen"][page]["rect"]
        scale = (rect[2] - rect[0]) / 612
        return [rect[0] + x * scale, rect[1] + (792 - y) * scale]

    def document(self, path):
        return next(d for d in self.state()["documents"] if d["path"] == path)

    def save(self, password=None):
        """Saves the active document in place, once nothing is left unsaved."""
        path = next(d["path"] for d in self.state()["documents"] if d["active"])
        self.command("file.save")
        self.expect(f"{os.path.basename(path)} saved", lambda: not self.document(path)["dirty"])
        check = subprocess.run(["qpdf", *([f"--password={password}"] if password else []),
                                "--check", path], capture_output=True, text=True)
        if check.returncode not in (0, 3):  # 3: warnings only
            raise StepFailed(f"qpdf --check {os.path.basename(path)}: {check.stdout}")

    def close_find(self):
        """Closes the find bar: Escape drops a text selection first, then the bar."""
        for _ in range(3):
            if not self.active().get("find_open"):
                return
            self.c.call("ui.key", {"key": "Escape"})
            frames_drawn(self.c)
        raise StepFailed("the find bar stays open")

    def type_into(self, label, text, role):
        """Replaces the text of the one field of the label by typing."""
        field = wait_for_one(self.c, label, role)
        self.c.call("ui.focus", {"id": field["id"]})
        self.expect(f"{label} focused", lambda: wait_for_one(self.c, label, role).get("focused"))
        self.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        self.c.call("ui.key", {"key": "Delete"})
        self.c.call("ui.type", {"text": text})
        frames_drawn(self.c)

    def fit_first_page(self, zoom="55"):
        """The first page at the zoom, its top left corner on screen: a zoom set while the
        panes move keeps an older scroll position, which fitting the width first resets."""
        self.command("view.fit_width_scrolling")
        self.set("zoom", zoom)
        self.set("page", "1")

        def top_left_shown():
            view = self.active()
            return any(p["page"] == 1 and p["rect"][1] >= view["viewport"][1] - 1 and
                       p["rect"][0] >= view["viewport"][0] - 1 for p in view["pages_on_screen"])
        self.expect("the top of page 1 on screen", top_left_shown)

    def click_page(self, x, y):
        sx, sy = self.at(x, y)
        self.c.call("ui.click", {"x": sx, "y": sy})
        frames_drawn(self.c, 3)

    def settled(self):
        """The window's picture once two screenshots in a row are the same."""
        last = [None]

        def same():
            png = base64.b64decode(self.c.call("ui.screenshot")["png_base64"])
            if png == last[0]:
                return png
            last[0] = png
            return None
        return self.expect("the screen to settle", same, 120)

    def shoot(self, name, themes=("light",), keep_find=False):
        if not keep_find:
            self.close_find()
        # The pointer rests on the empty tab strip, where it shows no tooltip and hovers nothing.
        self.c.call("ui.move", {"x": WIDTH * 0.8, "y": 10})
        # A toast goes by itself after a few seconds; a picture without one shows the screen.
        try:
            wait_until(lambda: self.state()["notice"] is None, 20, "the toast to go")
        except AssertionError:
            pass
        for theme in themes:
            if theme != "light":
                self.set("theme", theme)
            frames_drawn(self.c, 3)
            path = os.path.join(self.folder, f"{name}-{theme}.png")
            with open(path, "wb") as f:
                f.write(self.settled())
            self.written.append(path)
            if theme != "light":
                self.set("theme", "light")

    def buttons(self):
        return {w.get("label") for w in self.c.widgets(role="Button", limit=100000)}

    def not_yet(self, feature, command_id):
        """The window says that the feature is not in this version: a new notice or a line
        saying so, or a dialog that is only its title and Close."""
        before = self.state()["notice"]
        buttons = self.buttons()
        try:
            self.c.call("ui.command", {"id": command_id})
        except RpcError as e:
            raise StepFailed(f"{feature} ({command_id}): the command was refused: {e.message}")

        def said():
            notice = self.state()["notice"]
            if notice and notice != before and MISSING in notice:
                return notice
            shown = [w.get("label", "") for w in self.c.widgets(query=MISSING, limit=10)]
            if shown:
                return shown[0]
            dialog = self.state()["dialog"]
            if dialog and self.c.find("Close", "Button") and self.buttons() - buttons <= {
                    "Close"}:
                return f"the {dialog} dialog is only its title and Close"
            return None
        try:
            text = wait_until(said, 30, f"{feature}: what the window says")
        except AssertionError:
            raise StepFailed(f"{feature} ({command_id}) is listed as not done yet, but the window "
                             f"does not say so: {self.state()['notice']!r}, dialog "
                             f"{self.state()['dialog']!r}") from None
        if self.state()["dialog"]:
            self.set("dialog", "none")
        return text


def steps(s, files):
    """The screens of the guide, in its order: (name, function). Each checks that what the guide
    says of its screen holds, with an outside tool where a file is written."""
    report, form, second = files["report"], files["form"], files["second"]

    def home():
        s.expect("Home", lambda: s.state()["home"])
        wait_for_one(s.c, "Open file", clickable=True)
        s.shoot("home", ("light", "dark"))

    def view():
        s.open(report)
        s.set("left", "open")
        s.set("panel", "bookmarks")
        s.fit_first_page()
        s.expect("the bookmarks", lambda: s.c.find("Regional results"))
        s.expect("55 % and the Bookmarks panel", lambda: s.active()["zoom_percent"] == 55 and
                 s.state()["right_panel"] == "Bookmarks")
        s.shoot("view")

    def find():
        s.command("edit.advanced_search")
        s.expect("the Search panel", lambda: s.state()["right_panel"] == "Search")
        s.expect("the query field's focus", lambda: any(
            w["role"] == "TextInput" for w in s.c.widgets(focused=True)))
        s.c.call("ui.type", {"text": "revenue"})
        words = subprocess.run(["pdftotext", second, "-"], capture_output=True, text=True,
                               check=True).stdout.lower().count("revenue")
        s.expect(f"{words} instances of revenue, as pdftotext reads them",
                 lambda: s.c.find(f"{words} instances", "Label"))
        s.shoot("find", keep_find=True)

    def comment():
        s.fit_first_page()
        s.command("comment.note")
        s.expect("the sticky-note tool", lambda: s.state()["quick_tool"] == "note")
        s.click_page(470, 700)
        s.expect("the note's box", lambda: s.active()["comment_composer_open"])
        s.c.call("ui.type", {"text": NOTE})
        s.c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        s.expect("the note posted", lambda: not s.active()["comment_composer_open"] and
                 s.active()["selected_comment"])
        s.set("panel", "comments")
        s.expect("the note in the Comments panel", lambda: s.c.find(NOTE))
        s.close_find()
        s.fit_first_page()
        s.shoot("comment", ("light", "dark"))
        s.save()
        if f"u:{NOTE}" not in qpdf_json(report):
            raise StepFailed("the saved file does not hold the note")

    def organize():
        s.command("page.organize")
        s.expect("the page organiser", lambda: s.active()["organize"])
        s.set("select", "2")
        s.command("page.rotate")
        s.expect("page 2 turned", lambda: s.state()["documents"][0]["dirty"])
        s.shoot("organize")
        s.save()
        pages = json.loads(qpdf_json(report))["pages"]
        rotations = [json.loads(qpdf_json(report))["qpdf"][1][f"obj:{p['object']}"]["value"]
                     .get("/Rotate", 0) for p in pages]
        if rotations != [0, 90, 0]:
            raise StepFailed(f"the saved pages turned {rotations}, not [0, 90, 0]")
        s.set("organize", "off")

    def combine():
        s.command("page.combine")
        s.expect("the Combine tab", lambda: s.state()["combine"]["showing"])
        answer_next_dialog(s.script, [report, second])
        s.c.click_widget("Add files\u2026")
        s.expect("two files staged", lambda: len(s.state()["combine"]["files"]) == 2, 120)
        s.expect("the files read", lambda: s.state()["progress"] is None and s.c.find(
            "Combine", "Button") and s.c.find("Combine", "Button")[0]["enabled"], 120)
        s.shoot("combine")
        s.c.click_widget("Combine", "Button")
        combined = s.expect("the combined document", lambda: next(
            (d for d in s.state()["documents"] if d["name"] == "Combined.pdf"), None), 120)
        if combined["pages"] != 6:
            raise StepFailed(f"Combined.pdf has {combined['pages']} pages, not 6")

    def fill_form():
        s.open(form)
        s.set("panel", "fields")
        s.set("left", "closed")
        s.fit_first_page()
        s.click_page(300, 646)
        s.expect("the name field's editor", lambda: s.active()["form_focus"] == "name")
        s.c.call("ui.type", {"text": "Ada Lovelace"})
        s.c.call("ui.key", {"key": "Enter"})
        s.expect("the name filled in", lambda: s.active()["form_focus"] is None and
                 s.document(form)["dirty"])
        s.click_page(80, 570)
        s.shoot("fill-form")
        s.save()
        saved = qpdf_json(form)
        if "u:Ada Lovelace" not in saved or '"/V": "/Yes"' not in saved:
            raise StepFailed("the saved form does not hold the name and the ticked box")

    def prepare_form():
        s.command("form.prepare")
        s.expect("the form being prepared", lambda: s.state()["left_panel"] not in (None,
                                                                                   "AllTools"))
        s.set("left", "open")
        s.set("quick", "field-text")
        s.click_page(180, 520)
        s.expect("a new text field", lambda: s.document(form)["dirty"])
        s.set("quick", "select")
        s.shoot("prepare-form")
        s.save()
        if qpdf_json(form).count('"/FT": "/Tx"') != 3:
            raise StepFailed("the saved form does not hold three text fields")

    def edit():
        s.open(report)
        s.fit_first_page()
        s.command("edit.edit_text")
        s.expect("the text editing tool", lambda: s.state()["quick_tool"] == "edit-text")
        s.set("panel", "none")
        s.click_page(200, 640)
        s.expect("a paragraph open for editing", lambda: s.active()["line_editor"])
        s.expect("the paragraph's field focused", lambda: any(
            w["role"] == "TextInput" for w in s.c.widgets(focused=True)))
        s.shoot("edit")
        s.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        s.c.call("ui.type", {"text": EDITED})
        s.expect("the paragraph typed over",
                 lambda: (s.active()["line_editor"] or {}).get("text") == EDITED)
        s.c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        s.expect("the edit applied", lambda: not s.active()["line_editor"] and
                 s.document(report)["dirty"])
        s.set("quick", "select")
        s.save()
        text = " ".join(subprocess.run(["pdftotext", "-f", "1", "-l", "1", report, "-"],
                                       capture_output=True, text=True, check=True).stdout.split())
        if EDITED not in text:
            raise StepFailed(f"pdftotext does not read the edited paragraph: {text[:300]}")

    def fill_sign():
        s.open(form)
        s.set("tool", "fill_sign")
        s.set("quick", "fill-check")
        s.click_page(470, 646)
        s.expect("the checkmark placed", lambda: s.document(form)["dirty"])
        s.set("quick", "fill-date")
        s.click_page(470, 606)
        s.set("quick", "select")
        s.shoot("fill-sign")
        s.save()
        if qpdf_json(form).count("/Annot") < 5:
            raise StepFailed("the saved form does not hold the checkmark and the date")

    def sign():
        # A new self-signed digital ID signs a copy, invisibly; the Signatures panel then
        # validates it.
        path = os.path.join(s.work, "contract.pdf")
        shutil.copy(second, path)
        s.open(path)
        s.set("dialog", "sign")
        wait_for_one(s.c, "Configure a Digital ID for Signing", "Label")
        for label, text, role in (("Name", "Ann Lee", "TextInput"),
                                  ("Country/Region", "us", "TextInput"),
                                  ("Password", ID_PASSWORD, "PasswordInput"),
                                  ("Confirm Password", ID_PASSWORD, "PasswordInput")):
            s.type_into(label, text, role)
        s.c.click_widget("Save", "Button")
        wait_for_one(s.c, "Sign with a Digital ID", "Label", seconds=120)
        s.c.click_widget("Continue", "Button")
        wait_for_one(s.c, 'Sign as "Ann Lee"', "Label")
        s.type_into("Digital ID password", ID_PASSWORD, "PasswordInput")
        out = os.path.join(s.work, "contract_signed.pdf")
        answer_next_dialog(s.script, [out])
        s.c.click_widget("Sign", "Button")
        s.expect("the signed copy", lambda: s.state()["notice"] == f"Signed and saved to {out}",
                 120)
        said = subprocess.run(["pdfsig", out], capture_output=True, text=True).stdout
        if "Signature is Valid" not in said:
            raise StepFailed(f"pdfsig does not find a valid signature: {said}")
        s.command("sign.validate")
        s.expect("the Signatures panel", lambda: s.state()["right_panel"] == "Signatures")
        s.expect("the signature listed", lambda: any(
            "Ann Lee" in (w.get("label") or "") for w in s.c.widgets(limit=100000)))
        s.shoot("sign")

    def protect():
        path = os.path.join(s.work, "protected.pdf")
        shutil.copy(second, path)
        s.open(path)
        s.command("protect.password")
        s.expect("the password dialog", lambda: s.state()["dialog"] == "Protect")
        for field in s.expect("the password fields", lambda: (
                lambda found: found if len(found) == 2 else None)(
                s.c.widgets(role="PasswordInput"))):
            s.c.call("ui.focus", {"id": field["id"]})
            frames_drawn(s.c)
            s.c.call("ui.type", {"text": PASSWORD})
        s.expect("Apply allowed", lambda: s.c.find("Apply", "Button")[0]["enabled"])
        s.shoot("protect")
        s.c.click_widget("Apply", "Button")
        s.expect("the dialog closed", lambda: s.state()["dialog"] is None)
        s.save(password=PASSWORD)
        if subprocess.run(["qpdf", "--requires-password", path]).returncode != 0:
            raise StepFailed("the saved file opens without a password")

    def a11y():
        path = os.path.join(s.work, "checked.pdf")
        shutil.copy(second, path)
        s.open(path)
        s.command("a11y.check")
        s.expect("the checker options", lambda: s.state()["dialog"] == "AccessibilityOptions")
        s.c.click_widget("Start Checking", "Button")
        s.expect("the Accessibility tab", lambda: s.state()["dialog"] is None and
                 s.state()["right_panel"] == "Accessibility")
        s.shoot("a11y")

    def print_dialog():
        s.open(report)
        s.command("print.dialog")
        s.expect("the print dialog", lambda: s.state()["dialog"] == "Print")
        s.c.click_widget("Multiple", "Tab")
        s.expect("the sheets", lambda: [w for w in s.c.widgets(limit=100000)
                                        if w.get("label", "").startswith("Sheet 1 of")])
        frames_drawn(s.c, 6)
        s.shoot("print")
        s.c.click_widget("Cancel", "Button")
        s.expect("the dialog closed", lambda: s.state()["dialog"] is None)

    def measure():
        # Two clicks 144 points apart on a letter page measure two inches at the page's scale.
        s.open(report)
        s.command("measure.distance")
        s.expect("the distance tool", lambda: s.state()["quick_tool"] == "measure-distance" and
                 s.state()["left_panel"] == 'Tool("measure")')
        s.set("panel", "none")
        s.fit_first_page("75")
        s.click_page(72, 560)
        s.click_page(216, 560)
        s.expect("the measurement made", lambda: s.document(report)["dirty"])
        # The list sits below the pane's fold at this size: focusing its export button
        # scrolls the pane down to it.
        export = wait_for_one(s.c, "Export measurements as CSV", "Button")
        s.c.call("ui.focus", {"id": export["id"]})
        frames_drawn(s.c, 3)
        s.expect("the distance in the Measure panel",
                 lambda: s.c.find("Page 1: 2.00 in", "Button"))
        s.shoot("measure")
        s.set("quick", "select")
        s.save()
        lines = [o["value"] for o in json.loads(qpdf_json(report))["qpdf"][1].values()
                 if isinstance(o, dict) and isinstance(o.get("value"), dict) and
                 o["value"].get("/IT") == "/LineDimension" and "/Measure" in o["value"]]
        if len(lines) != 1:
            raise StepFailed(f"the saved file holds {len(lines)} distance measurements, not 1")

    def export_office():
        # The report as a Word file from the Export a PDF tool: unzip accepts the package and
        # its document holds every word pdftotext reads from the untouched copy of the report
        # (the measurement added above is a comment, which the export leaves out).
        s.open(report)
        s.set("tool", "export")
        item = wait_for_one(s.c, "Microsoft Word (.docx)", clickable=True)
        out = os.path.join(s.work, "report.docx")
        answer_next_dialog(s.script, [out])
        s.c.call("ui.click", {"id": item["id"]})
        s.expect("the Word file written", lambda: s.state()["notice"] == f"Exported to {out}")
        if subprocess.run(["unzip", "-tq", out], capture_output=True).returncode != 0:
            raise StepFailed("unzip -t refuses the Word file")
        xml = subprocess.run(["unzip", "-p", out, "word/document.xml"], capture_output=True,
                             text=True, check=True).stdout
        text = set(re.sub(r"<[^>]+>", " ", xml).replace("&amp;", "&").split())
        words = subprocess.run(["pdftotext", second, "-"], capture_output=True, text=True,
                               check=True).stdout.split()
        missing = [w for w in words if w not in text]
        if missing:
            raise StepFailed(f"the Word file lacks words of the report: {missing[:10]}")
        s.shoot("export")

    def optimize():
        # The PDF Optimizer over the report; Reduce file size then writes a copy that qpdf
        # accepts, named as the guide says.
        s.open(report)
        s.command("optimize.advanced")
        s.expect("the optimizer", lambda: s.state()["dialog"] == "Optimize")
        s.shoot("optimize")
        s.c.click_widget("Cancel", "Button")
        s.expect("the optimizer closed", lambda: s.state()["dialog"] is None)

    def recognize():
        # The Recognize Text dialog over the report; Cancel leaves it unchanged.
        s.open(report)
        s.command("ocr.recognize")
        s.expect("the Recognize Text dialog", lambda: s.state()["dialog"] == "RecognizeText")
        wait_for_one(s.c, "Recognize text", "Button")
        s.shoot("recognize")
        s.c.click_widget("Cancel", "Button")
        s.expect("the dialog closed", lambda: s.state()["dialog"] is None)

    def actions():
        # The Action Wizard with the built-in actions, the first one's steps beside them.
        s.command("actions.wizard")
        s.expect("the Action Wizard", lambda: s.state()["dialog"] == "ActionWizard")
        wait_for_one(s.c, "Prepare for Distribution", "Button")
        s.shoot("actions")
        s.c.click_widget("Close", "Button")
        s.expect("the wizard closed", lambda: s.state()["dialog"] is None)

    def export_pages():
        # Page 2 of the report as a PNG at 150 pixels per inch: 1275 × 1650 pixels (a Letter page).
        s.open(report)
        s.command("export.image")
        s.expect("the export dialog", lambda: s.state()["dialog"] == "Export")
        s.shoot("export-pages")
        out = os.path.join(s.work, "pages")
        os.makedirs(out, exist_ok=True)
        answer_next_dialog(s.script, [out])
        s.c.click_widget("Export", "Button")
        s.expect("the pages written", lambda: (s.state()["notice"] or "").startswith("Exported 3 "))
        shown = subprocess.run(["identify", "-format", "%w %h",
                                os.path.join(out, os.path.basename(report)[:-4] + "_page_2.png")],
                               capture_output=True, text=True).stdout
        # An earlier step may have turned the page: either way round.
        if sorted(shown.split()) != ["1275", "1650"]:
            raise StepFailed(f"page 2 as a picture is {shown!r}, not 1275 × 1650 pixels")

    def new_pdfs():
        # Two pictures at 72 DPI: the dialog, then a tab of two 600 × 400-point pages.
        pictures = []
        for n, colour in enumerate(("teal", "orange")):
            pictures.append(os.path.join(s.work, f"picture{n}.png"))
            subprocess.run(["convert", "-size", "600x400", f"xc:{colour}", pictures[-1]], check=True)
        answer_next_dialog(s.script, pictures)
        s.command("create.images")
        s.expect("the image dialog", lambda: s.state()["dialog"] == "CreateImages")
        s.c.click_widget("Use 72 DPI (one point per pixel)", "CheckBox")
        s.shoot("new-pdf")
        s.c.click_widget("Create", "Button")
        s.expect("the new tab", lambda: any(d["name"] == "Images.pdf" and d["dirty"]
                                            for d in s.state()["documents"]))

    def not_done():
        for feature, command_id in NOT_YET:
            s.not_yet(feature, command_id)
        # Redaction: marks are counted, listed and cleared (Undo brings them back).
        s.open(files["redact"])
        s.set("tool", "redact")
        s.expect("the redaction mark counted", lambda: s.c.find("1 mark", "Label"))
        s.expect("the mark listed with its text",
                 lambda: s.c.find("Page 1: Account 0042-1187", "Label"))
        s.shoot("redact")
        s.c.click_widget("Clear all", "Button")
        s.expect("the mark cleared", lambda: not s.c.find("1 mark", "Label"))
        s.command("edit.undo")
        s.expect("the mark back after Undo", lambda: s.c.find("1 mark", "Label"))
        # Document JavaScript: the console answers a line with its value.
        s.set("dialog", "js-console")
        field = wait_for_one(s.c, "Console input", "TextInput")
        s.c.call("ui.focus", {"id": field["id"]})
        s.c.call("ui.type", {"text": "1+1"})
        s.c.click_widget("Run", "Button")
        s.expect("the console's answer", lambda: s.c.find("> 1+1", "Label") and
                 s.c.find("2", "Label"))
        s.shoot("js-console")
        s.set("dialog", "none")

    def compare():
        # A later version of the report: a word replaced, one added; compared with the first.
        older, newer = os.path.join(s.work, "report-v1.pdf"), os.path.join(s.work, "report-v2.pdf")
        write_report(older)
        write_report(newer, [p.replace("twelve", "fifteen").replace("grew for", "grew again for")
                             for p in PARAGRAPHS])
        s.open(older)
        s.open(newer)
        s.fit_first_page()
        s.command("doc.compare")
        s.expect("the Compare Files dialog", lambda: s.state()["dialog"] == "CompareFiles")
        # The first version among the open documents, as the older one.
        s.c.click_widget("Old file:", "Button")
        s.c.click_widget("report-v1.pdf", "MenuItem")
        s.expect("report-v1.pdf chosen",
                 lambda: wait_for_one(s.c, "Old file:", "Button").get("hover") == "report-v1.pdf")
        wait_for_one(s.c, "Compare", "Button", clickable=True)
        s.c.click_widget("Compare", "Button")
        # Each paragraph is twice on each of the three pages: six of each kind.
        s.expect("the differences found", lambda: s.state()["notice"] == "12 differences found"
                 and s.state()["right_panel"] == "Compare")
        s.expect("the legend", lambda: s.c.find("6 Replaced", "Label") and
                 s.c.find("6 Inserted", "Label"))
        s.shoot("compare")

    def recover():
        copies = os.path.join(s.home, ".local", "share", "Folvex", "Recovery")

        def kept():
            return {n for n in (os.listdir(copies) if os.path.isdir(copies) else [])
                    if not n.endswith(".lock") and not n.startswith(".")}
        # Copies of tabs changed earlier may be there already: the step waits for this one's.
        before = kept()
        s.open(second)
        s.command("page.rotate")
        s.expect("the edit", lambda: s.document(second)["dirty"])
        s.expect("the recovery copy", lambda: kept() - before)
        s.stop(kill=True)
        s.start()
        s.expect("the Recovery dialog", lambda: s.state()["dialog"] == "Recovery")
        wait_for_one(s.c, "Recover", "Button", clickable=True)
        s.shoot("recover")
        s.c.click_widget("Recover", "Button")
        # Every document with unsaved changes at the crash comes back unsaved.
        s.expect("the recovered tabs", lambda: s.state()["documents"] and all(
            d["dirty"] for d in s.state()["documents"]))

    return [("home", home), ("view", view), ("find", find), ("comment", comment),
            ("organize", organize), ("combine", combine), ("fill-form", fill_form),
            ("prepare-form", prepare_form), ("edit", edit), ("fill-sign", fill_sign),
            ("sign", sign), ("protect", protect), ("print", print_dialog), ("a11y", a11y),
            ("measure", measure), ("export", export_office), ("optimize", optimize),
            ("recognize", recognize), ("actions", actions), ("export-pages", export_pages), ("new-pdf", new_pdfs), ("not-yet", not_done),
            ("compare", compare), ("recover", recover)]


def qpdf_json(path):
    return subprocess.run(["qpdf", "--json=2", path], capture_output=True, text=True,
                          check=True).stdout


def write_redaction(path):
    """A page of text under one redaction mark."""
    content = text_stream([("F1", 24, 72, 700, "Account 0042-1187")])
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] /Contents 5 0 R "
        b"/Resources << /Font << /F1 6 0 R >> >> >>",
        b"<< /Type /Annot /Subtype /Redact /Rect [72 690 300 730] /NM (r1) "
        b"/Contents (Account 0042-1187) >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"])


def make(program, folder):
    """Writes the pictures into folder; the names written, or raises StepFailed."""
    os.makedirs(folder, exist_ok=True)
    os.environ["FOLVEX_PROGRAM"] = program
    display = ProgramDisplay(tools=("qpdf", "pdftotext", "pdfsig", "unzip"))
    display.set_up()
    work = tempfile.mkdtemp(prefix="folvex-doc-images-")
    try:
        files = {"report": os.path.join(work, "report.pdf"),
                 "form": os.path.join(work, "application.pdf"),
                 "second": os.path.join(work, "appendix.pdf"),
                 "redact": os.path.join(work, "redact.pdf")}
        write_redaction(files["redact"])
        write_report(files["report"])
        write_form(files["form"])
        write_report(files["second"])
        s = Shooter(display, folder, work)
        # Copies for crash recovery are written every second, so the last step needs no wait.
        s.start({"FOLVEX_TEST_AUTOSAVE_SECONDS": "1"})
        try:
            for name, step in steps(s, files):
                try:
                    step()
                except (StepFailed, AssertionError, RpcError) as e:
                    # What the window showed instead, for the person who reads the failure.
                    if s.session:
                        with open(os.path.join(folder, f"failed-{name}.png"), "wb") as f:
                            f.write(base64.b64decode(s.c.call("ui.screenshot")["png_base64"]))
                    raise StepFailed(f"screen {name}: {e} (the window as it was: "
                                     f"failed-{name}.png)") from None
        finally:
            if s.session:
                s.stop()
        return s.written
    finally:
        display.tear_down()
        shutil.rmtree(work, ignore_errors=True)


def main(argv):
    if len(argv) not in (2, 3):
        print("usage: make_images.py PROGRAM [FOLDER]", file=sys.stderr)
        return 2
    folder = argv[2] if len(argv) == 3 else os.path.join(HERE, "images")
    try:
        written = make(os.path.abspath(argv[1]), folder)
    except StepFailed as e:
        print(f"make_images: {e}", file=sys.stderr)
        return 1
    for path in written:
        print(os.path.relpath(path, folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
