#!/usr/bin/env bash
# The runners over files beside their peers, in one run:
# - "Mark as Confidential" over 40 copies of a 20 MB file next to `qpdf --overlay` of a one-page
#   stamp onto each: at most 1.0 times the time, and peak memory (GNU time) at most 3 times one
#   input;
# - batch recognition of 20 one-page 300-dpi scans next to `tesseract --psm 1` over the same pages
#   as PNG files, both pinned to the same processor: at most 1.0 times.
# Usage: bench/batch-runs-vs-peers.sh <build folder>  (a Release build is the fair comparison)
set -euo pipefail
build=${1:?build folder}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bench/folvex_bench_batch_runs"
[ -x "$bench" ] || { echo "batch-runs-vs-peers: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
mkdir -p "$out/big" "$out/marked" "$out/overlaid" "$out/scans"

# A one-page file holding a 20 MB picture of noise (stored raw, so nobody gains by compressing),
# and the stamp the peer lays over each page.
/usr/bin/python3 - "$out/big/file-00.pdf" "$out/stamp.pdf" <<'PY'
import os, sys
from reportlab.pdfgen import canvas
side = 4600
data = os.urandom(side * side)
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 4 0 R >> >> /Contents 5 0 R >>",
        b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Length %d >>\nstream\n" % (side, side, len(data)) + data + b"\nendstream",
        b"<< /Length 32 >>\nstream\nq 612 0 0 792 0 0 cm /Im Do Q   \nendstream"]
out, offsets = bytearray(b"%PDF-1.7\n"), []
for i, o in enumerate(objs, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
c = canvas.Canvas(sys.argv[2], pagesize=(612, 792))
c.setFillGray(0.6)
c.setFont("Helvetica-Bold", 72)
c.translate(306, 396)
c.rotate(45)
c.drawCentredString(0, 0, "CONFIDENTIAL")
c.save()
PY
for i in $(seq -w 1 39); do cp "$out/big/file-00.pdf" "$out/big/file-$i.pdf"; done
input_kb=$(( $(stat -c %s "$out/big/file-00.pdf") / 1024 ))

seconds() { # the wall-clock seconds of a command
  python3 - "$@" <<'PY'
import subprocess, sys, time
start = time.perf_counter()
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
print("%.3f" % (time.perf_counter() - start))
PY
}
overlay_all() {
  for f in "$out"/big/*.pdf; do
    qpdf "$f" --overlay "$out/stamp.pdf" -- "$out/overlaid/$(basename "$f")"
  done
}
export -f overlay_all
export out
peer=$(seconds bash -c overlay_all)
ours=$(seconds "$bench" action "$out/big" "$out/marked")
rm -f "$out"/marked/*
peak_kb=$(/usr/bin/time -v -o "$out/time.txt" "$bench" action "$out/big" "$out/marked" |
          cut -c1-60 | sed 's/^/folvex: /' >&2
          sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/time.txt")
rm -rf "$out/big" "$out/marked" "$out/overlaid"

# Twenty one-page scans, and their pictures for the peer.
/usr/bin/python3 "$here/../engine/tests/ocr/scan_fixtures.py" "$out" --pages 20
/usr/bin/python3 - "$out" <<'PY'
import glob, os, sys
from reportlab.pdfgen import canvas
out = sys.argv[1]
for png in sorted(glob.glob(os.path.join(out, "bench-[0-9]*.png"))):
    c = canvas.Canvas(os.path.join(out, "scans", os.path.basename(png)[:-4] + ".pdf"), pagesize=(400, 420))
    c.drawImage(png, 0, 0, width=400, height=420)
    c.save()
PY
ls "$out"/bench-[0-9]*.png > "$out/list.txt"
models="$build/ocr/models"
mkdir -p "$out/peer-models" "$out/searchable"
ln -s "$(readlink -f "$models/text-recognition.traineddata")" "$out/peer-models/eng.traineddata"
ln -s "$(readlink -f "$models/text-detection.traineddata")" "$out/peer-models/osd.traineddata"
ocr_peer=$(seconds taskset -c 0 tesseract "$out/list.txt" "$out/peer" --psm 1 --tessdata-dir "$out/peer-models" -l eng)
ocr_ours=$(seconds taskset -c 0 "$bench" ocr "$out/scans" "$out/searchable")
rm -rf "$out/searchable"; mkdir -p "$out/searchable"
taskset -c 0 "$bench" ocr "$out/scans" "$out/searchable" | sed 's/^/folvex: /'

python3 -c "
import sys
peer, ours, peak, one, ocr_peer, ocr_ours = map(float, sys.argv[1:])
print(f'qpdf --overlay over 40 x 20 MB: {peer:.2f} s')
print(f'Mark as Confidential over them: {ours:.2f} s = {ours/peer:.2f} x (target 1.0)')
print(f'its peak memory: {peak/1024:.0f} MB = {peak/one:.2f} x one input (target 3)')
print(f'tesseract --psm 1, 20 pages, one processor: {ocr_peer:.2f} s')
print(f'batch recognition of them, one processor: {ocr_ours:.2f} s = {ocr_ours/ocr_peer:.2f} x (target 1.0)')
" "$peer" "$ours" "$peak_kb" "$input_kb" "$ocr_peer" "$ocr_ours"
