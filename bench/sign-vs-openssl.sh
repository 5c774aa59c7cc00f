#!/usr/bin/env bash
# The signature primitives next to openssl on the same machine, in one run.
#   bench/sign-vs-openssl.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_sign of a Release build (default build/release/bench/...).
# SHA-256 of the same 512 MiB: `openssl dgst -sha256` of the bytes in a file (best of RUNS,
# default 5, the file in the page cache), next to DigestAlg::digest over two pieces in memory;
# P-256 verifications per second: `openssl speed -seconds 1 ecdsap256`, next to
# PublicKey::verify_noting.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_sign}
runs=${2:-5}
[ -x "$bench" ] || { echo "sign-vs-openssl: no benchmark program at $bench" >&2; exit 1; }
command -v openssl >/dev/null || { echo "sign-vs-openssl: openssl is not installed" >&2; exit 1; }
. "$root/bench/best-time.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write-data="$work/data"
cat "$work/data" >/dev/null
t=$(best openssl dgst -sha256 "$work/data")
awk -v t="$t" 'BEGIN { printf "openssl dgst -sha256 512 MiB     %8.1f MiB/s (%.3f s, with its start and reading the file)\n", 512 / t, t }'
openssl speed -seconds 1 ecdsap256 2>/dev/null |
  awk '/256 bits ecdsa/ { printf "openssl speed ecdsap256 verify   %8.0f /s\n", $NF }'

"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); rate = ""; for (i = 1; i <= NF; ++i) if ($i ~ /\/s$/) rate = $(i - 1) " " $i;
                   printf "folvex  %-24s %8s %s %s (median)\n", $1, $2, $3, rate }'
