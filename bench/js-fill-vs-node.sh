#!/usr/bin/env bash
# A fill of a 200-field form whose fields all have calculate scripts, through the session, next
# to node running the same 200 scripts in fresh vm contexts over the same values, in one run:
#   node: 200 × vm.runInNewContext of "event.value = Number(this.getField('a').value) * 2 + k"
#         over 201 stub fields, per fill (mean over 50 fills, best of RUNS)
#   folvex_bench_js_fill: Session::apply of the fill: the edit, 200 script runs, the refresh
#   bench/js-fill-vs-node.sh [path/to/folvex_bench_js_fill] [RUNS]
# The program should come from a Release build (default build/release). Target: at most 1.5 ×
# node.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_js_fill}
runs=${2:-3}
command -v node >/dev/null || { echo "js-fill-vs-node: node is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "js-fill-vs-node: build $bench first (Release)" >&2; exit 1; }
node_ms=$(node - "$runs" <<'JS'
const vm = require('vm');
const scripts = [];
for (let k = 0; k < 200; k++)
  scripts.push(new vm.Script("event.value = Number(this.getField('a').value) * 2 + " + k + ";"));
const runs = Number(process.argv[2]);
let best = Infinity;
for (let r = 0; r < runs; r++) {
  const fills = 50;
  const start = process.hrtime.bigint();
  for (let n = 1; n <= fills; n++) {
    const fields = { a: { value: String(n) } };
    for (let k = 0; k < 200; k++) fields['t' + k] = { value: '' };
    for (let k = 0; k < 200; k++) {
      const context = { event: { value: '', rc: true }, getField: (name) => fields[name] || null };
      scripts[k].runInNewContext(context);
      fields['t' + k].value = String(context.event.value);
    }
    if (fields['t199'].value !== String(2 * n + 199)) throw new Error('node total ' + fields['t199'].value);
  }
  const ms = Number(process.hrtime.bigint() - start) / 1e6 / fills;
  best = Math.min(best, ms);
}
console.log(best.toFixed(3));
JS
)
echo "node: 200 scripts in fresh vm contexts: best $node_ms ms per fill of $runs"
out=$("$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
        --benchmark_format=json)
folvex_ms=$(printf '%s' "$out" | python3 -c '
import json, sys
rows = json.load(sys.stdin)["benchmarks"]
print(min(r["real_time"] for r in rows if r.get("aggregate_name") in ("mean", "median")))')
echo "folvex: Session::apply of the fill: $folvex_ms ms per fill"
python3 -c "import sys; a, b = map(float, sys.argv[1:]); print('ratio folvex/node: %.2f (target at most 1.50)' % (a / b))" "$folvex_ms" "$node_ms"
