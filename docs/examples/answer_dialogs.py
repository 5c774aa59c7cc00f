#!/usr/bin/env python3
"""Opens a PDF and saves a copy of it through Folvex's own Open and Save As dialogs, answered by
a script file instead of a person, and prints the kind of each dialog that was shown.

    python3 answer_dialogs.py FOLVEX INPUT.pdf OUTPUT.pdf

FOLVEX is the program (for example build/release/apps/folvex/folvex). The script starts it with
FOLVEX_FILE_DIALOG=script:ANSWERS and FOLVEX_FILE_DIALOG_LOG=LOG. Each file dialog the window
opens takes the next unread line of ANSWERS: tab-separated paths, or "cancel". A dialog that
finds no line left is cancelled and uses up none, so the script writes each answer just before
the command that opens the dialog. LOG gets one JSON line per dialog shown, as it opens; a
dialog has finished when ui.state's file_dialog is false again, and only then does the next one
open. The run: file.open answered with INPUT; file.save_as answered with "cancel" (nothing is
written); file.save_as again, answered with OUTPUT. It needs a display (DISPLAY); only Python's
standard library is used.
"""
import json
import os
import sys
import tempfile

from add_comment import Folvex, RpcError


def main(argv):
    if len(argv) != 4:
        print("usage: answer_dialogs.py FOLVEX INPUT.pdf OUTPUT.pdf", file=sys.stderr)
        return 2
    program, source, target = argv[1], os.path.abspath(argv[2]), os.path.abspath(argv[3])
    with tempfile.TemporaryDirectory(prefix="folvex-example-") as folder:
        answers = os.path.join(folder, "answers.txt")
        log = os.path.join(folder, "dialogs.jsonl")
        open(answers, "w").close()
        env = {**os.environ, "FOLVEX_FILE_DIALOG": "script:" + answers,
               "FOLVEX_FILE_DIALOG_LOG": log}
        app = Folvex(program, folder, env)

        def answer(line):
            with open(answers, "a", encoding="utf-8") as f:
                f.write(line + "\n")

        def shown():
            """The dialogs shown so far, as the log lists them."""
            try:
                with open(log, encoding="utf-8") as f:
                    return [json.loads(line) for line in f]
            except FileNotFoundError:
                return []

        def finished(count):
            """Whether `count` dialogs were shown and the last one has finished."""
            return len(shown()) == count and not app.state()["file_dialog"]

        try:
            app.first_frames()
            answer(source)
            app.call("ui.command", {"id": "file.open"})
            app.wait(lambda: finished(1) and any(d["active"] for d in app.state()["documents"]),
                     "the document")
            # Cancelled: the window goes on with nothing saved.
            answer("cancel")
            app.call("ui.command", {"id": "file.save_as"})
            app.wait(lambda: finished(2), "the cancel")
            answer(target)
            app.call("ui.command", {"id": "file.save_as"})
            app.wait(lambda: os.path.exists(target) and
                     any(d["active"] and not d["dirty"] for d in app.state()["documents"]),
                     "the copy")
            for dialog in shown():
                print(dialog["kind"])
        finally:
            app.quit()
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except RpcError as e:
        sys.exit(f"Folvex refused: {e}")
