#!/usr/bin/env bash
# The object selection found again after moving 1,000 of a page's 10,000 objects (the page's
# objects read through the inventory, then matched), next to mutool drawing that same page at
# 96 dpi, in one run (mutool: the best of $runs runs, default 5). Target: under a tenth of
# mutool's render.
# Usage: bench/object-prepare-vs-mutool.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
runs=${runs:-5}
. "$here/best-time.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
FOLVEX_OBJECTS_PAGE="$out/objects.pdf" "$build/bench/folvex_bench_object_prepare"
s=$(best mutool draw -q -r 96 -o /dev/null "$out/objects.pdf" 1)
python3 -c "import sys; print(f'mutool draw -r 96 of the page: {float(sys.argv[1])*1000:.1f} ms (best of {sys.argv[2]})')" "$s" "$runs"
