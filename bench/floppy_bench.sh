#!/usr/bin/env bash
# flpimage on the host: a 1.44M floppy image file made into TAVO-IMG.FIL and
# that file written back onto a blank floppy image, each checked with cmp.
# Reports the median time of each in milliseconds (no peer) and the peak
# resident memory.
#   floppy_bench.sh FLPIMAGE [WORKDIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
flpimage=$(realpath "$1")
runs=${3:-9}
enter_workdir "${2:-}" flpimage-bench

size=1474560
head -c "$size" /dev/urandom > floppy.img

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
printf '  peak RSS         %7d KiB\n' "$(largest <<<"$peaks")"
