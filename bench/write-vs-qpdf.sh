#!/bin/bash
# Whole-file write of big200k.pdf next to qpdf on the same file in the same run: wall time, peak
# resident memory and output size, with and without object streams, and the time per object.
#   bench/write-vs-qpdf.sh [build folder] [inputs folder] [file]
# file is another input of the folder, such as big1m.pdf (make-inputs.sh DIR big1m).
# The build folder must hold a Release build of folvex_bench_write (default build/release);
# inputs come from ../shared/bench/make-inputs.sh (default /tmp/bench-inputs).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/release}
inputs=${2:-/tmp/bench-inputs}
name=${3:-big200k.pdf}
input=$inputs/$name
bench=$build/bench/folvex_bench_write
[ -f "$input" ] || { echo "missing $input: run ../shared/bench/make-inputs.sh $inputs" >&2; exit 1; }
[ -x "$bench" ] || { echo "missing $bench: build the folvex_bench_write target" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "qpdf is not installed (scripts/install-deps)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (package time)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One timed run: prints "seconds peak_MB".
timed() {
  /usr/bin/time -v "$@" 2>"$out/time.txt" >/dev/null
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$out/time.txt" |
         awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$out/time.txt")
  echo "$wall $rss"
}

# Objects in the file, from its trailer's /Size.
objects=$(tail -c 4096 "$input" | tr -d '\r' | grep -a -o '/Size [0-9]*' | tail -1 | awk '{print $2}')
printf '%s: %s objects\n' "$name" "$objects"
printf '%-28s %10s %12s %12s %14s\n' "writer" "time (s)" "peak (MB)" "output (MB)" "per object (us)"
for mode in generate disable; do
  read -r t m < <(timed qpdf --object-streams=$mode "$input" "$out/qpdf-$mode.pdf")
  size=$(stat -c %s "$out/qpdf-$mode.pdf")
  printf '%-28s %10s %12s %12.1f %14.2f\n' "qpdf --object-streams=$mode" "$t" "$m" \
    "$(echo "$size / 1000000" | bc -l)" "$(echo "$t * 1000000 / $objects" | bc -l)"
done

# Ours: the Google Benchmark program (three iterations of open + write each; peak memory from
# one open + write in a fresh process).
FOLVEX_BENCH_INPUTS=$inputs FOLVEX_BENCH_WRITE_FILE=$name "$bench" --benchmark_counters_tabular=true 2>/dev/null |
  awk -v objects="$objects" '/^WholeFileWrite/ {
  mode = ($1 ~ /WholeFileWrite\/1/) ? "folvex, object streams" : "folvex, table";
  # name, time, unit, cpu, unit, iterations, input_MB, output_MB, peak_rss_MB, label
  printf "%-28s %10.2f %12.1f %12.1f %14.2f\n", mode, $2 / 1000, $9, $8, $2 * 1000 / objects
}'
