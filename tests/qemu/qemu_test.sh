#!/usr/bin/env bash
# The direct IDE path on QEMU: IDECHECK.COM under our DOS, through
# tools/on-pc, with two raw IDE hard-drive images on the primary channel
# (80h master, 81h slave); the lines the program writes to IDECHECK.TXT are
# compared with what the images hold before and after the run, and the
# commands the drives were sent (on-pc's --ide-trace, from QEMU's trace)
# with the ones the program's steps send. Writes are slowed down
# (--throttle-writes), so that a command sent while a drive is still
# writing is lost, as a real drive loses it.
#   qemu_test.sh BUILD_DIR WORK_DIR
# Exit status: 0 passed, 1 failed, 77 when QEMU is not installed and CI is
# not "true" (CTest counts that as skipped).
set -euo pipefail
build=$1
work=$2

fail() {
  echo "qemu_test: $*" >&2
  exit 1
}

if ! command -v qemu-system-i386 >/dev/null 2>&1; then
  if [ "${CI:-}" = "true" ]; then
    fail "QEMU (qemu-system-i386) is not installed; the test needs it (apt-get install qemu-system-x86)"
  fi
  echo "qemu_test: QEMU (qemu-system-i386) is not installed: test skipped"
  exit 77
fi

program=$build/dos/IDECHECK.COM
[ -f "$program" ] || fail "no $program"

rm -rf "$work"
mkdir -p "$work/c"

# 20 cylinders x 16 heads x 63 sectors, every sector naming its drive and
# linear number; the first sector holds a partition table with the
# signature: on hd0 the second entry is active (80h), on hd1 no entry is
# (00h, 81h, 00h, 00h). The entries describe one partition over the drive,
# in the geometry on-pc gives QEMU.
make_image() {  # FILE TAG INDICATORS
  perl -e '
    my ($file, $tag, @indicators) = @ARGV;
    my ($cyls, $heads, $secs) = (20, 16, 63);
    my $count = $cyls * $heads * $secs;
    open(my $out, ">:raw", $file) or die "cannot create $file\n";
    for my $lba (0 .. $count - 1) {
      my $line = sprintf("%s LBA=%06u\r\n", $tag, $lba);
      my $sector = substr($line x (int(512 / length($line)) + 1), 0, 512);
      if ($lba == 0) {
        for my $e (0 .. 3) {
          my $entry = pack("C C C C C C C C V V", hex($indicators[$e]),
                           1, 1, 0, 0x06, $heads - 1, 0xC0 | $secs,
                           ($cyls - 1) & 0xFF, $secs, $count - $secs);
          substr($sector, 0x1BE + 16 * $e, 16) = $entry;
        }
        substr($sector, 510, 2) = "\x55\xAA";
      }
      print $out $sector;
    }
    close $out or die "cannot write $file\n";
  ' "$@"
}

make_image "$work/hd0.orig" DRIVE80 00 80 00 00
make_image "$work/hd1.orig" DRIVE81 00 81 00 00
cp "$work/hd0.orig" "$work/hd0.img"
cp "$work/hd1.orig" "$work/hd1.img"

# 512 bytes a second for both drives together: after the first sector,
# each sector written keeps its drive busy for about a second (QEMU ignores
# a command while the drive is busy).
status=0
"$build/host/on-pc" qemu "$program" --hd0 "$work/hd0.img:20/16/63" \
  --hd1 "$work/hd1.img:20/16/63" --dir "$work/c" --keys '' \
  --throttle-writes 512 --ide-trace "$work/trace.txt" --timeout 60 \
  >"$work/on-pc.out" 2>"$work/on-pc.err" || status=$?
[ "$status" -eq 0 ] ||
  fail "on-pc ended with $status: $(cat "$work/on-pc.err"); findings so far: $(cat "$work/c/IDECHECK.TXT" 2>/dev/null)"

