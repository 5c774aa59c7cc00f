#!/usr/bin/env bash
# A fresh run of a 50-field calculate script, next to node running the same script in a new
# context each time, in the same run:
#   node: vm.runInNewContext of the document-level and event scripts over 50 stub fields,
#         per run (mean over 2,000 runs, best of RUNS)
#   folvex_bench_js_run: thread, heap, environment, both scripts, collection, per run
#   bench/js-run-vs-node.sh [path/to/folvex_bench_js_run] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_js_run}
runs=${2:-3}
command -v node >/dev/null || { echo "js-run-vs-node: node is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "js-run-vs-node: build $bench first (Release)" >&2; exit 1; }
node - "$runs" <<'JS'
const vm = require('vm');
const docScript = "function amount(name) { var v = getField(name).value; return typeof v === 'number' ? v : 0; }";
const calculate = "var total = 0; for (var i = 0; i < 50; i++) total += amount('line' + i);" +
  " event.value = util.printf('%,0.2f', total);";
const source = docScript + "\n" + calculate;
function context() {
  const fields = {};
  for (let i = 0; i < 50; i++) fields['line' + i] = { value: i * 3 + 0.25 };
  return {
    getField: (n) => fields[n] || null,
    event: { value: '', rc: true },
    util: { printf: (f, v) => v.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 }) },
  };
}
const runs = Number(process.argv[2]);
let best = Infinity;
for (let r = 0; r < runs; r++) {
  const n = 2000;
  const start = process.hrtime.bigint();
  let value;
  for (let i = 0; i < n; i++) {
    const ctx = context();
    vm.runInNewContext(source, ctx);
    value = ctx.event.value;
  }
  const us = Number(process.hrtime.bigint() - start) / 1000 / n;
  if (value !== '3,687.50') throw new Error('node total ' + value);
  best = Math.min(best, us);
}
console.log(`node vm.runInNewContext: best ${best.toFixed(1)} us per run of ${runs}`);
JS
"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
