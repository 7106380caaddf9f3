#!/usr/bin/env bash
# DRVCLONE.COM and FLPIMAGE.COM, unchanged, on a PC that is not ours (QEMU or
# Bochs) under our DOS, through tools/on-pc: each case's images are compared
# byte for byte with what the program must have written, and its final
# screen cell for cell with the virtual PC's for the same keys (the Linux
# drvclone and flpimage, or tests/pc/vpc_reference where they have no
# option for the case).
#   pc_test.sh PC GROUP BUILD_DIR WORK_DIR
# GROUP: drvclone, flpimage, flpimage-1.2M and flpimage-empty (apart, since
# Bochs takes long over them), segment (the programs loaded so that
# SectorBuffer crosses a 64 KiB boundary), bad-sector (QEMU only), refusals
# (what on-pc must refuse or end, with nothing written).
# Exit status: 0 passed, 1 failed, 77 when the PC is not installed and CI is
# not "true" (CTest counts that as skipped).
set -uo pipefail
pc=$1
group=$2
build=$3
work=$4
onpc=$build/host/on-pc
dos=$build/dos

failed=0
fail() {
  echo "pc_test ($pc $group): $*" >&2
  failed=1
}

case $pc in
  qemu) needed=qemu-system-i386 ;;
  bochs) needed=bochs ;;
esac
if ! command -v "$needed" >/dev/null 2>&1 ||
   { [ "$pc" = bochs ] && [ ! -f /usr/share/bochs/BIOS-bochs-latest ]; }; then
  if [ "${CI:-}" = "true" ]; then
    echo "pc_test: $pc is not installed; the test needs it (tools/install-deps)" >&2
    exit 1
  fi
  echo "pc_test: $pc is not installed: test skipped"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1

# SeaBIOS keeps the last cylinder of an IDE drive for itself and reports one
# fewer; the Bochs BIOS reports them all. The virtual PC is given the
# geometry the PC's firmware reports, so that the rest compares.
reported_cylinders() {  # CYLINDERS
  if [ "$pc" = qemu ]; then echo $(($1 - 1)); else echo "$1"; fi
}

random_file() {  # FILE BYTES
  head -c "$2" /dev/urandom >"$1"
}

zero_file() {  # FILE BYTES
  rm -f "$1"
  truncate -s "$2" "$1"
}

# The virtual PC's run first: vpc_run NAME COMMAND ARGS... (its screen in
# NAME.vpc.txt, its exit status in vpc_status).
vpc_status=0
vpc_run() {
  local name=$1 command=$2
  shift 2
  vpc_status=0
  "$command" --screen "$name.vpc.txt" "$@" 2>"$name.vpc.err" || vpc_status=$?
  if [ "$vpc_status" -gt 1 ]; then
    fail "$name: the virtual PC's run ended with $vpc_status: $(cat "$name.vpc.err")"
    return 1
  fi
}

# Then the PC's: pc_run NAME EXPECTED_STATUS PROGRAM ARGS... (its screen in
# NAME.pc.txt); the arguments of the array pc_only go to the PC's run alone.
pc_only=()
pc_run() {
  local name=$1 want=$2 program=$3
  shift 3
  local status=0
  "$onpc" "$pc" "$dos/$program" --screen "$name.pc.txt" --timeout 240 \
    "${pc_only[@]}" "$@" 2>"$name.pc.err" || status=$?
  if [ "$status" -ne "$want" ]; then
    fail "$name: on-pc ended with $status, not $want: $(cat "$name.pc.err")"
    return 1
  fi
}

same_screen() {  # NAME
  if ! diff -u "$1.vpc.txt" "$1.pc.txt" >"$1.screen.diff"; then
    fail "$1: the final screen differs from the virtual PC's (- virtual PC, + $pc):"
    cat "$1.screen.diff" >&2
  fi
}

same_bytes() {  # NAME FILE EXPECTED
  cmp -s "$2" "$3" || fail "$1: $2 is not $3 byte for byte: $(cmp "$2" "$3" 2>&1)"
}

# --- drvclone: two 6-cylinder drives (16 heads, 63 sectors) ----------------
hd_bytes=$((6 * 16 * 63 * 512))
hd_geometry=$(reported_cylinders 6)/16/63

