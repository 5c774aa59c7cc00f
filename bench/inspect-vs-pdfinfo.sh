#!/usr/bin/env bash
# Times pdfinfo and qpdf --show-npages on the inputs of ../shared/bench/make-inputs.sh (made under
# FOLVEX_BENCH_INPUTS, default /tmp/bench-inputs, when missing), then runs folvex_bench_inspect on
# the same files, so both sets of figures come from one run.
#   bench/inspect-vs-pdfinfo.sh [path/to/folvex_bench_inspect]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_inspect}
runs=${RUNS:-5}

bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null

source "$here/best-time.sh"

printf '%-18s %12s %18s\n' file "pdfinfo s" "qpdf --show-npages"
for f in text1500.pdf text1500-os.pdf big200k.pdf; do
  printf '%-18s %12s %18s\n' "$f" "$(best pdfinfo "$inputs/$f")" \
    "$(best qpdf --show-npages "$inputs/$f")"
done

if [ -x "$bench" ]; then
  echo
  "$bench" --benchmark_repetitions=1
else
  echo "(no $bench: build it with -DCMAKE_BUILD_TYPE=Release and pass its path)"
fi
