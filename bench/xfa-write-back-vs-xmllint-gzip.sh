#!/usr/bin/env bash
# Writing one changed value back into a 30 MB datasets packet (900,000 nodes) of a 20,000-field
# form, no template given, next to xmllint --noout --nonet plus gzip -6 of the same packet in the
# same run. Target: the write-back faster than the two together.
#   bench/xfa-write-back-vs-xmllint-gzip.sh [path/to/folvex_bench_xfa_write_back] [RUNS]
# The program should come from a Release build (default build/rel).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/rel/bench/folvex_bench_xfa_write_back}
runs=${2:-3}
for tool in xmllint gzip /usr/bin/time; do
  command -v $tool >/dev/null || { echo "xfa-write-back: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "xfa-write-back: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench" --write="$out/datasets.xml"

best() { sort -g | head -1; }
peers=$(for _ in $(seq "$runs"); do
  /usr/bin/time -f '%e' -o "$out/lint.txt" xmllint --noout --nonet "$out/datasets.xml"
  /usr/bin/time -f '%e' -o "$out/gzip.txt" gzip -6 -c "$out/datasets.xml" >/dev/null
  awk '{s+=$1} END{print s}' "$out/lint.txt" "$out/gzip.txt"
done | best)
ours=$(for _ in $(seq "$runs"); do "$bench" --once; done | best)
printf '%-40s %8s\n' "datasets.xml ($(($(stat -c %s "$out/datasets.xml") / 1000000)) MB)" "best s"
printf '%-40s %8s\n' "xmllint --noout --nonet + gzip -6" "$peers"
printf '%-40s %8s\n' "folvex write-back of one value" "$ours"
awk -v a="$ours" -v b="$peers" 'BEGIN{printf "time ratio %.2f (target below 1)\n", a/b}'
