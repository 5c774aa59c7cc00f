"""The pages of docs/ against the real program under a private Xvfb: every method the
automation channel answers has its heading in docs/automation.md, the error texts it quotes are
the channel's own, and docs/examples/add_comment.py does what the page says (the page count it
prints is qpdf's, the note it posted is in the saved file)."""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, Session, run, test_env, wait_until  # noqa: E402
from folvex_control import worded_pages  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docs")
PAGE = os.path.join(DOCS, "automation.md")
EXAMPLE = os.path.join(DOCS, "examples", "add_comment.py")
DIALOGS_EXAMPLE = os.path.join(DOCS, "examples", "answer_dialogs.py")
# Answered although the unknown-method text does not list them.
UNLISTED = {"ui.dock", "ui.dock.reset"}


def page_text():
    with open(PAGE, encoding="utf-8") as f:
        return f.read()


def method_headings(text):
    """The methods headed under "## Methods", in page order."""
    section = text.split("\n## Methods\n", 1)[1].split("\n## ", 1)[0]
    return re.findall(r"^### `([^`]+)`$", section, re.M)


# A 1 × 1 white PNG.
TINY_PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753"
                         "de0000000c49444154789c63f8ffff3f0005fe02fe0def46b80000000049454e44ae426082")

class AutomationPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)

    def test_the_methods_headed_are_the_methods_answered(self):
        answer = self.c.request("docs.no-such-method")["error"]
        self.assertEqual(answer["code"], -32000)
        listed = re.fullmatch(r'unknown method "docs\.no-such-method" \((.*)\)',
                              answer["message"]).group(1).split(", ")
        headed = method_headings(page_text())
        self.assertEqual(len(headed), len(set(headed)), "a method headed twice")
        self.assertEqual(sorted(set(headed) - UNLISTED), sorted(listed))
        self.assertEqual(headed[:len(listed)], listed, "the listed methods first, in their order")
        # The unlisted ones are answered: the reset with the arrangement, the docking
        # operation with its own refusal of an empty one.
        self.assertIn("docking", self.c.call("ui.dock.reset"))
        self.assertNotIn("unknown method", self.c.error("ui.dock", {}))

    def test_the_error_texts_quoted_are_the_channels(self):
        text = " ".join(page_text().split())  # the page wraps its lines
        fresh = self.session.connect(authenticate=False)
        try:
            refused = fresh.send_line(json.dumps({"id": 1, "method": "ui.state"}))["error"]
        finally:
            fresh.close()
        bad_json = self.c.send_line(b"{")["error"]
        unknown = self.c.request("x")["error"]
        for code, message in ((refused["code"], refused["message"]),
                              (bad_json["code"], "parse error: "),
                              (unknown["code"], unknown["message"].replace('"x"', '"NAME"'))):
            with self.subTest(code=code):
                self.assertIn(f"| \u2212{-code} |", text)
                self.assertIn(" ".join(message.split()), text)
        self.assertIn("the app did not answer within 30 s", text)
        self.assertIn(f"| \u221232002 |", text)


class CommandLine(unittest.TestCase):
    def test_files_named_on_the_command_line_open(self):
        """What the README says of `scripts/run file.pdf`, which hands its arguments on: a path
        and a file:// address each open in a tab; a file that is not a PDF and a missing one
        are named, each with its reason in the log."""
        with tempfile.TemporaryDirectory(prefix="folvex-docs-files-") as folder:
            first = os.path.join(folder, "first.pdf")
            second = os.path.join(folder, "second name.pdf")
            page = os.path.join(folder, "page.html")
            worded_pages(first, ["One"])
            worded_pages(second, ["Two", "Three"])
            with open(page, "w") as f:
                f.write("<!DOCTYPE html>\n<html><body><p>Hello</p></body></html>\n")
            address = "file://" + second.replace(" ", "%20")
            with Session([os.path.abspath(DISPLAY.program()), "--control", "{control}", first,
                          page, address, os.path.join(folder, "missing.pdf")],
                         xvfb=DISPLAY.xvfb) as s:
                documents = wait_until(lambda: (lambda d: d if len(d) == 2 else None)(
                    s.client.call("ui.state")["documents"]), 60, "two tabs")
                log = os.path.join(s.home, ".local", "share", "Folvex", "logs", "folvex.log")

                def failures():
                    if not os.path.exists(log):
                        return None
                    with open(log, encoding="utf-8", errors="replace") as f:
                        lines = [line for line in f if "folvex_ui::open" in line]
                    return lines if len(lines) == 2 else None
                said = wait_until(failures, 60, "two failures in the log")
        self.assertEqual([(d["path"], d["pages"]) for d in documents], [(first, 1), (second, 2)])
        self.assertIn("page.html is not a PDF file (", said[0])
        self.assertIn("Couldn't read missing.pdf: No such file or directory", said[1])

    def test_version_options_and_create_images_do_what_the_readme_says(self):
        with tempfile.TemporaryDirectory(prefix="folvex-docs-version-") as home:
            shown = run([DISPLAY.program(), "--version"], env=test_env(home, DISPLAY.xvfb.display))
        self.assertEqual(shown.returncode, 0)
        self.assertRegex(shown.stdout.decode(), r"^folvex \d+\.\d+\.\d+\n$")
        with tempfile.TemporaryDirectory(prefix="folvex-docs-images-") as folder:
            picture = os.path.join(folder, "a.png")
            with open(picture, "wb") as f:
                f.write(TINY_PNG)
            with Session([os.path.abspath(DISPLAY.program()), "--control", "{control}",
                          "--theme", "dark", "--create-images", picture],
                         xvfb=DISPLAY.xvfb) as s:
                state = wait_until(lambda: (lambda st: st if st["dialog"] else None)(
                    s.client.call("ui.state")), 60, "the image dialog")
        self.assertEqual(state["theme"], "Dark")
        self.assertEqual(state["dialog"], "CreateImages")