# What the program must have found, from the images themselves.
perl -MCompress::Zlib -e '
  my ($w) = @ARGV;
  sub sector {
    my ($file, $lba) = @_;
    open(my $in, "<:raw", $file) or die "cannot open $file\n";
    seek($in, $lba * 512, 0);
    read($in, my $s, 512) == 512 or die "short read of $file\n";
    return $s;
  }
  sub crc { sprintf("%08X", crc32($_[0])) }
  my %orig = ("80" => "$w/hd0.orig", "81" => "$w/hd1.orig");
  my %final = ("80" => "$w/hd0.img", "81" => "$w/hd1.img");
  print "start\n";
  print "cmos12=FF model=FC\n";
  for my $d ("80", "81") {
    for my $s (1 .. 4) {
      print "bios $d $s ok=1 crc=", crc(sector($orig{$d}, $s - 1)), "\n";
    }
  }
  print "probe 81 0 ide=1 biosonly=0 allowed=0 count=2 active=0\n";
  print "probe 80 0 ide=1 biosonly=0 allowed=0 count=2 active=1\n";
  for my $d ("80", "81") {
    for my $s (1 .. 2) {
      print "direct-read $d $s ok=1 direct=1 same=1 crc=",
            crc(sector($orig{$d}, $s - 1)), "\n";
    }
  }
  for my $d ("80", "81") {
    print "direct-write $d 3 ok=1 direct=1 crc=",
          crc(sector($final{$d}, 2)), "\n";
    print "next-read $d 4 ok=1 direct=1 same=1\n";
    print "readback $d 3 ok=1 same=1\n";
  }
  print "scan 80 1 ok=1 active=1 direct=1\n";
  print "scan 81 1 ok=1 active=0 direct=1\n";
  print "activate 81 1 ok=1 direct=1 crc=", crc(sector($final{"81"}, 0)), "\n";
  print "scan 81 1 ok=1 active=1 direct=1\n";
  print "lost-read 80 5 ok=1 direct=0 crc=", crc(sector($orig{"80"}, 4)), "\n";
  print "done\n";
' "$work" >"$work/expected.txt"

failed=0
if ! diff -u "$work/expected.txt" "$work/c/IDECHECK.TXT" >&2; then
  echo "qemu_test: the program found otherwise (diff above: expected, seen)" >&2
  failed=1
fi

# The images changed exactly where the program wrote: sector 3 of each
# drive holds its pattern, sector 1 of hd1 its table with the third entry
# active, sectors 6 and 7 of hd0 the test's own; every other byte is as
# before.
if ! perl -e '
  my ($w) = @ARGV;
  my $bad = 0;
  for my $d (["hd0", 0x80], ["hd1", 0x81]) {
    my ($name, $drive) = @$d;
    for my $f ("orig", "img") {
      open(my $in, "<:raw", "$w/$name.$f") or die;
      local $/;
      $d->[$f eq "orig" ? 2 : 3] = <$in>;
    }
    my ($orig, $final) = @$d[2, 3];
    my $want = $orig;
    substr($want, 2 * 512, 512) =
        join("", map { chr(($_ * 7 + $drive + ($_ >> 8) * 3) & 0xFF) } 0 .. 511);
    substr($want, 0x1DE, 1) = "\x80" if $drive == 0x81;
    for my $s ($drive == 0x80 ? (6, 7) : ()) {  # the test'"'"'s own writes
      substr($want, ($s - 1) * 512, 512) =
          join("", map { chr(($_ * 7 + $s + ($_ >> 8) * 3) & 0xFF) } 0 .. 511);
    }
    if ($final ne $want) {
      print STDERR "qemu_test: $name.img is not as the program wrote it\n";
      $bad = 1;
    }
  }
  exit $bad;
' "$work"; then
  failed=1
fi

# The commands the drives were sent, as "DRIVE CMD", from the first read
# on (before it, SeaBIOS only detects the drives): 20h and 30h are the
# firmware's reads and writes, 21h, 31h and ECh the program's own direct
# reads, writes and identify commands.
awk '$2 == "20" { started = 1 } started { print ($1 == "hd0" ? "80" : "81"), $2 }' \
  "$work/trace.txt" >"$work/commands.txt"

# What the program'"'"'s steps send, in order (ide_check.cpp).
sends() {  # COUNT "DRIVE CMD"
  local i
  for ((i = 0; i < $1; i++)); do echo "$2"; done
}
{
  for d in 80 81; do sends 4 "$d 20"; done  # sectors 1-4 through the firmware
  # The probe, 81h then 80h: a firmware read, the identify, then direct
  # reads of sector 1, sector 1 again for the table, and sector 2.
  for d in 81 80; do
    sends 1 "$d 20"
    sends 1 "$d EC"
    sends 3 "$d 21"
  done
  for d in 80 81; do sends 2 "$d 21"; done  # direct reads of sectors 1-2
  # A direct write of sector 3, at once a direct read of sector 4, then
  # sector 3 read back through the firmware.
  for d in 80 81; do
    sends 1 "$d 31"
    sends 1 "$d 21"
    sends 1 "$d 20"
  done
  sends 1 "80 21"  # the scans
  sends 1 "81 21"
  sends 1 "81 20"  # the table of 81h read, written back directly, scanned
  sends 1 "81 31"
  sends 1 "81 21"
  # The test's two writes, the direct read lost behind the second, and
  # the firmware's read in its place.
  sends 2 "80 31"
  sends 1 "80 21"
  sends 1 "80 20"
} >"$work/commands.expected"
if ! diff -u "$work/commands.expected" "$work/commands.txt" >&2; then
  echo "qemu_test: the drives executed other commands (diff above: expected, seen)" >&2
  failed=1
fi

[ "$failed" -eq 0 ] || exit 1
echo "qemu_test: passed"
