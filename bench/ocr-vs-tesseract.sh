#!/usr/bin/env bash
# Text recognition of 20 scanned pages at 300 dpi next to `tesseract --psm 1` over the same
# pages as PNG files (one invocation over a list file, the same model files), in one run, each
# pinned to the same processor: one job at most 0.9 times the peer's time; two jobs on two
# threads and two processors at most 0.55 times. Then a text layer of 100,000 words, written
# faster than pdftotext reads it back. For reference it also times the peer with its OpenMP teams
# held to one thread (OMP_THREAD_LIMIT=1): pinned to one processor, its default team of four
# spins at barriers against itself, which our jobs never do.
# Usage: bench/ocr-vs-tesseract.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
/usr/bin/python3 "$here/../engine/tests/ocr/scan_fixtures.py" "$out" --pages 20
ls "$out"/bench-*.png > "$out/list.txt"
models="$build/ocr/models"
mkdir -p "$out/peer-models"
ln -s "$(readlink -f "$models/text-recognition.traineddata")" "$out/peer-models/eng.traineddata"
ln -s "$(readlink -f "$models/text-detection.traineddata")" "$out/peer-models/osd.traineddata"
bench="$build/bench/folvex_bench_ocr_jobs"

seconds() { # the wall-clock seconds of a command
  python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print("%.3f" % (time.perf_counter() - start))
PY
}
peer=$(seconds taskset -c 0 tesseract "$out/list.txt" "$out/peer" --psm 1 --tessdata-dir "$out/peer-models" -l eng)
serial=$(OMP_THREAD_LIMIT=1 seconds taskset -c 0 tesseract "$out/list.txt" "$out/serial" --psm 1 --tessdata-dir "$out/peer-models" -l eng)
one=$(seconds taskset -c 0 "$bench" recognize "$out/bench-scans.pdf" 1)
two=$(seconds taskset -c 0,1 "$bench" recognize "$out/bench-scans.pdf" 2)
taskset -c 0 "$bench" recognize "$out/bench-scans.pdf" 1 | sed 's/^/folvex: /'
echo "peer words: $(wc -w < "$out/peer.txt")"
python3 -c "
import sys
peer, one, two, serial = map(float, sys.argv[1:])
print(f'tesseract --psm 1, 20 pages, one processor: {peer:.2f} s')
print(f'one job, one processor:   {one:.2f} s = {one/peer:.2f} x (target 0.9)')
print(f'two jobs, two processors: {two:.2f} s = {two/peer:.2f} x (target 0.55)')
print(f'for reference, tesseract with OMP_THREAD_LIMIT=1: {serial:.2f} s; one job = {one/serial:.2f} x, two jobs = {two/serial:.2f} x of it')
" "$peer" "$one" "$two" "$serial"

"$bench" layer "$out/layer.pdf"
read_back=$(seconds pdftotext "$out/layer.pdf" "$out/layer.txt")
echo "pdftotext reads it back: $read_back s"
