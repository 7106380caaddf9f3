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
# (what on-pc must refuse or end, with nothing written; the locks it shares
# with the Linux programs; what our DOS must refuse of a program).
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
mkdir -p "$work/tmp" "$work/tmp-run"
cd "$work" || exit 1
# on-pc's own temporary folders go here (those of the runs started in the
# background to tmp-run); every run must remove its own.
export TMPDIR=$work/tmp
no_temporary_left() {  # NAME [FOLDER]
  local dir=${2:-$TMPDIR}
  [ -z "$(ls -A "$dir")" ] ||
    fail "$1: on-pc left its temporary folder: $(ls -A "$dir")"
  rm -rf "${dir:?}"/*
}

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
  # SeaBIOS's missing cylinder is said, the Bochs BIOS has none.
  local note="reports 5 of the 6 cylinders of hard drive 80h ($name.pc.hd0)"
  if [ "$pc" = qemu ]; then
    grep -qF "$note" "$name.pc.err" ||
      fail "$name: on-pc did not say the firmware keeps a cylinder back: $(cat "$name.pc.err")"
  elif grep -q 'cylinders of hard drive' "$name.pc.err"; then
    fail "$name: on-pc says Bochs keeps cylinders back: $(cat "$name.pc.err")"
  fi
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
  "$onpc" "$pc" "$@" --timeout 60 2>"$name.err" >/dev/null </dev/null ||
    status=$?
  [ "$status" -eq 125 ] || fail "$name: on-pc ended with $status, not 125"
  grep -q -- "$reason" "$name.err" ||
    fail "$name: the message is not \"$reason\": $(cat "$name.err")"
  same_bytes "$name" r.hd0 r.orig
  same_bytes "$name" r.hd1 r.orig
  [ -z "$(ls -A r.dir)" ] || fail "$name: the folder was written: $(ls -A r.dir)"
  no_temporary_left "$name"
}

# A .COM made of the given machine code (hexadecimal).
com_program() {  # FILE HEX
  perl -e 'print pack("H*", $ARGV[0])' "$2" >"$1"
}

# Runs the test program FILE (made of HEX) on the PC over folder DIR; it
# must end 0, else the run fails saying what its status means.
com_program_passes() {  # FILE DIR HEX WHAT-FAILED
  com_program "$1" "$3"
  local status=0
  "$onpc" "$pc" "$1" --dir "$2" --keys '' --timeout 60 2>"$1.err" || status=$?
  [ "$status" -eq 0 ] || fail "${1%.COM}: $4 (status $status) $(cat "$1.err")"
}

# Starts on-pc in the background on the r drives, waiting for a key, and
# waits for its PC: onpc_pid and child are set (child empty if none came).
start_waiting_run() {  # ERR_FILE|closed [ON-PC ARGUMENTS...]
  local err=$1
  shift
  local run=("$onpc" "$pc" "$dos/DRVCLONE.COM" --hd0 r.hd0:6/16/63
    --hd1 r.hd1:6/16/63 --dir r.dir --keys n --timeout 60 "$@")
  if [ "$err" = closed ]; then
    TMPDIR=$work/tmp-run "${run[@]}" >&- 2>&- &
  else
    TMPDIR=$work/tmp-run "${run[@]}" 2>"$err" &
  fi
  onpc_pid=$!
  child=""
  for _ in $(seq 100); do
    child=$(pgrep -P "$onpc_pid" | head -1)
    [ -n "$child" ] && break
    sleep 0.1
  done
  sleep 2
}

# The PC child is gone within 10 s of on-pc's end.
pc_gone() {  # NAME
  for _ in $(seq 100); do
    { [ -z "$child" ] || ! kill -0 "$child" 2>/dev/null; } && return
    sleep 0.1
  done
  fail "$1: the PC ($child) still runs"
  kill -KILL "$child"
}

# An image or folder that a Linux program or another on-pc holds is
# refused, and one on-pc holds is refused by them, each with its status.
locks_cases() {
  local drv=$dos/DRVCLONE.COM status
  cp r.orig r.other
  start_waiting_run locks.err
  refused lock-onpc 'is in use by another program (locked)' "$drv" \
    --hd0 r.other:6/16/63 --hd1 r.hd1:6/16/63 --dir empty.dir --keys y0
  status=0
  "$build/host/drvclone" --hd0 r.other:6/16/63 --hd1 r.hd1:6/16/63 \
    --keys y0 >/dev/null 2>lock-drvclone.err || status=$?
  [ "$status" -eq 2 ] && grep -q 'locked' lock-drvclone.err ||
    fail "lock-drvclone: drvclone took on-pc's image: $status $(cat lock-drvclone.err)"
  status=0
  "$build/host/flpimage" --fda :1.44M --dir r.dir --keys '{Esc}' \
    >/dev/null 2>lock-flpimage.err || status=$?
  [ "$status" -eq 2 ] && grep -q 'using this folder' lock-flpimage.err ||
    fail "lock-flpimage: flpimage took on-pc's folder: $status $(cat lock-flpimage.err)"
  kill -TERM "$onpc_pid"
  wait "$onpc_pid"
  pc_gone locks
  # The other way round: the Linux programs wait for a key on a terminal
  # of their own (script's, its input a FIFO held open here) while on-pc is
  # started.
  mkfifo keys.fifo
  exec 7<>keys.fifo
  mkdir -p held.dir
  local holder command
  for command in \
    "drvclone --hd0 r.other:6/16/63 --hd1 r.hd1:6/16/63" \
    "flpimage --fda :1.44M --dir held.dir"; do
    script -qfc "$build/host/$command" /dev/null <keys.fifo >/dev/null 2>&1 &
    holder=$!
    sleep 2
    case $command in
      drvclone*)
        refused locked-by-drvclone 'is in use by another program (locked)' \
          "$drv" --hd0 r.hd0:6/16/63 --hd1 r.hd1:6/16/63 --dir empty.dir --keys y0 ;;
      flpimage*)
        refused locked-by-flpimage 'using this folder' "$dos/FLPIMAGE.COM" \
          --fda :1.44M --dir held.dir --keys '{Esc}' ;;
    esac
    kill $(pgrep -P "$holder") 2>/dev/null
    wait "$holder" 2>/dev/null
  done
  exec 7>&-
  same_bytes locks r.other r.orig
}

# What our DOS refuses of a program: a call it does not give, a call from
# an interrupt handler (a software one that DOS calls itself, and the
# timer's), machine state not given back; each a .COM of a few bytes.
strict_dos_cases() {
  local name code reason
  while read -r name code reason; do
    com_program "$name.COM" "$code"
    refused "dos-$name" "$reason" "$name.COM" --dir r.dir --keys ''
  done <<'EOF_CASES'
call5700 B80057CD21B8004CCD21 INT 21h AX=5700h: a call this DOS does not give
ioctl4400 B80044BB0000CD21B8004CCD21 INT 21h AX=4400h: a call this DOS does not give
mux4300 B80043CD2FB8004CCD21 INT 2Fh AX=4300h: a call this DOS does not give
reenter B81025BA1001CD21BA1501B409CD21C3B430CD21CF4124 entered from an interrupt handler
timer B81C25BA0A01CD21EBFEB430CD21CF called from a hardware interrupt's handler
hook1b B81B25BA0001CD21B8004CCD21 did not give back the interrupt vector 1Bh
break B80133B201CD21B8004CCD21 did not give back DOS extended Ctrl-Break
cursor B401B90020CD10B8004CCD21 did not give back the cursor shape
keys B405B90D1CCD16B8004CCD21 did not give back the keyboard buffer
EOF_CASES
  # Ending with INT 22h-24h changed is no fault (DOS restores them from the
  # PSP); PSP 0Ah-15h must hold them as the program finds them: exit 0.
  com_program_passes psp.COM r.dir BE0A00B8223550CD21583B1C75158CC23B5402750E83C604FEC03C2575E8B8004CCD21B8014CCD21 \
    "PSP 0Ah-15h are not vectors 22h-24h as installed"
  com_program_passes hook23.COM r.dir B82325BA0001CD21B8004CCD21 \
    "a changed INT 23h failed the run"
  # Memory is DOS's chain of control blocks: the program shrinks its block
  # (4Ah), takes a block of no paragraphs (48h BX=0) and finds that block's
  # control block 'M', owned by its PSP, of size 0: exit 0.
  com_program_passes arena.COM r.dir BB0010B44ACD21722931DBB448CD217221488EC026803E00004D75168CCA2639160100750D26833E0300007505B8004CCD21B8014CCD21 \
    "the memory blocks are not a chain of control blocks"
  # The file services' rules: 15 handles (the PSP's table less the five
  # standard ones), the sixteenth open answering 04h; a hidden file found
  # only when the mask asks for it; a move before a file's start answering
  # 19h; a file opened denying all not opened again (20h): exit 0.
  mkdir -p h.dir
  echo hidden >h.dir/HIDE.TXT
  echo '02 HIDE.TXT' >h.dir/.dosattr
  com_program_passes files.COM h.dir BE0F00B43C31C9BA7E01CD21726B4E75F2B43C31C9BA7E01CD21735D83F8047558B44E31C9BA8401CD21734D83F8127548B44EB90200BA8401CD21723CB80142BB0500B9FFFFBAFFFFCD21732C83F8197527B43EBB0500CD21721EB8103DBA8901CD217214B8003DBA8901CD21730A83F8207505B8004CCD21B8014CCD21582E544D5000482A2E2A00484944452E54585400 \
    "not 15 handles, a find that ignores its mask, a move before the start or a sharing mode not kept"
  # Reading, writing and creating as both DOSes give them (the exit code
  # names the first case that failed): a write of no bytes cuts the file;
  # a read is short at the end and empty there; no create over a read-only
  # file; find first fills the record; with every handle taken a create
  # answers 04h and leaves the file as it was; 36h has the shape of DOS's
  # answer, FFFFh for a drive there is not; 5001 bytes in one write and one
  # read come back whole. NEW.DAT comes back as "ABC".
  mkdir -p w.dir
  printf ro >w.dir/RO.TXT
  printf keep >w.dir/KEEP.TXT
  echo '01 RO.TXT' >w.dir/.dosattr
  com_program_passes rw.COM w.dir bd0100b43c31c9bad102cd210f82bb0189c3bd0200b440b90500bad902cd210f82a80183f8050f85a101bd0300b8004231c9ba0300cd21b44031c9cd210f828a0185c00f858401b8024231c931d2cd2183f8030f857401bd0400b8004231c931d2cd21b43fb90a00bafc02cd210f825a0183f8030f855301813efc0241420f854901803efe02430f854001bd0500b43fb90a00cd210f82320185c00f852c01b43ecd21bd0600b43c31c9bade02cd210f83180183f8050f851101bd0700b41aba0c03cd21b44e31c9baee02cd210f82fa00803e2103200f85f100833e2603030f85e800833e2803000f85df00be2a03bfd102b90800fcf3a60f85cf00bd0800be0f00b8003dbade02cd210f82bd004e75f1b43c31c9bae502cd210f83ad0083f8040f85a600bd0900b43ebb0500cd21b8003dbae502cd210f82900089c3b43fb90a00bafc02cd2183f804757fbd0a00b43630d2cd2181f90002757083f840776b85c0746789c64e85c6756039d3775cbd0b00b436b21acd2183f8ff754ebd0c00b43ebb0600cd21b43c31c9baf402cd21723989c3b440b9891331d2cd213d89137529b8004231c931d2cd21b43fb97017ba0040cd213d8913751131f6bf0040b98913f3a67505b8004ccd2189e8b44ccd214e45572e444154004142434445524f2e545854004b4545502e545854002a2e444154004249472e44415400 \
    "a read, write or create case failed (its status names it)"
  [ "$(cat w.dir/NEW.DAT 2>/dev/null)" = ABC ] && [ "$(cat w.dir/KEEP.TXT)" = keep ] &&
    [ "$(stat -c %s w.dir/BIG.DAT 2>/dev/null)" = 5001 ] ||
    fail "rw: NEW.DAT is not ABC, KEEP.TXT was cut or BIG.DAT is not 5001 bytes"
  no_temporary_left strict-dos
}

# The folder: drive images and on-pc's outputs are never its files (the
# README's example, run where the images are), and a folder that does not
# fit is refused naming its files and --dir.
folder_cases() {
  mkdir -p here.dir many.dir
  truncate -s $((40 * 16 * 63 * 512)) here.dir/big0.img here.dir/big1.img
  echo old >here.dir/screen.txt
  local status=0
  (cd here.dir && "$onpc" "$pc" ../psp.COM --hd0 big0.img --hd1 big1.img \
    --keys '' --screen screen.txt --timeout 60) 2>here.err || status=$?
  [ "$status" -eq 0 ] ||
    fail "here: a run in the images' folder ended with $status: $(cat here.err)"
  for i in $(seq 30); do echo "$i" >"many.dir/F$i.TXT"; done
  refused many-files 'holds 30 files (.*); the DOS on the PC takes at most 24: give --dir' \
    psp.COM --dir many.dir --keys ''
  grep -q 'F17.TXT (3 bytes)' many-files.err ||
    fail "many-files: the message does not name the files: $(cat many-files.err)"
  no_temporary_left folder
}

# A closed standard stream never becomes an image or an output: on-pc
# keeps descriptors 0-2 taken (on /dev/null) before it opens anything.
closed_streams_case() {
  start_waiting_run closed
  local fd target
  for fd in 1 2; do
    target=$(readlink "/proc/$onpc_pid/fd/$fd")
    [ "$target" = /dev/null ] ||
      fail "closed-streams: on-pc's descriptor $fd is $target, not /dev/null"
  done
  kill -TERM "$onpc_pid"
  wait "$onpc_pid"
  pc_gone closed-streams
  same_bytes closed-streams r.hd0 r.orig
  same_bytes closed-streams r.hd1 r.orig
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
  refused big-file 'BIG.DAT (41943040 bytes)) take 41943040 bytes of the PC.s memory; the DOS on the PC holds at most' \
    "$drv" "${drives[@]}" --dir big.dir --keys y0
  refused low-segment 'outside the free memory' "$drv" "${drives[@]}" "${run[@]}" --segment 10
  refused high-segment 'outside the free memory' "$drv" "${drives[@]}" "${run[@]}" --segment 9F00
  refused key-word 'unknown key name' "$drv" "${drives[@]}" --dir r.dir --keys '{Bogus}'
  # The options it shares with drvclone and flpimage are scanned as theirs.
  refused unknown-option 'unknown option --bogus' "$drv" "${drives[@]}" "${run[@]}" --bogus
  refused ambiguous-option '--hd is ambiguous' "$drv" --hd r.hd0:6/16/63 "${run[@]}"
  refused empty-screen '--screen needs a value' "$drv" "${drives[@]}" "${run[@]}" --screen=
  refused twice '--dos given twice' "$drv" "${drives[@]}" "${run[@]}" --dos 5.0 --dos 6.0
  # QEMU's extras: their values checked, their file an output like the
  # others, and Bochs, which has neither, refusing them.
  refused throttle-zero '--throttle-writes takes bytes a second from 1' \
    "$drv" "${drives[@]}" "${run[@]}" --throttle-writes 0
  refused trace-drive 'is one of the drives' "$drv" "${drives[@]}" "${run[@]}" --ide-trace r.hd1
  if [ "$pc" = bochs ]; then
    refused bochs-throttle "--throttle-writes is QEMU's" "$drv" "${drives[@]}" "${run[@]}" --throttle-writes 512
    refused bochs-trace "--ide-trace is QEMU's" "$drv" "${drives[@]}" "${run[@]}" --ide-trace trace.txt
    [ -e trace.txt ] && fail "bochs-trace: on-pc wrote trace.txt"
  fi
  [ -e r.missing ] && fail "no-folder: on-pc made the folder"
  # Drives and outputs that are files the program or on-pc writes in the
  # folder, directly or through a link.
  mkdir -p w.dir empty.dir
  random_file w.dir/TAVO-IMG.FIL 1474560
  cp w.dir/TAVO-IMG.FIL w.orig
  ln -sf w.dir/TAVO-IMG.FIL w.link
  local flp=$dos/FLPIMAGE.COM
  # An output that cannot be written is refused before the program runs
  # (the image it would make in r.dir is never made).
  refused screen-no-folder 'cannot write --screen r.missing/s.txt' \
    "$flp" --fda w.orig:ro --dir r.dir --keys 4IA --screen r.missing/s.txt
  refused screen-image-file 'would be overwritten' "$flp" --dir r.dir --keys 4IA --screen r.dir/TAVO-IMG.FIL
  refused screen-settings 'would be overwritten' "$flp" --dir r.dir --keys 4IA --screen r.dir/zo.ini
  refused screen-attributes 'would be overwritten' "$flp" --dir r.dir --keys 4IA --screen r.dir/.dosattr
  refused floppy-image-file 'is a file of --dir' "$flp" --fda w.dir/TAVO-IMG.FIL --dir w.dir --keys 4IA
  refused floppy-link 'is a file of --dir' "$flp" --fda w.link --dir w.dir --keys 4IA
  same_bytes floppy-link w.dir/TAVO-IMG.FIL w.orig
  # Numbers out of range, drives that are no image files, no terminal.
  local t
  for t in 2147483648 4294967296 18446744073709551616 -1 ' 5'; do
    refused "timeout-$t" '--timeout takes seconds from 0 to 2147483647' "$drv" "${drives[@]}" "${run[@]}" --timeout "$t"
  done
  refused hd0-folder 'r.dir: is a folder, not an image file' "$drv" --hd0 r.dir --hd1 r.hd1:6/16/63 "${run[@]}"
  refused hd0-zero '/dev/zero: is a character device' "$drv" --hd0 /dev/zero --hd1 r.hd1:6/16/63 "${run[@]}"
  refused no-terminal 'give --keys' "$drv" "${drives[@]}" --dir r.dir
  # --version, and --help to a full device.
  local status=0
  "$onpc" --version >version.txt || status=$?
  [ "$status" -eq 0 ] && grep -q '^on-pc [0-9]' version.txt ||
    fail "version: on-pc --version ended with $status: $(cat version.txt)"
  status=0
  "$onpc" --help >/dev/full 2>help-full.err || status=$?
  [ "$status" -eq 125 ] ||
    fail "help-full: --help to a full device ended with $status"
  strict_dos_cases
  folder_cases
  locks_cases
  closed_streams_case
  # A signal during the run (the program waits for a key here): the PC is
  # ended, on-pc exits 128+N, and the images keep their bytes.
  local sig number
  for sig in TERM INT HUP QUIT USR1 PIPE KILL; do
    start_waiting_run "signal-$sig.err"
    status=0
    kill -"$sig" "$onpc_pid"
    wait "$onpc_pid" 2>/dev/null || status=$?
    number=$(kill -l "$sig")
    [ "$status" -eq $((128 + number)) ] ||
      fail "signal $sig: on-pc ended with $status, not $((128 + number)): $(cat "signal-$sig.err")"
    pc_gone "signal $sig"
    # What the PC and on-pc held and left: the locks, the temporary folder
    # (after SIGKILL the watcher removes them once the PC is gone).
    sleep 1
    ls r.hd0.lock r.hd1.lock >/dev/null 2>&1 &&
      fail "signal $sig: the PC left its locks on the images"
    rm -f r.hd0.lock r.hd1.lock
    flock -n r.hd1 true || fail "signal $sig: r.hd1 is still locked"
    no_temporary_left "signal $sig" "$work/tmp-run"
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
