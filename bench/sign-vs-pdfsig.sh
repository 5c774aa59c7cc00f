#!/usr/bin/env bash
# Signing big200k.pdf by incremental update next to pdfsig -add-signature and a plain
# `openssl dgst -sha256` of the same file, in one run, with one RSA-2048 key for both signers.
#   bench/sign-vs-pdfsig.sh [BENCH_BINARY] [RUNS]
# BENCH_BINARY is folvex_bench_sign_inner of a Release build (default build/release/bench/...).
# pdfsig's and openssl's times are the best of RUNS (default 5) wall-clock runs with their start
# (pdfsig also parses the file each time); ours is the median of the benchmark's repetitions,
# over a document opened once, as the engine holds it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:-$root/build/release/bench/folvex_bench_sign_inner}
runs=${2:-5}
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
[ -x "$bench" ] || { echo "sign-vs-pdfsig: no benchmark program at $bench" >&2; exit 1; }
for tool in pdfsig openssl certutil pk12util; do
  command -v "$tool" >/dev/null || { echo "sign-vs-pdfsig: $tool is not installed" >&2; exit 1; }
done
[ -f "$inputs/big200k.pdf" ] || "$root/../shared/bench/make-inputs.sh" "$inputs" >/dev/null
. "$root/bench/best-time.sh"
. "$root/bench/bench-signer.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_bench_signer "$work"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$work/id.p12" \
  -passout pass:bench -name Bench
mkdir "$work/nss"
certutil -N -d "sql:$work/nss" --empty-password
pk12util -i "$work/id.p12" -d "sql:$work/nss" -W bench -K "" >/dev/null

ls -l "$inputs/big200k.pdf" | awk '{ printf "big200k.pdf: %d bytes\n", $5 }'
t=$(best openssl dgst -sha256 "$inputs/big200k.pdf")
awk -v t="$t" 'BEGIN { printf "openssl dgst -sha256            %8.1f ms\n", t * 1000 }'
t=$(best pdfsig -nssdir "sql:$work/nss" -add-signature -nick Bench \
  -new-signature-field-name Bench "$inputs/big200k.pdf" "$work/pdfsig.pdf")
awk -v t="$t" 'BEGIN { printf "pdfsig -add-signature           %8.1f ms\n", t * 1000 }'
"$bench" --key="$work/key.der" --cert="$work/cert.der" --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { sub(/_median/, "", $1); printf "folvex  %-24s %8s %s (median)\n", $1, $2, $3 }'
