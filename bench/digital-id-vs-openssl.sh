#!/usr/bin/env bash
# Opening a digital ID made by pkcs12::write (600,000 rounds for the MAC and each of the two
# PBKDF2 derivations) next to openssl on the same file, in one run.
#   bench/digital-id-vs-openssl.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_digital_id of a Release build (default build/release/bench/...).
# openssl's times are the best of RUNS (default 5) wall-clock runs with its start:
# `-noout` checks the MAC and decrypts the certificates (two derivations), `-nodes` also
# decrypts the key (three, as pkcs12::open does). Ours is the median of the benchmark's
# repetitions, in the process; it also times each derivation alone, and the refusal of a file
# that asks for 4,294,967,295 MAC rounds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_digital_id}
runs=${2:-5}
[ -x "$bench" ] || { echo "digital-id-vs-openssl: no benchmark program at $bench" >&2; exit 1; }
command -v openssl >/dev/null || { echo "digital-id-vs-openssl: openssl is not installed" >&2; exit 1; }
. "$root/bench/best-time.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-id="$work/new.p12"
openssl pkcs12 -in "$work/new.p12" -noout -passin pass:bench >/dev/null 2>&1 ||
  { echo "digital-id-vs-openssl: openssl does not open the written file" >&2; exit 1; }
t=$(best openssl pkcs12 -in "$work/new.p12" -noout -passin pass:bench)
awk -v t="$t" 'BEGIN { printf "openssl pkcs12 -noout (MAC, certificates)     %7.1f ms\n", t * 1000 }'
t=$(best openssl pkcs12 -in "$work/new.p12" -nodes -out /dev/null -passin pass:bench)
awk -v t="$t" 'BEGIN { printf "openssl pkcs12 -nodes (MAC, certificates, key) %7.1f ms\n", t * 1000 }'
"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); printf "folvex  %-38s %7s %s (median)\n", $1, $2, $3 }'