# A drvclone case on both machines, each from copies of the same two images:
# drvclone_case NAME KEYS HD1_BYTES HD1_CYLINDERS
drvclone_case() {
  local name=$1 keys=$2 hd1_bytes=$3 hd1_cylinders=$4
  random_file "$name.hd0" "$hd_bytes"
  random_file "$name.hd1" "$hd1_bytes"
  for side in pc vpc; do
    cp "$name.hd0" "$name.$side.hd0"
    cp "$name.hd1" "$name.$side.hd1"
  done
  local g1
  g1=$(reported_cylinders "$hd1_cylinders")/16/63
  vpc_run "$name" "$build/host/drvclone" --hd0 "$name.vpc.hd0:$hd_geometry" \
    --hd1 "$name.vpc.hd1:$g1" --keys "$keys" || return
  pc_run "$name" "$vpc_status" DRVCLONE.COM --hd0 "$name.pc.hd0:6/16/63" \
    --hd1 "$name.pc.hd1:$hd1_cylinders/16/63" --keys "$keys" || return
  same_screen "$name"
  same_bytes "$name" "$name.pc.hd0" "$name.vpc.hd0"
  same_bytes "$name" "$name.pc.hd1" "$name.vpc.hd1"
}

drvclone_group() {
  # Copy 80h onto 81h, and 81h onto 80h: the copied cylinders hold the
  # source's bytes (the virtual PC's images say which).
  drvclone_case copy80 'n0{Enter}{Enter}y' "$hd_bytes" 6
  drvclone_case copy81 'n1{Enter}{Enter}y' "$hd_bytes" 6
  cmp -s -n $((5 * 16 * 63 * 512)) copy80.pc.hd0 copy80.pc.hd1 ||
    fail "copy80: the target does not hold the source's first cylinders"
  cmp -s -n $((5 * 16 * 63 * 512)) copy81.pc.hd0 copy81.pc.hd1 ||
    fail "copy81: the target does not hold the source's first cylinders"
  # Test mode writes nothing.
  drvclone_case test 'y0{Enter}{Enter}' "$hd_bytes" 6
  same_bytes test test.pc.hd1 test.hd1
  # Cylinders 2-4 translated to 0-2 on the target.
  drvclone_case range 'n04{Enter}2{Enter}yy' "$hd_bytes" 6
  cmp -s -n $((3 * 16 * 63 * 512)) -i $((2 * 16 * 63 * 512)):0 range.pc.hd0 range.pc.hd1 ||
    fail "range: target cylinders 0-2 do not hold source cylinders 2-4"
  # A target of 4 cylinders: the program asks whether to go on with the
  # first ones.
  drvclone_case smaller 'n0y{Enter}{Enter}y' $((4 * 16 * 63 * 512)) 4
  cmp -s -n $((3 * 16 * 63 * 512)) smaller.pc.hd0 smaller.pc.hd1 ||
    fail "smaller: the target does not hold the source's first cylinders"
  # A DOS older than 3.30: the program says so in a message window and ends
  # after a key (held back on the virtual PC until the window waits).
  random_file old.hd0 "$hd_bytes"
  random_file old.hd1 "$hd_bytes"
  mkdir -p old.dir
  vpc_run old "$build/tests/pc/vpc_reference" --hd0 "old.hd0:$hd_geometry" \
    --hd1 "old.hd1:$hd_geometry" --dos 3.20 --keys '{Wait 1000000}{Enter}' &&
    pc_run old "$vpc_status" DRVCLONE.COM --hd0 old.hd0:6/16/63 \
      --hd1 old.hd1:6/16/63 --dir old.dir --dos 3.20 \
      --keys '{Wait 1000000}{Enter}' &&
    same_screen old
}

# --- flpimage: the four floppy types ---------------------------------------
floppy_bytes() {  # TYPE
  case $1 in 360K) echo 368640 ;; 720K) echo 737280 ;; 1.2M) echo 1228800 ;;
    1.44M) echo 1474560 ;; esac
}

