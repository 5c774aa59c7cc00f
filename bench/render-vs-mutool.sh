#!/usr/bin/env bash
# Render-pool throughput next to single-threaded mutool on the same 300 pages, and the first page
# of the 20,000-page file next to mutool drawing that page, in one run.
# Usage: bench/render-vs-mutool.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-${TMPDIR:-/tmp}/bench-inputs}
"$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
FOLVEX_BENCH_INPUTS="$inputs" "$build/bench/folvex_bench_render"
start=$(date +%s.%N)
mutool draw -q -r 96 -o /dev/null "$inputs/text1500.pdf" 1-300
end=$(date +%s.%N)
python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print(f'mutool draw -r 96: {300/s:.1f} pages/s ({s:.2f} s)')" "$start" "$end"
# A whole mutool process per run (reading the file included), as many runs as the benchmark.
python3 - "$inputs/big200k.pdf" <<'PY'
import subprocess, sys, time
runs = []
for _ in range(5):
    t = time.monotonic()
    subprocess.run(["mutool", "draw", "-q", "-r", "96", "-o", "/dev/null", sys.argv[1], "1"],
                   check=True, stderr=subprocess.DEVNULL)
    runs.append(time.monotonic() - t)
print(f"mutool draw -r 96 big200k.pdf 1: {1000 * sum(runs) / len(runs):.0f} ms "
      f"(mean of {len(runs)}, fastest {1000 * min(runs):.0f} ms)")
PY
