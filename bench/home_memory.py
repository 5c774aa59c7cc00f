"""Resident memory of folvex at Home (no document open), read from /proc once the window has
drawn Home and a few frames more, for each program given, one after the other in one run.

Prints VmRSS and VmHWM, then the resident kilobytes by mapping (anonymous memory, the heap,
thread stacks and each library), largest first, so that what the memory is can be read off.
Usage: python3 bench/home_memory.py <folvex program> [<folvex program> ...]
"""
import collections
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "tests",
                                "gui"))
from folvex_control import Session, frames_drawn, wait_for_widgets  # noqa: E402

# Mappings shown one by one; the rest are summed.
shown_mappings = 12


def status_kb(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def resident_by_mapping(pid):
    """Resident kB per mapping name: the path of a file, [heap], [stack], or anonymous."""
    by_name = collections.Counter()
    name = None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if "-" in head[0] and len(head) >= 5 and ":" in head[3]:
                name = head[5] if len(head) > 5 else "anonymous"
                name = os.path.basename(name) if name.startswith("/") else name
            elif head[0] == "Rss:":
                by_name[name] += int(head[1])
    return by_name


def measure(program):
    with Session([program, "--control", "{control}"]) as s:
        c = s.client
        wait_for_widgets(c, "Open file")
        frames_drawn(c, 5)
        pid = s.proc.pid
        rss, hwm = status_kb(pid, "VmRSS"), status_kb(pid, "VmHWM")
        threads = status_kb(pid, "Threads")
        mappings = resident_by_mapping(pid)
    print(f"{program}")
    print(f"  VmRSS at Home: {rss / 1024:7.1f} MiB   "
          f"(VmHWM {hwm / 1024:.1f} MiB, {threads} threads)")
    for name, kb in mappings.most_common(shown_mappings):
        print(f"    {kb / 1024:7.1f} MiB  {name}")
    rest = sum(kb for _, kb in mappings.most_common()[shown_mappings:])
    print(f"    {rest / 1024:7.1f} MiB  the other mappings")


def main():
    for program in sys.argv[1:]:
        measure(program)


if __name__ == "__main__":
    main()
