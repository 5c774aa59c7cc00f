#!/usr/bin/env bash
# Decoding a 20,000,000-pixel RGBA PNG and a 20,000,000-pixel GIF into sample planes, next to
# ImageMagick's `convert F rgba:/dev/null` on the same files in the same run, with the peak
# memory (maximum resident set, GNU time) of each. Target: faster than ImageMagick, with a peak
# below twice the decoded planes (4 bytes a pixel: colour and alpha).
#   bench/xfa-image-vs-convert.sh [path/to/folvex_bench_xfa_image] [RUNS]
# The program should come from a Release build (default build/release).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-$here/../build/release/bench/folvex_bench_xfa_image}
runs=${2:-3}
for tool in convert /usr/bin/time; do
  command -v $tool >/dev/null || { echo "xfa-image-vs-convert: $tool is not installed" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "xfa-image-vs-convert: build $bench first (Release)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# 5,000 × 4,000 pixels each: a half-transparent gradient PNG and a GIF of a few hundred colours.
convert -size 5000x4000 gradient:'#123456-#fedcba' -depth 8 -alpha set -channel A \
  -evaluate set 60% +channel PNG32:"$out/big.png"
convert -size 5000x4000 plasma:fractal -seed 7 -colors 200 "$out/big.gif"

# Best wall time of the runs and the peak memory of the best run.
measure() {
  local best="" best_kb=""
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" >/dev/null
    read -r t kb <"$out/time.txt"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; best_kb=$kb; fi
  done
  echo "$best $best_kb"
}

planes_mib=$((20000000 * 4 / 1048576))
for f in big.png big.gif; do
  read -r im_s im_kb <<<"$(measure convert "$out/$f" rgba:/dev/null)"
  read -r ours_s ours_kb <<<"$(measure "$bench" --decode="$out/$f")"
  printf '%-36s %10s %12s\n' "$f ($(($(stat -c %s "$out/$f") / 1000000)) MB)" "best s" "peak MiB"
  printf '%-36s %10s %12s\n' "convert $f rgba:/dev/null" "$im_s" "$((im_kb / 1024))"
  printf '%-36s %10s %12s\n' "folvex XFA image decode" "$ours_s" "$((ours_kb / 1024))"
  awk -v a="$ours_s" -v b="$im_s" -v c="$ours_kb" -v p="$planes_mib" \
    'BEGIN{printf "time ratio %.2f (target below 1), peak %.2f × the decoded planes (target below 2)\n\n", a/b, c/1024/p}'
done
"$bench" --benchmark_counters_tabular=true
