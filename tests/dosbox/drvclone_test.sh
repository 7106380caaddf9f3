#!/usr/bin/env bash
# DRVCLONE.COM in DOSBox on two hard-drive images: 80h holds the source
# pattern, 81h the target pattern (every sector names its drive's tag and its
# cylinder, head and sector, so a misplaced or skipped sector shows). The
# case folder gives the keys typed (keys.txt, hex words), the exit code
# (exit_code.txt), the 25 rows left on screen (screen.txt), their attributes
# (attributes.txt, as screen_attributes.pl renders them) and what must become
# of the target image (target.txt: "copied" = identical to the source,
# "unchanged" = byte for byte as before, "first-sector" = the source's first
# sector, the rest as before). The source must stay unchanged.
#   drvclone_test.sh DOS_DIR WORK_DIR CASE_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
case_dir=$3

# 10 cylinders x 16 heads x 63 sectors = 5 MiB: DOSBox takes an image of
# 2880 KiB or less for a floppy whatever -size says.
heads=16
cylinders=10

make_image() {  # FILE TAG
  perl -e '
    my ($file, $tag, $heads, $cylinders) = @ARGV;
    open(my $out, ">:raw", $file) or die "cannot create $file\n";
    for my $c (0 .. $cylinders - 1) {
      for my $h (0 .. $heads - 1) {
        for my $s (1 .. 63) {
          my $line = sprintf("%s C=%04u H=%03u S=%02u\r\n", $tag, $c, $h, $s);
          print $out substr($line x (int(512 / length($line)) + 1), 0, 512);
        }
      }
    }
    close $out or die "cannot write $file\n";
  ' "$1" "$2" "$heads" "$cylinders"
}

mkdir -p "$work"
make_image "$work/source.orig" SOURCE
make_image "$work/target.orig" TARGET
cp "$work/source.orig" "$work/hd0.img"
cp "$work/target.orig" "$work/hd1.img"

keys=$(tr -s ' \t\r\n' ' ' <"$case_dir/keys.txt")
exit_code=$(tr -dc '0-9' <"$case_dir/exit_code.txt")
target=$(tr -dc '[:lower:]-' <"$case_dir/target.txt")

# DOSBox has no IDE controller and its CMOS lists both drives: the census
# waits out the identify time-out of each (8 s) before the dialog starts.
status=0
"$here/run_dosbox.sh" --work "$work/run" --tools "$dos" --timeout 120 \
  --hd0 "$work/hd0.img:$heads:$cylinders" \
  --hd1 "$work/hd1.img:$heads:$cylinders" --keys "$keys" \
  --expect-exit "$exit_code" --expect-text "$case_dir/screen.txt" \
  "$dos/DRVCLONE.COM" || status=$?
[ "$status" -ne 77 ] || exit 77
# Without a screen DOSBox did not get through the run: nothing more to check.
[ -f "$work/run/screen.bin" ] || exit 1

failed=0
if ! perl "$here/screen_attributes.pl" "$work/run/screen.bin" \
  >"$work/attributes.txt" ||
  ! diff -u "$case_dir/attributes.txt" "$work/attributes.txt" >&2; then
  echo "drvclone_test: screen attributes differ (diff above)" >&2
  failed=1
fi
if ! cmp "$work/source.orig" "$work/hd0.img" >&2; then
  echo "drvclone_test: the source image (80h) was changed" >&2
  failed=1
fi
case "$target" in
  copied) want=$work/source.orig ;;
  unchanged) want=$work/target.orig ;;
  first-sector)
    want=$work/first-sector.want
    { head -c 512 "$work/source.orig"; tail -c +513 "$work/target.orig"; } >"$want"
    ;;
  *) echo "drvclone_test: target.txt says \"$target\"" >&2; exit 1 ;;
esac
if ! cmp "$want" "$work/hd1.img" >&2; then
  echo "drvclone_test: the target image (81h) is not $target" >&2
  failed=1
fi
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ] || exit 1
echo "drvclone_test: passed ($(basename "$case_dir"))"
