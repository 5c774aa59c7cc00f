#!/usr/bin/env bash
# Applying one redaction mark over the first text line of every page of text1500.pdf, then
# saving the whole file, next to mutool doing the same in the same run:
#   folvex_bench_redact_apply        open, the apply-redactions edit (verification included), save
#   mutool run (this script's JS)    add the same Redact annotation to each page,
#                                    PDFPage.applyRedactions, save; best wall time of RUNS runs
#   bench/redact-vs-mutool.sh [path/to/folvex_bench_redact_apply] [RUNS]
# The program should come from a Release build (default build/release). Target: at most 0.8 ×
# mutool's time.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_redact_apply}
runs=${2:-3}
for tool in mutool /usr/bin/time; do
  command -v $tool >/dev/null || { echo "redact-vs-mutool: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "redact-vs-mutool: build $bench first (Release)" >&2; exit 1; }
bash "$here/../../shared/bench/make-inputs.sh" "$inputs" >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$bench" --benchmark_counters_tabular=true --benchmark_format=json >"$out/ours.json"
ours=$(python3 -c 'import json,sys; b=json.load(open(sys.argv[1]))["benchmarks"][0]; print(b["real_time"]/1000)' "$out/ours.json")
cat >"$out/redact.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var n = doc.countPages();
for (var i = 0; i < n; ++i) {
  var page = doc.loadPage(i);
  var bounds = page.bound();
  // The same area as the marks of the benchmark, in the page space of MuPDF (y down); its
  // applyRedactions(true) paints the black box that the marks ask for with their fill.
  var annot = page.createAnnotation("Redact");
  annot.setRect([70, bounds[3] - 770, 560, bounds[3] - 755]);
  annot.update();
  page.applyRedactions(true);
}
doc.save(scriptArgs[1], "compress");
JS
best=""
for _ in $(seq "$runs"); do
  /usr/bin/time -f '%e' -o "$out/time.txt" mutool run "$out/redact.js" "$inputs/text1500.pdf" "$out/mutool.pdf"
  t=$(cat "$out/time.txt")
  if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
done
echo "folvex apply-redactions + save, text1500.pdf: ${ours} s"
echo "mutool run applyRedactions + save, text1500.pdf: best ${best} s of $runs"
awk "BEGIN{printf \"ratio folvex / mutool: %.2f (target at most 0.8)\n\", $ours / $best}"
