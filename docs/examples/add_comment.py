#!/usr/bin/env python3
"""Adds a sticky note to a copy of a PDF through Folvex's automation channel, saves it, and
prints the saved document's page count.

    python3 add_comment.py FOLVEX INPUT.pdf OUTPUT.pdf [TEXT]

FOLVEX is the program (for example build/release/apps/folvex/folvex). The script starts it with
--control, waits for its control file, authenticates, opens OUTPUT (a copy of INPUT), chooses
the sticky-note tool with ui.command, clicks near the top left of the first page, types TEXT,
posts it with Ctrl+Enter, saves with the command file.save, prints the page count and quits.
It needs a display (DISPLAY); only Python's standard library is used.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

SECONDS = 120  # the longest any one step may take


class Folvex:
    """One running program and one authenticated connection to its channel."""

    def __init__(self, program, folder, env=None):
        self.control_path = os.path.join(folder, "control.json")
        self.process = subprocess.Popen([program, "--control", self.control_path], env=env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The program writes the control file (by a rename) once its channel listens.
        control = self.wait(self.read_control, "the control file")
        self.socket = socket.create_connection(("127.0.0.1", control["port"]), timeout=SECONDS)
        self.reader = self.socket.makefile("rb")
        self.next_id = 1
        self.call("auth", {"token": control["token"]})

    def read_control(self):
        if self.process.poll() is not None:
            raise SystemExit(f"Folvex ended with status {self.process.returncode}")
        try:
            with open(self.control_path, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return None

    def call(self, method, params=None):
        """Sends one request and returns its result; an error ends the script with its text."""
        request = {"jsonrpc": "2.0", "id": self.next_id, "method": method}
        if params is not None:
            request["params"] = params
        self.next_id += 1
        self.socket.sendall(json.dumps(request).encode() + b"\n")
        answer = json.loads(self.reader.readline())
        if "error" in answer:
            raise RpcError(answer["error"]["code"], answer["error"]["message"])
        return answer["result"]

    @staticmethod
    def wait(check, what):
        """Asks `check` until it returns something other than None or False, for SECONDS."""
        deadline = time.monotonic() + SECONDS
        while True:
            value = check()
            if value:
                return value
            if time.monotonic() > deadline:
                raise SystemExit(f"gave up waiting for {what}")
            time.sleep(0.05)

    def state(self):
        return self.call("ui.state")

    def first_frames(self):
        """The first frames build the fonts and can outlast the channel's 30 s (-32002)."""
        def drawn():
            try:
                return self.call("ui.inspect", {"limit": 1})["count"] > 0
            except RpcError as e:
                if e.code != -32002:
                    raise
                return False
        self.wait(drawn, "the first frames")

    def quit(self):
        """Quits as a user does; a program that asks to confirm (unsaved work) is ended."""
        try:
            quitting = self.call("ui.quit", {})["quitting"]
        except (OSError, ValueError, RpcError):
            quitting = False
        if not quitting:
            self.process.terminate()
        self.process.wait(SECONDS)


class RpcError(Exception):
    def __init__(self, code, message):
        super().__init__(f"{code}: {message}")
        self.code = code


def main(argv):
    if len(argv) not in (4, 5):
        print("usage: add_comment.py FOLVEX INPUT.pdf OUTPUT.pdf [TEXT]", file=sys.stderr)
        return 2
    program, source, target = argv[1:4]
    text = argv[4] if len(argv) == 5 else "Checked by a script"
    shutil.copyfile(source, target)
    with tempfile.TemporaryDirectory(prefix="folvex-example-") as folder:
        app = Folvex(program, folder)
        try:
            app.first_frames()
            app.call("ui.open", {"path": os.path.abspath(target)})
            # The first page's rectangle on screen, once it is laid out.
            page = app.wait(lambda: (app.state()["active"] or {}).get("pages_on_screen"),
                            "the first page")[0]
            x0, y0, x1, y1 = page["rect"]
            app.call("ui.command", {"id": "comment.note"})
            app.call("ui.click", {"x": x0 + (x1 - x0) * 0.2, "y": y0 + (y1 - y0) * 0.2})
            app.wait(lambda: app.state()["active"]["comment_composer_open"], "the note's box")
            app.call("ui.type", {"text": text})
            app.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
            app.wait(lambda: not app.state()["active"]["comment_composer_open"], "the post")
            app.call("ui.command", {"id": "file.save"})
            document = app.wait(lambda: next((d for d in app.state()["documents"]
                                              if d["active"] and not d["dirty"]), None),
                                "the save")
            print(document["pages"])
        finally:
            app.quit()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except RpcError as e:
        sys.exit(f"Folvex refused: {e}")
