#!/usr/bin/env bash
# Adding a field through the session to a generated form of 20,000 text fields named Text1 to
# Text20000, next to qpdf listing the same file's fields in the same run:
#   qpdf --json=2 --json-key=acroform forms-text20000.pdf    best wall and CPU time of RUNS runs
#   folvex_bench_form_author                                  Session::apply of "Add field", and
#                                                             the form library's add_field alone
# On a shared machine the processor time (user + system) is the figure to compare: wall time
# counts the waits for a processor other programs hold.
#   bench/form-author-vs-qpdf.sh [path/to/folvex_bench_form_author] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
export FOLVEX_BENCH_INPUTS="$inputs"
bench=${1:-$here/../build/release/bench/folvex_bench_form_author}
runs=${2:-3}
command -v qpdf >/dev/null || { echo "form-author-vs-qpdf: qpdf is not installed" >&2; exit 1; }
[ -x "$bench" ] || { echo "form-author-vs-qpdf: build $bench first (Release)" >&2; exit 1; }
python3 "$here/make_forms.py" "$inputs"
# shellcheck source=best-time.sh
source "$here/best-time.sh"
echo "qpdf --json=2 --json-key=acroform forms-text20000.pdf: best $(best qpdf --json=2 --json-key=acroform "$inputs/forms-text20000.pdf") s of $runs"
for _ in $(seq "$runs"); do
  /usr/bin/time -f "qpdf processor time: %U s user + %S s system" \
    qpdf --json=2 --json-key=acroform "$inputs/forms-text20000.pdf" >/dev/null
done
"$bench" --benchmark_counters_tabular=true
