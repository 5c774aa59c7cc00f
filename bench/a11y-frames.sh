#!/usr/bin/env bash
# The window while the accessibility check of big200k.pdf runs beside it
# (folvex_bench_a11y_frames, on a private virtual display with the software GL driver): the
# frames from "Start Checking" to the notice next to the window shell's bare frame (target: 99th
# percentile at most 1.5 × the bare frame's), and the time from the press to the notice next to
# pdftotext of the same file in the same run (target: at most 0.8 ×); the same document's frames
# without a check tell the check's share.
#   bench/a11y-frames.sh [build folder] [inputs folder] [runs of pdftotext]
# The build folder must hold a Release build (default build/rel); inputs come from
# ../shared/bench/make-inputs.sh (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/rel}
inputs=${2:-/tmp/bench-inputs}
runs=${3:-3}
input=$inputs/big200k.pdf
bench=$build/bench/folvex_bench_a11y_frames
[ -f "$input" ] || { echo "missing $input: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
[ -x "$bench" ] || { echo "missing $bench: build the folvex_bench_a11y_frames target" >&2; exit 1; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed (scripts/install-deps)" >&2; exit 1; }
. "$here/best-time.sh"

out=$(FOLVEX_BENCH_INPUTS=$inputs LIBGL_ALWAYS_SOFTWARE=1 \
      xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$bench" --benchmark_format=json)
text_s=$(best pdftotext "$input" /dev/null)
echo "$out" | python3 -c '
import json, sys
text = float(sys.argv[1])
rows = {b["name"]: b for b in json.load(sys.stdin)["benchmarks"]}
bare, doc, check = (rows["BM_%s/iterations:1" % name]
                    for name in ("BareFrame", "DocumentBig200k", "CheckingBig200k"))
for row in (doc, check):
    if row.get("error_occurred"):
        sys.exit("%s failed: %s" % (row["name"], row.get("error_message", "")))
print("bare frame              median %7.2f ms  p99 %7.2f ms  (%d frames)" % (
    bare["frame_median_ms"], bare["frame_p99_ms"], bare["frames"]))
print("document, no check      median %7.2f ms  p99 %7.2f ms  (%d frames)" % (
    doc["frame_median_ms"], doc["frame_p99_ms"], doc["frames"]))
print("frames while checking   median %7.2f ms  p99 %7.2f ms  (%d frames)  p99 ratio %.2f "
      "(target at most 1.5)" % (check["frame_median_ms"], check["frame_p99_ms"], check["frames"],
                                check["frame_p99_ms"] / bare["frame_p99_ms"]))
print("                        p99 ratio to the document without a check %.2f" % (
    check["frame_p99_ms"] / doc["frame_p99_ms"]))
print("Start Checking to notice %8.0f ms  pdftotext %.0f ms (best of runs)  ratio %.2f "
      "(target at most 0.8)" % (check["to_notice_ms"], text * 1000,
                                check["to_notice_ms"] / (text * 1000)))
' "$text_s"
