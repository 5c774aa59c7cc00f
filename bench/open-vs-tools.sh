#!/usr/bin/env bash
# Times pdfinfo, qpdf --show-npages and qpdf --check on the inputs of ../shared/bench/make-inputs.sh
# (made under FOLVEX_BENCH_INPUTS, default /tmp/bench-inputs, when missing), then runs
# folvex_bench_open on the same files, so both sets of figures come from one run.
#   bench/open-vs-tools.sh [path/to/folvex_bench_open]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_open}
runs=${RUNS:-5}

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null

source "$here/best-time.sh"

printf '%-18s %12s %18s %14s\n' file "pdfinfo s" "qpdf --show-npages" "qpdf --check"
for f in big200k.pdf text1500.pdf text1500-os.pdf; do
  printf '%-18s %12s %18s %14s\n' "$f" "$(best pdfinfo "$inputs/$f")" \
    "$(best qpdf --show-npages "$inputs/$f")" "$(best qpdf --check "$inputs/$f")"
done

if [ -x "$bench" ]; then
  echo
  "$bench" --benchmark_repetitions=1
else
  echo "(no $bench: build it with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