# flpimage_case NAME KEYS FLOPPY_ARGUMENT_SUFFIX [-- PARAMETERS]: runs both
# machines with a copy of NAME.fd (if any) as A: and a copy of NAME.dir as
# C:; their exit statuses must agree.
flpimage_case() {
  local name=$1 keys=$2 suffix=$3
  shift 3
  for side in pc vpc; do
    rm -rf "$name.$side.dir"
    cp -r "$name.dir" "$name.$side.dir"
    [ -f "$name.fd" ] && cp "$name.fd" "$name.$side.fd"
  done
  local pc_fd=":$suffix" vpc_fd=":$suffix"
  if [ -f "$name.fd" ]; then
    pc_fd="$name.pc.fd$suffix"
    vpc_fd="$name.vpc.fd$suffix"
  fi
  vpc_run "$name" "$build/host/flpimage" --fda "$vpc_fd" \
    --dir "$name.vpc.dir" --keys "$keys" "$@" || return
  pc_run "$name" "$vpc_status" FLPIMAGE.COM --fda "$pc_fd" --dir "$name.pc.dir" \
    --keys "$keys" "$@" || return
  same_screen "$name"
  if ! diff -r "$name.vpc.dir" "$name.pc.dir" >/dev/null; then
    fail "$name: the folder differs from the virtual PC's: $(diff -rq "$name.vpc.dir" "$name.pc.dir")"
  fi
  if [ -f "$name.fd" ]; then same_bytes "$name" "$name.pc.fd" "$name.vpc.fd"; fi
}

# Making an image of each type and writing it back: floppy_types TYPE...
floppy_types() {
  for type in "$@"; do
    local n
    case $type in 360K) n=1 ;; 720K) n=2 ;; 1.2M) n=3 ;; 1.44M) n=4 ;; esac
    local bytes
    bytes=$(floppy_bytes $type)
    # Making an image: TAVO-IMG.FIL holds the floppy.
    mkdir -p "make$n.dir"
    random_file "make$n.fd" "$bytes"
    flpimage_case "make$n" "${n}IA" ""
    same_bytes "make$n" "make$n.pc.dir/TAVO-IMG.FIL" "make$n.fd"
    # Writing it back onto a blank floppy.
    mkdir -p "back$n.dir"
    random_file "back$n.dir/TAVO-IMG.FIL" "$bytes"
    zero_file "back$n.fd" "$bytes"
    flpimage_case "back$n" "${n}RA" ""
    same_bytes "back$n" "back$n.pc.fd" "back$n.dir/TAVO-IMG.FIL"
  done
}

