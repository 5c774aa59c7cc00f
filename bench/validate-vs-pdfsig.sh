#!/usr/bin/env bash
# Listing the signatures of big200k.pdf signed ten times by our signer, cold and again after a
# one-comment edit, next to `pdfsig -nocert -no-ocsp` on the same signed file, in one run.
#   bench/validate-vs-pdfsig.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_validate_list of a Release build (default build/release/bench/...).
# pdfsig's time is the best of RUNS (default 5) wall-clock runs with its start and its parse of
# the file; ours is the median of the benchmark's repetitions over a document opened once, as
# the engine holds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_validate_list}
runs=${2:-5}
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
[ -x "$bench" ] || { echo "validate-vs-pdfsig: no benchmark program at $bench" >&2; exit 1; }
for tool in pdfsig openssl; do
  command -v "$tool" >/dev/null || { echo "validate-vs-pdfsig: $tool is not installed" >&2; exit 1; }
done
[ -f "$inputs/big200k.pdf" ] || "$root/../shared/bench/make-inputs.sh" "$inputs" >/dev/null
. "$root/bench/best-time.sh"
. "$root/bench/bench-signer.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_bench_signer "$work"
"$bench" --key="$work/key.der" --cert="$work/cert.der" --write-signed="$work/signed.pdf" \
  --benchmark_filter=NONE >/dev/null 2>&1
ls -l "$work/signed.pdf" | awk '{ printf "big200k.pdf signed ten times: %d bytes\n", $5 }'
t=$(best pdfsig -nocert -no-ocsp "$work/signed.pdf")
awk -v t="$t" 'BEGIN { printf "pdfsig -nocert -no-ocsp          %8.1f ms\n", t * 1000 }'
"$bench" --key="$work/key.der" --cert="$work/cert.der" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); printf "folvex  %-24s %8s %s (median)\n", $1, $2, $3 }'
