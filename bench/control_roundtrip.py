"""Round trips of the automation channel next to the window's own frame time, in one run.

1,000 sequential ui.state requests on an idle fixture window, then the frame time measured by a
200-step drag (one injected move a frame), then full-window screenshots.
Usage: python3 bench/control_roundtrip.py <control fixture program>
"""
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "tests",
                                "gui"))
from folvex_control import Session, wait_for_widgets  # noqa: E402


def main():
    fixture = sys.argv[1]
    with Session([fixture, "{control}"]) as s:
        c = s.client
        wait_for_widgets(c)
        time.sleep(1)
        trips = []
        for _ in range(1000):
            t = time.perf_counter()
            c.call("ui.state")
            trips.append(time.perf_counter() - t)
        t = time.perf_counter()
        c.call("ui.drag", {"from": [10, 10], "to": [200, 200], "steps": 200})
        frame = (time.perf_counter() - t) / 204
        shots = []
        for _ in range(20):
            t = time.perf_counter()
            c.screenshot()
            shots.append(time.perf_counter() - t)
    median = statistics.median(trips)
    shot = statistics.median(shots)
    print(f"frame time (200-step drag):      {frame * 1000:8.2f} ms")
    print(f"ui.state round trip, median:     {median * 1000:8.2f} ms  "
          f"({median / frame:.2f} frame times; p90 {sorted(trips)[900] * 1000:.2f} ms)")
    print(f"full-window screenshot, median:  {shot * 1000:8.2f} ms  ({shot / frame:.2f} frame times)")


if __name__ == "__main__":
    main()
