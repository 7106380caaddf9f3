#!/usr/bin/env bash
# FLPIMAGE.COM in DOSBox with a raw floppy image as firmware drive 00h and
# the image file on drive C:. Every sector of the floppy image names its
# cylinder, head and sector, so a misplaced or skipped sector shows.
#   flpimage_test.sh DOS_DIR WORK_DIR CASE
# CASE: image360, image1440 (the floppy imaged into TAVO-IMG.FIL, compared
# byte for byte), overwrite360 (as image360 over a larger image file, whose
# overwrite is accepted: none of its bytes may stay), writeback1440 (TAVO-IMG.FIL written onto a blank floppy
# image, compared byte for byte after DOSBox has ended) or emptydrive (no
# floppy in drive A: and an image file on C:, the overwrite accepted: the
# run fails, and the image file is left as it was).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
case_name=$3

make_floppy() {  # FILE TAG CYLINDERS SECTORS
  perl -e '
    my ($file, $tag, $cylinders, $sectors) = @ARGV;
    open(my $out, ">:raw", $file) or die "cannot create $file\n";
    for my $c (0 .. $cylinders - 1) {
      for my $h (0 .. 1) {
        for my $s (1 .. $sectors) {
          my $line = sprintf("%s C=%02u H=%u S=%02u\r\n", $tag, $c, $h, $s);
          print $out substr($line x (int(512 / length($line)) + 1), 0, 512);
        }
      }
    }
    close $out or die "cannot write $file\n";
  ' "$@"
}

# Key words: 1 0231h, 4 0534h, i 1769h, r 1372h, a 1E61h, y 1579h.
exit_code=0 final="Operation completed."
case "$case_name" in
  image360) cylinders=40 sectors=9 keys="0231 1769 1E61" ;;
  image1440) cylinders=80 sectors=18 keys="0534 1769 1E61" ;;
  overwrite360) cylinders=40 sectors=9 keys="0231 1769 1E61 1579" ;;
  writeback1440) cylinders=80 sectors=18 keys="0534 1372 1E61" ;;
  emptydrive) cylinders=40 sectors=9 keys="0231 1769 1E61 1579"
    exit_code=1 final="Operation failed." ;;
  *) echo "flpimage_test: unknown case $case_name" >&2; exit 1 ;;
esac

rm -rf "$work"
mkdir -p "$work"
make_floppy "$work/pattern.img" FLOPPY "$cylinders" "$sectors"
copies=()
floppy_options=()
if [ "$case_name" = emptydrive ]; then
  cp "$work/pattern.img" "$work/TAVO-IMG.FIL"
  copies=(--copy "$work/TAVO-IMG.FIL")
elif [ "$case_name" = overwrite360 ]; then
  make_floppy "$work/TAVO-IMG.FIL" OLDIMAGE 80 18
  copies=(--copy "$work/TAVO-IMG.FIL")
  cp "$work/pattern.img" "$work/floppy.img"
  floppy_options=(--floppy-raw "$work/floppy.img")
elif [ "$case_name" = writeback1440 ]; then
  cp "$work/pattern.img" "$work/TAVO-IMG.FIL"
  copies=(--copy "$work/TAVO-IMG.FIL")
  head -c "$(stat -c %s "$work/pattern.img")" /dev/zero >"$work/floppy.img"
  floppy_options=(--floppy-raw "$work/floppy.img:$sectors:$cylinders")
else
  cp "$work/pattern.img" "$work/floppy.img"
  floppy_options=(--floppy-raw "$work/floppy.img")
fi

status=0
"$here/run_dosbox.sh" --work "$work/run" --tools "$dos" \
  "${floppy_options[@]}" "${copies[@]}" --keys "$keys" \
  --expect-exit "$exit_code" \
  --timeout 90 "$dos/FLPIMAGE.COM" || status=$?
[ "$status" -ne 77 ] || exit 77
[ -f "$work/run/screen.txt" ] || exit 1

failed=0
if ! grep -qx "$final" "$work/run/screen.txt"; then
  echo "flpimage_test: no \"$final\" on the screen" >&2
  failed=1
fi
if [ "$case_name" = emptydrive ]; then
  if ! grep -qx 'x\{80\}' "$work/run/screen.txt"; then
    echo "flpimage_test: the sectors are not all marked x" >&2
    failed=1
  fi
  if ! cmp "$work/pattern.img" "$work/run/c/TAVO-IMG.FIL" >&2; then
    echo "flpimage_test: the image file was changed" >&2
    failed=1
  fi
elif [ "$case_name" = writeback1440 ]; then
  if ! cmp "$work/pattern.img" "$work/floppy.img" >&2; then
    echo "flpimage_test: the floppy image differs from TAVO-IMG.FIL" >&2
    failed=1
  fi
else
  if ! cmp "$work/pattern.img" "$work/run/c/TAVO-IMG.FIL" >&2; then
    echo "flpimage_test: TAVO-IMG.FIL differs from the floppy image" >&2
    failed=1
  fi
  if ! cmp "$work/pattern.img" "$work/floppy.img" >&2; then
    echo "flpimage_test: the floppy image was changed" >&2
    failed=1
  fi
fi
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ] || exit 1
echo "flpimage_test: passed ($case_name)"
