#!/usr/bin/env bash
# The application's full frame (one document, the palette open) next to the window shell's bare
# frame, on a private virtual display with the software GL driver, in the same run.
# Usage: bench/app-frame.sh <build folder> [benchmark flags, e.g. --benchmark_filter=ImagePages]
# (a Release build is the fair comparison)
# The print dialog's frames: their p99_ms at most 1.3 × the p99_ms of the same document's
# frames without a dialog (the *NoDialog rows), inputs from ../shared/bench/make-inputs.sh.
# A picture signature carried by the pointer: BM_SignatureDrag's p99_ms at most 1.5 × the p99_ms
# of BM_SignatureStill (the same document, the signature selected and still); the page beneath
# is drawn by the preview's own pool, never on the window's thread. BM_SignatureBareFrame is the
# clear-and-swap frame of the same run.
# Frames while the optimisation job runs on the optimiser's image-heavy pages: p99_ms at most
# 1.3 × the same document's frames with no job (ImagePagesNoJob), beside the bare frame. Most of
# those no-job frames repeat the screen and are not drawn; the ImagePagesDrawn* rows draw every
# frame, without and with the job, to tell the GL driver's cost of a drawn frame from the job's.
# The frames while a 500-page dynamic XFA form opens and is laid out on "folvex-xfa-open"
# (BM_XfaOpening, opened again whenever its layout has arrived): p99_ms at most 1.5 × the p99_ms
# of BM_XfaBareFrame, the clear-and-swap frame of the same run; BM_XfaOpen is the same form's
# frames once laid out and open, the application's own cost of showing it.
# The frames while a dynamic XFA form opens whose "initialize" script loops until it is abandoned,
# spending the opening pass's whole script budget on "folvex-xfa-open" (BM_XfaLoopingOpening,
# opened again whenever it has arrived; "abandoned" counts the openings that said so): p99_ms at
# most 1.5 × the p99_ms of BM_XfaBareFrame; BM_XfaLoopingOpen is the same form once open.
# Frames while a batch over files runs on its own thread, started again whenever it has reported
# ("Mark as Confidential" over three 20 MB files, BM_BatchFrames/Marking; text recognition of
# three four-page 300-dpi scans, BM_BatchFrames/Recognizing): p99_ms at most 1.5 × the p99_ms of
# BM_BatchFrames/BareFrame, the clear-and-swap frame of the same run; NoRun is the application
# with no run, and the *Drawn rows draw every frame, to tell the GL driver's share from the run's.
set -euo pipefail
build=${1:?build folder}
shift
here=$(cd "$(dirname "$0")" && pwd)
inputs=${FOLVEX_BENCH_INPUTS:-/tmp/bench-inputs}
mkdir -p "$inputs"
[ -f "$inputs/image-pages.pdf" ] ||
  /usr/bin/python3 "$here/../optimize/tests/reportlab_image_pages.py" "$inputs/image-pages.pdf"
[ -f "$inputs/xfa-large.pdf" ] || /usr/bin/python3 "$here/xfa_large_form.py" "$inputs/xfa-large.pdf"
[ -f "$inputs/xfa-looping.pdf" ] ||
  /usr/bin/python3 "$here/xfa_large_form.py" "$inputs/xfa-looping.pdf" 20 --looping-initialize
[ -f "$inputs/batch-scans/bench-scans.pdf" ] || { mkdir -p "$inputs/batch-scans" &&
  /usr/bin/python3 "$here/../engine/tests/ocr/scan_fixtures.py" "$inputs/batch-scans" --pages 4; }
# The copies the jobs make are offered to a file dialog that always answers "cancelled".
dialogs=$(mktemp)
trap 'rm -f "$dialogs"' EXIT
export FOLVEX_BENCH_INPUTS="$inputs" FOLVEX_FILE_DIALOG="script:$dialogs"
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" "$build/bench/folvex_bench_app_frame" "$@"
