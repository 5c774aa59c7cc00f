#!/usr/bin/env bash
# Opening a generated 300-page dynamic XFA form (30 text fields and a logo a page) as the engine
# does: laid out into a copy, every field's appearance drawn, saved; next to MuPDF drawing the
# result at 72 dpi (mutool draw -r 72 -o /dev/null), in the same run. Target: at most half of
# MuPDF's time.
#   bench/xfa-render-vs-mutool.sh [path/to/folvex_bench_xfa_render] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfa_render}
runs=${2:-3}
for tool in mutool qpdf convert pdfinfo /usr/bin/time; do
  command -v $tool >/dev/null || { echo "xfa-render-vs-mutool: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "xfa-render-vs-mutool: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
convert -size 80x40 xc:navy "$out/logo.jpg"
"$bench" --logo="$out/logo.jpg" --write="$out/form.pdf"
qpdf --check "$out/form.pdf" >/dev/null

# Best wall time of the runs.
best() {
  local b=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e' -o "$out/time.txt" "$@" >/dev/null 2>&1
    read -r t <"$out/time.txt"
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}

mutool_s=$(best mutool draw -r 72 -o /dev/null "$out/form.pdf")
ours_s=$(best "$bench" --logo="$out/logo.jpg" --write="$out/again.pdf")
printf '%-44s %10s\n' "form.pdf ($(pdfinfo "$out/form.pdf" | awk '/^Pages:/{print $2}') pages)" "best s"
printf '%-44s %10s\n' "mutool draw -r 72 -o /dev/null" "$mutool_s"
printf '%-44s %10s\n' "folvex render_into + xfa_redraw + save" "$ours_s"
awk -v a="$ours_s" -v b="$mutool_s" 'BEGIN{printf "time ratio %.2f (target at most 0.5)\n", a/b}'
