#!/usr/bin/env bash
# The seam probe in DOSBox: a hard-drive image as 80h whose first sector says
# "PROBEIMG", two keys typed, then the probe's screen and exit code compared
# with probe.expected.txt and 42, and its write checked in the image.
#   probe_test.sh DOS_DIR WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
mkdir -p "$work"
image=$work/hd0.img
# 10 cylinders, 16 heads, 63 sectors: above 2880 KiB, as DOSBox treats
# smaller images as floppies whatever -size says.
rm -f "$image"
truncate -s $((10 * 16 * 63 * 512)) "$image"
printf 'PROBEIMG' | dd of="$image" conv=notrunc status=none
status=0
"$here/run_dosbox.sh" --work "$work" --hd0 "$image:16:10" --keys "316E 1C0D" \
  --expect-exit 42 --expect-text "$here/probe.expected.txt" \
  "$dos/PROBE.COM" || status=$?
[ "$status" -eq 0 ] || exit "$status"
written=$(dd if="$image" bs=512 skip=1 count=1 status=none | head -c 19)
if [ "$written" != "SEAM WROTE SECTOR 2" ]; then
  echo "probe_test: sector 2 of the image holds \"$written\"" >&2
  exit 1
fi
echo "probe_test: passed"
