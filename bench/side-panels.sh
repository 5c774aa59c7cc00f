#!/usr/bin/env bash
# The whole frame with the right panel's Bookmarks tab on 10,000 bookmarks, and with the tools pane
# (catalogue, details, stamp palette, the redaction detail on 50,000 comments), next to the same
# document with the panel closed and the window shell's bare frame, on a private virtual display
# with the software GL driver, in the same run.
# Usage: bench/side-panels.sh <build folder> [Google Benchmark options]  (a Release build is the
# fair comparison; on a busy machine --benchmark_repetitions=3 gives medians)
set -euo pipefail
build=${1:?build folder}
shift
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_side_panels" "$@"
# The Pages tab on big200k.pdf and the Fields tab on 20,000 fields beside the closed panel and the
# bare frame.
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_doc_tabs" "$@"
# The Pages tab's column jumped elsewhere on text1500.pdf and big200k.pdf until every visible cell
# shows its thumbnail, next to mutool draw of the same pages at the thumbnails' size.
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_pages_jump" "$@"
