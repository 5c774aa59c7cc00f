#!/usr/bin/env bash
# Combining and splitting next to qpdf on the same inputs in the same run: wall time (best of
# RUNS) and peak resident memory of one run in a fresh process, each.
#   combine: qpdf --empty --pages text1500.pdf text1500-os.pdf big200k.pdf -- out.pdf
#   split:   qpdf --split-pages=100 text1500.pdf out.pdf
# Ours is folvex_bench_new_documents --combine / --split (engine session: open the sources,
# combine or extract, write each new file whole); its files must pass qpdf --check and hold,
# page by page, the same text as qpdf's (pdftotext). Then the Google Benchmark figures.
#   bench/new-documents-vs-qpdf.sh [path/to/folvex_bench_new_documents] [RUNS]
# The program should come from a Release build (default build/release); inputs are made by
# ../shared/bench/make-inputs.sh under FOLVEX_BENCH_INPUTS (default /tmp/bench-inputs).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_new_documents}
runs=${2:-3}
for tool in qpdf pdftotext /usr/bin/time; do
  command -v $tool >/dev/null || { echo "new-documents-vs-qpdf: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "missing $bench: build folvex_bench_new_documents (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null

source "$here/best-time.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

peak() { # peak resident MB of one run
  /usr/bin/time -f %M "$@" 2>"$out/rss.txt" >/dev/null || { cat "$out/rss.txt" >&2; exit 1; }
  awk 'END {printf "%.1f", $1 / 1024}' "$out/rss.txt"
}
fail() { echo "new-documents-vs-qpdf: $*" >&2; exit 1; }

a=$inputs/text1500.pdf b=$inputs/text1500-os.pdf c=$inputs/big200k.pdf
mkdir -p "$out/qc" "$out/oc" "$out/qs" "$out/os"
printf '%-64s %9s %10s\n' "" "best s" "peak MB"
printf '%-64s %9s %10s\n' "qpdf --empty --pages text1500 text1500-os big200k --" \
  "$(best qpdf --empty --pages "$a" "$b" "$c" -- "$out/qc/out.pdf")" \
  "$(peak qpdf --empty --pages "$a" "$b" "$c" -- "$out/qc/out.pdf")"
printf '%-64s %9s %10s\n' "folvex combine_grouped + write_new" \
  "$(best "$bench" --combine="$out/oc")" "$(peak "$bench" --combine="$out/oc")"
printf '%-64s %9s %10s\n' "qpdf --split-pages=100 text1500.pdf" \
  "$(best qpdf --split-pages=100 "$a" "$out/qs/part.pdf")" \
  "$(peak qpdf --split-pages=100 "$a" "$out/qs/part.pdf")"
printf '%-64s %9s %10s\n' "folvex split every 100 pages (open + split)" \
  "$(best "$bench" --split="$out/os")" "$(peak "$bench" --split="$out/os")"

# Our files are clean and hold qpdf's pages.
qpdf --check "$out/oc/combined.pdf" >/dev/null 2>&1 || fail "qpdf --check rejects the combined file"
pdftotext -q "$out/qc/out.pdf" "$out/qc.txt"
pdftotext -q "$out/oc/combined.pdf" "$out/oc.txt"
cmp -s "$out/qc.txt" "$out/oc.txt" || fail "the combined file's page texts differ from qpdf's"
theirs=("$out"/qs/part-*.pdf) ours=("$out"/os/part-*.pdf)
[ ${#theirs[@]} = ${#ours[@]} ] || fail "${#ours[@]} split files, qpdf made ${#theirs[@]}"
for i in "${!ours[@]}"; do
  qpdf --check "${ours[$i]}" >/dev/null 2>&1 || fail "qpdf --check rejects ${ours[$i]##*/}"
  cmp -s <(pdftotext -q "${ours[$i]}" -) <(pdftotext -q "${theirs[$i]}" -) ||
    fail "${ours[$i]##*/} differs from ${theirs[$i]##*/}"
done
echo "(our files pass qpdf --check; their page texts equal qpdf's: combined, ${#ours[@]} split files)"
echo
"$bench" --benchmark_counters_tabular=true
