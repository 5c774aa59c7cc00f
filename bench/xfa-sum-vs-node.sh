#!/usr/bin/env bash
# 200 runs of a calculate script summing Row[*].Amount over a 200-row form, in FormCalc and in
# XFA JavaScript, next to node running the same JavaScript loop over stub rows in a new context
# each time, all in the same run; prints each time per run and the two ratios the targets name:
#   FormCalc / JavaScript (target at most 0.5) and JavaScript / node (target at most 1.0).
#   bench/xfa-sum-vs-node.sh [path/to/folvex_bench_xfa_sum] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfa_sum}
runs=${2:-3}
command -v node >/dev/null || { echo "xfa-sum-vs-node: node is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "xfa-sum-vs-node: build $bench first (Release)" >&2; exit 1; }
node_us=$(node - "$runs" <<'JS'
const vm = require('vm');
const source = "var total = 0; var rows = xfa.resolveNodes('Row[*]');" +
  " for (var i = 0; i < rows.length; i++) total += rows.item(i).Amount.rawValue;" +
  " Total.rawValue = total; total";
function context() {
  const rows = [];
  for (let i = 0; i < 200; i++) rows.push({ Amount: { rawValue: i + 0.5 } });
  return {
    xfa: { resolveNodes: () => ({ length: rows.length, item: (i) => rows[i] }) },
    Total: { rawValue: null },
  };
}
const runs = Number(process.argv[2]);
let best = Infinity;
for (let r = 0; r < runs; r++) {
  const start = process.hrtime.bigint();
  let value;
  for (let i = 0; i < 200; i++) value = vm.runInNewContext(source, context());
  if (value !== 20000) throw new Error('node total ' + value);
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1000 / 200);
}
console.log(best.toFixed(1));
JS
)
csv=$("$bench" --benchmark_repetitions="$runs" --benchmark_format=csv 2>/dev/null)
# real_time per benchmark iteration (200 runs, in ms), best repetition.
best_of() { echo "$csv" | awk -F, -v name="\"$1/real_time\"" '$1 == name && ($3 < best || best == "") { best = $3 } END { print best }'; }
fc_ms=$(best_of FormcalcSum200)
js_ms=$(best_of JavascriptSum200)
awk -v fc="$fc_ms" -v js="$js_ms" -v node="$node_us" 'BEGIN {
  printf "FormCalc run: %.1f us, JavaScript run: %.1f us, node vm.runInNewContext: %.1f us\n", fc * 5, js * 5, node
  printf "FormCalc / JavaScript: %.2f (target <= 0.5)\n", fc / js
  printf "JavaScript / node: %.2f (target <= 1.0)\n", js * 5 / node
}'
