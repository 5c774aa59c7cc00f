#!/usr/bin/env bash
# Filling one field of a generated form of 1,000 pages × 20 text fields, next to the outside tools
# on the same files in the same run:
#   mutool run (set the first widget's text, update it, save incrementally)   best of RUNS
#   qpdf --json=2 --json-key=acroform                                         best of RUNS
#   folvex_bench_form_fill    Session::apply(FillField) with 1,000 native totals in /CO, and
#                             the same fill on the form without totals
#   bench/form-fill-vs-tools.sh [path/to/folvex_bench_form_fill] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_form_fill}
runs=${2:-3}
for tool in qpdf mutool; do
  command -v "$tool" >/dev/null || { echo "form-fill-vs-tools: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "form-fill-vs-tools: build $bench first (Release)" >&2; exit 1; }
python3 "$here/make_forms.py" "$inputs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/fill.js" <<'JS'
var doc = new PDFDocument(scriptArgs[0]);
var widget = doc.loadPage(0).getWidgets()[0];
widget.setTextValue("123");
widget.update();
doc.save(scriptArgs[0], "incremental");
JS
# shellcheck source=best-time.sh
source "$here/best-time.sh"
for name in forms-calc-1000.pdf forms-1000x20.pdf; do
  cp "$inputs/$name" "$work/$name"
  echo "mutool run fill.js $name (fill, save incrementally): best $(best mutool run "$work/fill.js" "$work/$name") s of $runs"
  echo "qpdf --json=2 --json-key=acroform $name: best $(best qpdf --json=2 --json-key=acroform "$inputs/$name") s of $runs"
done
"$bench" --benchmark_counters_tabular=true
