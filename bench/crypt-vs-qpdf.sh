#!/usr/bin/env bash
# Speed of our security handler next to qpdf's on the same files.
#   bench/crypt-vs-qpdf.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_crypt of a Release build (default build/release/bench/...).
# Times (best of RUNS, default 5; qpdf's times include its start and reading the file):
#   opening the revision 6 corpus file: `qpdf --password=view --show-npages`;
#   decrypting every stream of the large inputs: `qpdf --password=u --decrypt --stream-data=preserve` to a new file
#   (no recompression, so that the time is decryption, parsing and writing);
# then runs folvex_bench_crypt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_crypt}
runs=${2:-5}
[ -x "$bench" ] || { echo "crypt-vs-qpdf: no benchmark program at $bench" >&2; exit 1; }
command -v qpdf >/dev/null || { echo "crypt-vs-qpdf: qpdf is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-pdf="$work"
r6="$root/../shared/corpus/qpdf/enc-XI-R6,V5,U=view,O=master.pdf"

best_of() {
  local best=
  for _ in $(seq "$runs"); do
    local start end ns
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ns=$((end - start))
    if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  echo "$best"
}

t=$(best_of qpdf --password=view --show-npages "$r6")
awk -v t="$t" 'BEGIN { printf "qpdf    open R6 file              %8.1f ms\n", t / 1e6 }'
for name in aes256 rc4; do
  t=$(best_of qpdf --password=u --decrypt --stream-data=preserve "$work/large-$name.pdf" "$work/out.pdf")
  awk -v n="$name" -v t="$t" 'BEGIN { printf "qpdf    decrypt large %-7s      %8.1f ms (64 MiB of streams, written out)\n", n, t / 1e6 }'
done

"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); rate = ""; for (i = 1; i <= NF; ++i) if ($i ~ /\/s$/) rate = $(i - 1) " " $i;
                   printf "folvex  %-26s %8s %s %s (median)\n", $1, $2, $3, rate }'
