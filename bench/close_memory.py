"""Resident memory (VmRSS) of the real program at Home, with a long file open and searched, and
after the file is closed, in one run.

The file is opened through the automation channel, "Page" (once on every page) is searched with
Ctrl+F until the counter has every page, then Ctrl+G steps through all the matches, so that every
page is drawn; then the document is closed. Each figure is read once the frames after the step
have been drawn; the one after closing once the program has drawn frames without the document
and its render threads have ended.
Usage: python3 bench/close_memory.py <folvex program> <text1500.pdf>
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "tests",
                                "gui"))
from folvex_control import Session, frames_drawn, wait_until  # noqa: E402


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


def mib(pid):
    return status(pid, "VmRSS") / 1024


def render_threads(pid):
    count = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                count += f.read().startswith("folvex-render")
        except FileNotFoundError:
            pass  # ended meanwhile
    return count


def counter(c):
    """The find bar's counter once it has searched every page ("c of n"), else None."""
    for w in c.widgets(limit=100000):
        label = w.get("label") or ""
        if w["role"] == "Label" and " of " in label and label.split(" of ")[0].isdigit():
            return None if label.endswith("+") else label
    return None


def main():
    program, pdf = sys.argv[1], sys.argv[2]
    if not os.path.exists(pdf):
        sys.exit(f"{pdf} is missing: run ../shared/bench/make-inputs.sh")
    with Session([program, "--control", "{control}"]) as s:
        c, pid = s.client, s.child.pid
        frames_drawn(c, 5)
        home = mib(pid)
        c.call("ui.open", {"path": os.path.abspath(pdf)})
        wait_until(lambda: c.call("ui.state")["documents"], waiting_for="the document")
        pages = c.call("ui.state")["documents"][0]["pages"]
        c.call("ui.key", {"key": "F", "modifiers": ["ctrl"]})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("find_open"),
                   waiting_for="the find bar")
        c.call("ui.type", {"text": "Page"})
        found = wait_until(lambda: counter(c), 600, "the search through every page")
        started = time.monotonic()
        for _ in range(pages):
            c.call("ui.key", {"key": "G", "modifiers": ["ctrl"]})
        frames_drawn(c, 5)
        stepped = time.monotonic() - started
        searched = mib(pid)
        c.call("ui.command", {"id": "file.close"})
        wait_until(lambda: not c.call("ui.state")["documents"], waiting_for="the close")
        wait_until(lambda: render_threads(pid) == 0, 120, "the closed document's render threads")
        frames_drawn(c, 5)
        closed = mib(pid)
    print(f"Home:                              {home:8.1f} MiB")
    print(f"open, searched ({found}, {pages} steps in {stepped:.0f} s): {searched:8.1f} MiB")
    print(f"after closing it:                  {closed:8.1f} MiB  "
          f"({(closed - home) / home * 100:+.1f} % of Home)")


if __name__ == "__main__":
    main()