flpimage_group() {
  floppy_types 360K 720K 1.44M
  # A write-protected target: nothing is written, the operation fails.
  mkdir -p locked.dir
  random_file locked.dir/TAVO-IMG.FIL 1474560
  zero_file locked.fd 1474560
  flpimage_case locked 4RA ":ro"
  same_bytes locked locked.pc.fd locked.fd
  [ "$vpc_status" -eq 1 ] || fail "locked: the write-back did not fail"
  # ZO.INI's display setting, turned on and off by the switches (Esc ends
  # the dialog at once); the file ends read-only.
  for sw in /LCD /LCDOFF; do
    local name=zo${sw#/}
    mkdir -p "$name.dir"
    printf 'ZO-SETTINGS-0123\001ABCDEF' >"$name.dir/ZO.INI"
    [ "$sw" = /LCD ] && printf 'ZO-SETTINGS-0123\000ABCDEF' >"$name.dir/ZO.INI"
    random_file "$name.fd" 1474560
    flpimage_case "$name" '{Esc}' "" -- "$sw"
    local want=0
    [ "$sw" = /LCD ] && want=1
    [ "$(od -An -tu1 -j16 -N1 "$name.pc.dir/ZO.INI" | tr -d ' ')" = "$want" ] ||
      fail "$name: byte 16 of ZO.INI is not $want after $sw"
    grep -q '^01 ZO.INI$' "$name.pc.dir/.dosattr" 2>/dev/null ||
      fail "$name: ZO.INI is not read-only after $sw"
  done
}

# An empty drive: every sector fails. The Bochs BIOS waits out each one
# in emulated time (3 minutes for a 1.44M drive here), so Bochs gets a 360K
# drive.
empty_drive_group() {
  local type=1.44M key=4
  [ "$pc" = bochs ] && type=360K key=1
  mkdir -p empty.dir
  flpimage_case empty "${key}IA" "$type"
}

# --- the load segment: the transfer buffer across a 64 KiB boundary --------
# The segment that puts the start of the program's transfer area (the room
# the buffer is placed in, SectorRoom; SectorBuffer itself in a program that
# has no room) at linear 2FF00h or just below, across 30000h, from the
# program's map file.
crossing_segment() {  # PROGRAM
  local offset
  offset=$(awk '$2 == "disk::SectorRoom" { print $1 }' "$dos/$1.map")
  [ -n "$offset" ] ||
    offset=$(awk '$2 == "disk::SectorBuffer" { print $1 }' "$dos/$1.map")
  [ -n "$offset" ] || return 1
  printf '%X\n' $(((0x2FF00 - offset) / 16))
}

segment_group() {
  local seg
  seg=$(crossing_segment FLPIMAGE) || fail "no transfer buffer in FLPIMAGE.map"
  mkdir -p seg.dir
  random_file seg.fd 1474560
  pc_only=(--segment "$seg")
  flpimage_case seg 4IA "" && same_bytes seg seg.pc.dir/TAVO-IMG.FIL seg.fd
  pc_only=()
  seg=$(crossing_segment DRVCLONE) || fail "no transfer buffer in DRVCLONE.map"
  random_file segc.hd0 "$hd_bytes"
  zero_file segc.hd1 "$hd_bytes"
  pc_run segc 0 DRVCLONE.COM --hd0 segc.hd0:6/16/63 --hd1 segc.hd1:6/16/63 \
    --keys 'n0{Enter}{Enter}y' --segment "$seg" &&
    cmp -s -n $((5 * 16 * 63 * 512)) segc.hd0 segc.hd1 ||
    fail "segc: the copy loaded at segment $seg does not hold the source"
}

# --- a sector that answers with an I/O error (QEMU's blkdebug) -------------
bad_sector_group() {
  local name=bad lba=100  # cylinder 0, head 1, sector 38
  random_file bad.hd0 "$hd_bytes"
  zero_file bad.hd1 "$hd_bytes"
  for side in pc vpc; do
    cp bad.hd0 "bad.$side.hd0"
    cp bad.hd1 "bad.$side.hd1"
  done
  vpc_run "$name" "$build/tests/pc/vpc_reference" --hd0 "bad.vpc.hd0:$hd_geometry" \
    --hd1 "bad.vpc.hd1:$hd_geometry" --bad-sector $lba --keys 'n0{Enter}{Enter}y' || return
  pc_run "$name" "$vpc_status" DRVCLONE.COM --hd0 bad.pc.hd0:6/16/63 \
    --hd1 bad.pc.hd1:6/16/63 --keys 'n0{Enter}{Enter}y' --bad-sector $lba \
    --screenshot bad.png || return
  # QEMU's own picture of the text screen: a PNG of 720 x 400.
  [ "$(od -An -tx1 -N24 bad.png | tr -d ' \n')" = \
    89504e470d0a1a0a0000000d49484452000002d000000190 ] ||
    fail "bad: --screenshot did not give a 720 x 400 PNG"
  same_screen "$name"
  grep -q '^   1 sectors on source drive found bad\.$' bad.pc.txt ||
    fail "bad: the screen does not count the one bad sector"
  same_bytes "$name" bad.pc.hd1 bad.vpc.hd1
}

# --- refusals: exit 125 with the reason, images and folder untouched -------
# refused NAME REASON ARGUMENTS...: on-pc with ARGUMENTS ends with 125 and
# REASON in its message, and the images and the folder are as they were.
refused() {
  local name=$1 reason=$2 status=0
  shift 2
  "$onpc" "$pc" "$@" --timeout 60 2>"$name.err" >/dev/null || status=$?
  [ "$status" -eq 125 ] || fail "$name: on-pc ended with $status, not 125"
  grep -q -- "$reason" "$name.err" ||
    fail "$name: the message is not \"$reason\": $(cat "$name.err")"
  same_bytes "$name" r.hd0 r.orig
  same_bytes "$name" r.hd1 r.orig
  [ -z "$(ls r.dir)" ] || fail "$name: the folder was written: $(ls r.dir)"
}

refusals_group() {
  random_file r.orig "$hd_bytes"
  cp r.orig r.hd0
  cp r.orig r.hd1
  mkdir -p r.dir big.dir
  truncate -s 40M big.dir/BIG.DAT
  head -c 70000 /dev/zero >BIG.COM
  cp /dev/null EMPTY.COM
  local drv=$dos/DRVCLONE.COM drives=(--hd0 r.hd0:6/16/63 --hd1 r.hd1:6/16/63)
  local run=(--dir r.dir --keys y0)
  refused screen-drive 'is one of the drives' "$drv" "${drives[@]}" "${run[@]}" --screen r.hd1
  refused screen-program 'is the program' "$drv" "${drives[@]}" "${run[@]}" --screen "$drv"
  refused one-image 'are one file' "$drv" --hd0 r.hd0:6/16/63 --hd1 ./r.hd0:6/16/63 "${run[@]}"
  refused dos-trailing '--dos takes' "$drv" "${drives[@]}" "${run[@]}" --dos 6.22x
  refused not-com 'is not a .COM' "$dos/DRVCLONE.map" "${drives[@]}" "${run[@]}"
  refused too-large 'a .COM takes' BIG.COM "${drives[@]}" "${run[@]}"
  refused empty-program 'a .COM takes' EMPTY.COM "${drives[@]}" "${run[@]}"
  refused no-folder 'is not a folder' "$drv" "${drives[@]}" --dir r.missing --keys y0
  refused big-file 'larger than the PC' "$drv" "${drives[@]}" --dir big.dir --keys y0
  refused low-segment 'outside the free memory' "$drv" "${drives[@]}" "${run[@]}" --segment 10
  refused high-segment 'outside the free memory' "$drv" "${drives[@]}" "${run[@]}" --segment 9F00
  refused key-word 'unknown key name' "$drv" "${drives[@]}" --dir r.dir --keys '{Bogus}'
  [ -e r.missing ] && fail "no-folder: on-pc made the folder"
  # A signal during the run (the program waits for a key here): the PC is
  # ended, on-pc exits 128+N, and the images keep their bytes.
  local sig number
  for sig in TERM INT HUP; do
    "$onpc" "$pc" "$drv" "${drives[@]}" --dir r.dir --keys n --timeout 60 \
      2>"signal-$sig.err" &
    local onpc_pid=$! child="" status=0
    for _ in $(seq 100); do
      child=$(pgrep -P "$onpc_pid" | head -1)
      [ -n "$child" ] && break
      sleep 0.1
    done
    sleep 2
    kill -"$sig" "$onpc_pid"
    wait "$onpc_pid" || status=$?
    number=$(kill -l "$sig")
    [ "$status" -eq $((128 + number)) ] ||
      fail "signal $sig: on-pc ended with $status, not $((128 + number)): $(cat "signal-$sig.err")"
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
      fail "signal $sig: the PC ($child) still runs"
      kill -KILL "$child"
    fi
    ls r.hd0.lock r.hd1.lock >/dev/null 2>&1 &&
      fail "signal $sig: the PC left its locks on the images"
    rm -f r.hd0.lock r.hd1.lock
    same_bytes "signal $sig" r.hd0 r.orig
    same_bytes "signal $sig" r.hd1 r.orig
  done
  if [ "$pc" = bochs ]; then
    touch r.hd0.lock
    refused bochs-lock 'r.hd0.lock (remove it then)' "$drv" "${drives[@]}" "${run[@]}"
    rm -f r.hd0.lock
  fi
}

case $group in
  drvclone) drvclone_group ;;
  flpimage) flpimage_group ;;
  flpimage-1.2M) floppy_types 1.2M ;;
  flpimage-empty) empty_drive_group ;;
  segment) segment_group ;;
  bad-sector) bad_sector_group ;;
  refusals) refusals_group ;;
  *) fail "unknown group $group" ;;
esac

[ "$failed" -eq 0 ] || exit 1
echo "pc_test ($pc $group): passed"
