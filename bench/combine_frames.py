"""The window while the Combine tab stages: 500 three-page parts of text1500.pdf and a folder of
2,000 ten-page parts of big200k.pdf are added through the tab's own buttons (the file dialogs
answered by a script), and until the staging ends ui.state round trips and one-frame ui.move
round trips are timed; the same two are timed on the idle tab before, in the same run. Besides
the round trips (which the software GL driver's drawing dominates), the program's own work in
each of those frames is read from its frame timing (ui.state's frame_work: its logic and
widgets, wall and processor time), idle and while staging.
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


def p99(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * 0.99))]


def report(name, states, moves):
    print("%-28s %8d %10.1f %10.1f %12.1f %10.1f" % (
        name, len(states), max(states) * 1000, statistics.median(moves) * 1000, p99(moves) * 1000,
        max(moves) * 1000))


class FrameWork:
    """The program's own frame timing, gathered from ui.state replies by frame number."""

    def __init__(self):
        self.frames = {}
        self.answering = set()

    def take(self, state):
        work = state["frame_work"]
        for i, (wall, cpu) in enumerate(zip(work["wall_ms"], work["cpu_ms"])):
            self.frames[work["first"] + i] = (wall, cpu)
        # The frame that builds this reply is timed once it ends: it is the next one. Listing
        # every staged file is the channel's work, not the tab's, so those frames are left out.
        answering = work["first"] + len(work["wall_ms"])
        self.answering.add(answering)
        return answering

    def between(self, start, end):
        return [self.frames[i] for i in range(start, end)
                if i in self.frames and i not in self.answering]


def report_work(name, frames):
    if not frames:
        print("%-28s (no frames timed)" % name)
        return
    for label, values in (("wall", [f[0] for f in frames]), ("cpu", [f[1] for f in frames])):
        print("%-28s %8d %10.2f %10.2f %10.2f  (%s)" % (
            name, len(values), statistics.median(values), p99(values), max(values), label))


def idle_round(c, work):
    """200 timed ui.state and ui.move round trips on the tab at rest; the frames they span."""
    start = work.take(c.call("ui.state"))
    states, moves = [], []
    for i in range(200):
        states.append(timed(lambda: work.take(c.call("ui.state"))))
        moves.append(timed(lambda: c.call("ui.move", {"x": 400 + i % 50, "y": 400})))
    return states, moves, start, work.take(c.call("ui.state"))


def main():
    program, parts, folder = sys.argv[1:4]
    paths = sorted(os.path.join(parts, p) for p in os.listdir(parts) if p.endswith(".pdf"))
    home = tempfile.mkdtemp(prefix="folvex-bench-combine-")
    env, script, _ = scripted_dialogs(home)
    work = FrameWork()
    with Session([program, "--control", "{control}"], env=env) as s:
        c = s.client
        c.call("ui.command", {"id": "page.combine"})
        wait_until(lambda: c.call("ui.state")["combine"]["showing"], 30)
        idle_states, idle_moves, idle_from, idle_to = idle_round(c, work)
        # The folder first: the empty state, and its buttons, stay while both calls run.
        answer_next_dialog(script, [folder])
        answer_next_dialog(script, paths)
        start = time.perf_counter()
        c.call("ui.click", {"id": wait_for_one(c, "Add folder\u2026", clickable=True)["id"]})
        wait_until(lambda: c.call("ui.state")["progress"] is not None, 30)
        busy_from = work.take(c.call("ui.state"))
        c.call("ui.click", {"id": wait_for_one(c, "Add files\u2026", clickable=True)["id"]})
        states, moves = [], []
        busy = True
        busy_to = busy_from
        while busy:
            state = {}

            def take():
                state.update(c.call("ui.state"))
            states.append(timed(take))
            busy = state["progress"] is not None
            busy_to = work.take(state)
            moves.append(timed(lambda: c.call("ui.move", {"x": 400 + len(moves) % 50, "y": 420})))
        staged = time.perf_counter() - start
        # The same tab idle again with every file staged, once the cards in sight are drawn.
        wait_until(lambda: not any(t == "Pending"
                                   for t in c.call("ui.state")["combine"]["thumbnails"]), 60)
        full_states, full_moves, full_from, full_to = idle_round(c, work)
        print("staged %d files in %.1f s" % (len(c.call("ui.state")["combine"]["files"]), staged))
        print("%-28s %8s %10s %10s %12s %10s" % ("round trips", "states", "state max", "move med",
                                                 "move p99 ms", "move max"))
        report("idle Combine tab", idle_states, idle_moves)
        report("while staging", states, moves)
        report("idle, every file staged", full_states, full_moves)
        print("%-28s %8s %10s %10s %10s" % ("the program's frame work", "frames", "median ms",
                                            "p99 ms", "max ms"))
        idle = work.between(idle_from, idle_to)
        staging = work.between(busy_from, busy_to)
        full = work.between(full_from, full_to)
        report_work("idle Combine tab", idle)
        report_work("while staging", staging)
        report_work("idle, every file staged", full)
        cpu = [f[1] for f in staging]
        print("longest staging frames (cpu ms, frame of %d): %s" % (len(cpu), ", ".join(
            "%.2f (%d)" % (cpu[i], i) for i in sorted(range(len(cpu)), key=cpu.__getitem__)[-4:])))
        for label, column in (("wall", 0), ("cpu", 1)):
            worst = max(f[column] for f in staging)
            for name, rest in (("the idle tab", idle), ("the tab at rest, all staged", full)):
                bound = 1.5 * p99([f[column] for f in rest])
                print("longest staging frame / (1.5 x p99 of %s), %s: %.2f (%.2f / %.2f ms)" % (
                    name, label, worst / bound, worst, bound))


if __name__ == "__main__":
    main()