class Pages(unittest.TestCase):
    """What a newcomer reads: the README stays short and no page names this machine's files."""

    def pages(self):
        root = os.path.join(DOCS, "..")
        found = [os.path.join(root, "README.md")]
        for folder, _, names in os.walk(DOCS):
            found += [os.path.join(folder, n) for n in names if n.endswith((".md", ".py"))]
        return found

    def test_no_page_names_a_file_of_this_machine(self):
        for page in self.pages():
            with open(page, encoding="utf-8") as f:
                text = f.read()
            for prefix in ("/work/", "/tmp/", "/root/", "/home/", "/var/", "/srv/"):
                with self.subTest(page=os.path.basename(page), prefix=prefix):
                    self.assertNotIn(prefix, text)

    def test_readme_paragraphs_are_short_and_its_links_lead_somewhere(self):
        root = os.path.join(DOCS, "..")
        with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
            lines = f.read().split("\n")
        run = 0
        for number, line in enumerate(lines, 1):
            prose = line.strip() and not line.startswith(("    ", "|", "#", "- ", "!["))
            run = run + 1 if prose else 0
            self.assertLessEqual(run, 8, f"README.md line {number}: a paragraph of over 8 lines")
        headings = [l for l in lines if l.startswith("## ")]
        self.assertLessEqual(len(headings), 10, headings)
        for page in [os.path.join(root, "README.md")] + [p for p in self.pages()
                                                          if p.endswith(".md")]:
            with open(page, encoding="utf-8") as f:
                links = re.findall(r"\]\(([^)#]+)(?:#[^)]*)?\)", f.read())
            for link in links:
                with self.subTest(page=os.path.basename(page), link=link):
                    self.assertTrue(os.path.exists(os.path.join(os.path.dirname(page), link)))


class Example(unittest.TestCase):
    def test_the_example_adds_a_note_and_prints_the_page_count(self):
        with tempfile.TemporaryDirectory(prefix="folvex-docs-example-") as folder:
            home = os.path.join(folder, "home")
            os.makedirs(home)
            source = os.path.join(folder, "three.pdf")
            worded_pages(source, ["One", "Two", "Three"])
            target = os.path.join(folder, "noted.pdf")
            dialogs = os.path.join(folder, "no-dialogs.txt")
            open(dialogs, "w").close()
            env = {**test_env(home, DISPLAY.xvfb.display), "FOLVEX_FILE_DIALOG": "script:" + dialogs}
            done = run([sys.executable, EXAMPLE, os.path.abspath(DISPLAY.program()), source, target,
                        "Checked by the docs test"], env=env)
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            pages = subprocess.run(["qpdf", "--show-npages", target], capture_output=True,
                                   text=True, check=True).stdout.strip()
            self.assertEqual(done.stdout.decode().strip(), pages)
            self.assertEqual(pages, "3")
            check = subprocess.run(["qpdf", "--check", target], capture_output=True, text=True)
            self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
            objects = json.loads(subprocess.run(["qpdf", "--json=2", target], capture_output=True,
                                                text=True, check=True).stdout)["qpdf"][1]
            notes = [o["value"] for o in objects.values()
                     if isinstance(o.get("value"), dict) and o["value"].get("/Subtype") == "/Text"]
            self.assertEqual([n.get("/Contents") for n in notes], ["u:Checked by the docs test"])

    def test_the_dialog_example_opens_and_saves_through_answered_dialogs(self):
        with tempfile.TemporaryDirectory(prefix="folvex-docs-dialogs-") as folder:
            home = os.path.join(folder, "home")
            os.makedirs(home)
            source = os.path.join(folder, "two.pdf")
            worded_pages(source, ["First", "Second"])
            target = os.path.join(folder, "copy.pdf")
            done = run([sys.executable, DIALOGS_EXAMPLE, os.path.abspath(DISPLAY.program()),
                        source, target], env=test_env(home, DISPLAY.xvfb.display))
            self.assertEqual(done.returncode, 0, done.stderr.decode())
            # The cancelled Save As wrote nothing; the answered one wrote the copy.
            self.assertEqual(done.stdout.decode().split(), ["open_file", "save_file", "save_file"])
            self.assertEqual(os.listdir(folder).count("copy.pdf"), 1)
            self.assertEqual(subprocess.run(["pdftotext", target, "-"], capture_output=True,
                                            text=True, check=True).stdout.split(),
                             ["First", "Second"])


if __name__ == "__main__":
    unittest.main()
