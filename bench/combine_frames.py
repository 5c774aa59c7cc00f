"""The window while the Combine tab stages: 500 three-page parts of text1500.pdf and a folder of
2,000 ten-page parts of big200k.pdf are added through the tab's own buttons (the file dialogs
answered by a script), and until the staging ends ui.state round trips and one-frame ui.move
round trips are timed; the same two are timed on the idle tab before, in the same run.
Usage: python3 bench/combine_frames.py <folvex program> <folder of 500 parts> <folder of 2,000>
"""
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "tests",
                                "gui"))
from folvex_control import (Session, answer_next_dialog, scripted_dialogs,  # noqa: E402
                            wait_for_one, wait_until)


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def report(name, states, moves):
    moves = sorted(moves)
    p99 = moves[min(len(moves) - 1, int(len(moves) * 0.99))]
    print("%-28s %8d %10.1f %10.1f %12.1f %10.1f" % (
        name, len(states), max(states) * 1000, statistics.median(moves) * 1000, p99 * 1000,
        max(moves) * 1000))


def main():
    program, parts, folder = sys.argv[1:4]
    paths = sorted(os.path.join(parts, p) for p in os.listdir(parts) if p.endswith(".pdf"))
    home = tempfile.mkdtemp(prefix="folvex-bench-combine-")
    env, script, _ = scripted_dialogs(home)
    with Session([program, "--control", "{control}"], env=env) as s:
        c = s.client
        c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: c.call("ui.state")["combine"]["showing"], 30)
        idle_states, idle_moves = [], []
        for i in range(200):
            idle_states.append(timed(lambda: c.call("ui.state")))
            idle_moves.append(timed(lambda: c.call("ui.move", {"x": 400 + i % 50, "y": 400})))
        # The folder first: the empty state, and its buttons, stay while both calls run.
        answer_next_dialog(script, [folder])
        answer_next_dialog(script, paths)
        start = time.perf_counter()
        c.call("ui.click", {"id": wait_for_one(c, "Add folder\u2026", clickable=True)["id"]})
        wait_until(lambda: c.call("ui.state")["progress"] is not None, 30)
        c.call("ui.click", {"id": wait_for_one(c, "Add files\u2026", clickable=True)["id"]})
        states, moves = [], []
        busy = True
        while busy:
            state = {}

            def take():
                state.update(c.call("ui.state"))
            states.append(timed(take))
            busy = state["progress"] is not None
            moves.append(timed(lambda: c.call("ui.move", {"x": 400 + len(moves) % 50, "y": 420})))
        staged = time.perf_counter() - start
        print("staged %d files in %.1f s" % (len(c.call("ui.state")["combine"]["files"]), staged))
        print("%-28s %8s %10s %10s %12s %10s" % ("", "states", "state max", "move med",
                                                 "move p99 ms", "move max"))
        report("idle Combine tab", idle_states, idle_moves)
        report("while staging", states, moves)


if __name__ == "__main__":
    main()
