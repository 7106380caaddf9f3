#!/usr/bin/env bash
# flpimage on the host: a 1.44M floppy image file made into TAVO-IMG.FIL and
# that file written back onto a blank floppy image, each checked with cmp.
# Reports the median time of each in milliseconds (no peer) and the peak
# resident memory.
#   floppy_bench.sh FLPIMAGE [WORKDIR] [RUNS]
set -euo pipefail
flpimage=$(realpath "$1")
work=${2:-}
runs=${3:-9}
if [[ -z "$work" ]]; then
  work=$(mktemp -d /tmp/flpimage-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

size=1474560
head -c "$size" /dev/urandom > floppy.img

# Runs the command with its output dropped; sets ms (wall milliseconds)
# and peak (resident KiB).
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o rss.txt "$@" > /dev/null 2>&1 < /dev/null
  end=$(date +%s%N)
  ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  peak=$(tail -1 rss.txt)
}
median() { grep . | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

made="" written="" peaks=""
for ((i = 0; i < runs; i++)); do
  rm -f TAVO-IMG.FIL
  measure "$flpimage" --fda floppy.img --keys 4ia
  cmp -s floppy.img TAVO-IMG.FIL || { echo "image differs"; exit 1; }
  made+="$ms"$'\n'
  peaks+="$peak"$'\n'
  head -c "$size" /dev/zero > blank.img
  sync
  measure "$flpimage" --fdb blank.img:1.44M --keys 4rb
  cmp -s floppy.img blank.img || { echo "written floppy differs"; exit 1; }
  written+="$ms"$'\n'
  peaks+="$peak"$'\n'
done
printf 'flpimage, 1.44M floppy, median of %d runs\n' "$runs"
printf '  image made       %7.1f ms\n' "$(median <<<"$made")"
printf '  image written    %7.1f ms\n' "$(median <<<"$written")"
printf '  peak RSS         %7d KiB\n' "$(grep . <<<"$peaks" | sort -n | tail -1)"
