#!/usr/bin/env bash
# The program's resident memory at Home, with the 1,500-page text file open and searched (every
# match stepped through), and after closing it, on a private virtual display.
# Usage: bench/close-memory.sh <build folder>  (a Release build is the fair comparison)
# The inputs come from ../shared/bench/make-inputs.sh (FOLVEX_BENCH_INPUTS, default
# /tmp/bench-inputs).
set -euo pipefail
build=${1:?build folder}
exec python3 "$(dirname "$0")/close_memory.py" "$build/apps/folvex/folvex" \
  "${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}/text1500.pdf"
