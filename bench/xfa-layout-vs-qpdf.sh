#!/usr/bin/env bash
# Laying out, writing and saving a 200-page XFA form (a repeated subform over 4,000 data rows of
# five text fields), next to qpdf --object-streams=generate rewriting the produced file, in the
# same run. Target: faster than that rewrite.
#   bench/xfa-layout-vs-qpdf.sh [path/to/folvex_bench_xfa_layout] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfa_layout}
runs=${2:-3}
for tool in qpdf /usr/bin/time; do
  command -v $tool >/dev/null || { echo "xfa-layout-vs-qpdf: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "xfa-layout-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench" --write="$out/form.pdf"
qpdf --check "$out/form.pdf" >/dev/null

# Best wall time of the runs.
best() {
  local b=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e' -o "$out/time.txt" "$@" >/dev/null
    read -r t <"$out/time.txt"
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}

qpdf_s=$(best qpdf --object-streams=generate "$out/form.pdf" "$out/rewritten.pdf")
ours_s=$(best "$bench" --write="$out/again.pdf")
printf '%-44s %10s\n' "form.pdf ($(pdfinfo "$out/form.pdf" | awk '/^Pages:/{print $2}') pages)" "best s"
printf '%-44s %10s\n' "qpdf --object-streams=generate" "$qpdf_s"
printf '%-44s %10s\n' "folvex layout + write_form + write_incremental" "$ours_s"
awk -v a="$ours_s" -v b="$qpdf_s" 'BEGIN{printf "time ratio %.2f (target below 1)\n", a/b}'
