#!/usr/bin/env bash
# Parsing a generated XFA template of about 1,900,000 nodes (some 36 MB) into the template model,
# next to xmllint --noout --nonet on the same text in the same run, with the peak memory (maximum
# resident set, GNU time) of each. Target: faster than xmllint, with a peak no larger than its.
#   bench/xfa-parse-vs-xmllint.sh [path/to/folvex_bench_xfa_parse] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfa_parse}
runs=${2:-3}
for tool in xmllint /usr/bin/time; do
  command -v $tool >/dev/null || { echo "xfa-parse-vs-xmllint: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "xfa-parse-vs-xmllint: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench" --write="$out/template.xml"

# Best wall time of the runs and the peak memory of the best run.
measure() {
  local best="" best_kb=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null
    read -r t kb <"$out/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; best_kb=$kb; fi
  done
  echo "$best $best_kb"
}

read -r lint_s lint_kb <<<"$(measure xmllint --noout --nonet "$out/template.xml")"
read -r ours_s ours_kb <<<"$(measure "$bench" --parse="$out/template.xml")"
printf '%-36s %10s %12s\n' "template.xml ($(($(stat -c %s "$out/template.xml") / 1000000)) MB)" "best s" "peak MiB"
printf '%-36s %10s %12s\n' "xmllint --noout --nonet" "$lint_s" "$((lint_kb / 1024))"
printf '%-36s %10s %12s\n' "folvex template parse" "$ours_s" "$((ours_kb / 1024))"
awk -v a="$ours_s" -v b="$lint_s" -v c="$ours_kb" -v d="$lint_kb" \
  'BEGIN{printf "time ratio %.2f (target below 1), peak ratio %.2f (target at most 1)\n", a/b, c/d}'
echo
"$bench" --benchmark_counters_tabular=true
