#!/usr/bin/env bash
# Runs one DOS program in DOSBox, headless, and collects what it left behind.
#
#   run_dosbox.sh [options] PROGRAM.COM [ARGUMENT...]
#
#   --work DIR             scratch folder (emptied first); DIR/c is drive C:
#   --tools DIR            folder with KEYS.COM and SCRDUMP.COM
#                          (default: the program's folder)
#   --hd0 FILE:HEADS:CYLS  hard-drive image as firmware drive 80h
#   --hd1 FILE:HEADS:CYLS  hard-drive image as firmware drive 81h
#   --floppy FILE          floppy image with a FAT file system as drive A:
#   --floppy-raw FILE[:SECTORS:CYLS]
#                          floppy image as firmware drive 00h only (no DOS
#                          drive); the geometry is needed for an all-zero image
#   --copy FILE            copies FILE onto C: first (repeatable)
#   --keys "WORD ..."      key words (hex, at most 15) typed before the program
#   --expect-exit N        fail unless the exit code is N
#   --expect-text FILE     fail unless the text rendering equals FILE
#   --expect-screen FILE   fail unless the 4000-byte screen equals FILE
#   --timeout SECONDS      give up on a hanging DOSBox (default 60)
#
# Leaves in DIR: exit_code, screen.bin (B800:0000, 4000 bytes), screen.txt
# (25 lines, UTF-8, trailing blanks removed), cursor.txt ("row column"),
# dosbox.conf, dosbox.log. Images are used in place: DOSBox writes them back
# when it ends, so compare them after this script returns.
#
# Exit status: 0 done (and every expectation met), 1 failure, 77 when DOSBox
# is not installed and CI is not "true" (CTest counts that as skipped).
set -euo pipefail

fail() {
  echo "run_dosbox: $*" >&2
  exit 1
}

work="" tools="" hd0="" hd1="" floppy="" floppy_raw="" keys=""
expect_exit="" expect_text="" expect_screen="" timeout_s=60
copies=()
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --hd0) hd0=$2; shift 2 ;;
    --hd1) hd1=$2; shift 2 ;;
    --floppy) floppy=$2; shift 2 ;;
    --floppy-raw) floppy_raw=$2; shift 2 ;;
    --copy) copies+=("$2"); shift 2 ;;
    --keys) keys=$2; shift 2 ;;
    --expect-exit) expect_exit=$2; shift 2 ;;
    --expect-text) expect_text=$2; shift 2 ;;
    --expect-screen) expect_screen=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --) shift; break ;;
    -*) fail "unknown option $1" ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] || fail "usage: run_dosbox.sh [options] PROGRAM.COM [ARGUMENT...]"
program=$1
shift
arguments="$*"

dosbox=${DOSBOX:-dosbox}
if ! command -v "$dosbox" >/dev/null 2>&1; then
  if [ "${CI:-}" = "true" ]; then
    fail "DOSBox ($dosbox) is not installed; the DOSBox tests need it (apt-get install dosbox)"
  fi
  echo "run_dosbox: DOSBox ($dosbox) is not installed: test skipped"
  exit 77
fi

[ -n "$work" ] || fail "--work DIR is required"
[ -f "$program" ] || fail "no program $program"
[ -n "$tools" ] || tools=$(dirname "$program")
for tool in KEYS.COM SCRDUMP.COM; do
  [ -f "$tools/$tool" ] || fail "no $tools/$tool (build the dos_KEYS and dos_SCRDUMP targets)"
done
key_count=$(wc -w <<<"$keys")
[ "$key_count" -le 15 ] || fail "at most 15 keys fit the keyboard buffer"

mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/c" "$work/home"
rm -f "$work"/{exit_code,screen.bin,screen.txt,cursor.txt,dosbox.log}
mkdir -p "$work/c" "$work/home"

name=$(basename "$program" | tr '[:lower:]' '[:upper:]')
stem=${name%.COM}
cp "$program" "$work/c/$name"
cp "$tools/KEYS.COM" "$tools/SCRDUMP.COM" "$work/c/"
for f in "${copies[@]}"; do
  cp "$f" "$work/c/$(basename "$f" | tr '[:lower:]' '[:upper:]')"
done

# The batch file: the mount messages saved, clean screen, keys, the program,
# its exit code (the last "if errorlevel" that holds), then the screen dump.
# Nothing in between writes to the screen.
{
  echo "@echo off"
  echo "SCRDUMP"
  echo "ren SCREEN.TXT MOUNTS.TXT"
  echo "cls"
  if [ -n "$keys" ]; then
    echo "KEYS $keys"
    echo "if errorlevel 1 goto nokeys"
  fi
  echo "$stem $arguments"
  for n in $(seq 0 255); do echo "if errorlevel $n set EC=$n"; done
  echo "SCRDUMP"
  echo "echo %EC% >EXIT.TXT"
  echo "exit"
  echo ":nokeys"
  echo "echo keys >NOKEYS.TXT"
  echo "exit"
} | sed 's/$/\r/' >"$work/c/RUN.BAT"

mounts=""
mount_count=1  # C: itself
add_hard_drive() {  # index FILE:HEADS:CYLS
  local file=${2%%:*} rest=${2#*:}
  local heads=${rest%%:*} cyls=${rest#*:}
  [ -f "$file" ] || fail "no image $file"
  [[ "$heads" =~ ^[0-9]+$ && "$cyls" =~ ^[0-9]+$ ]] ||
    fail "hard-drive image wants FILE:HEADS:CYLS, got $2"
  file=$(cd "$(dirname "$file")" && pwd)/$(basename "$file")
  mounts+="imgmount $1 \"$file\" -size 512,63,$heads,$cyls -fs none"$'\n'
  mount_count=$((mount_count + 1))
}
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
[ -z "$hd0" ] || add_hard_drive 2 "$hd0"
[ -z "$hd1" ] || add_hard_drive 3 "$hd1"
if [ -n "$floppy" ]; then
  [ -f "$floppy" ] || fail "no image $floppy"
  mounts+="imgmount a \"$(absolute "$floppy")\" -t floppy"$'\n'
  mount_count=$((mount_count + 1))
fi
if [ -n "$floppy_raw" ]; then
  raw_file=${floppy_raw%%:*} raw_size=""
  if [ "$raw_file" != "$floppy_raw" ]; then
    raw_geometry=${floppy_raw#*:}
    raw_size=" -size 512,${raw_geometry%%:*},2,${raw_geometry#*:}"
  fi
  [ -f "$raw_file" ] || fail "no image $raw_file"
  mounts+="imgmount 0 \"$(absolute "$raw_file")\" -t floppy -fs none$raw_size"$'\n'
  mount_count=$((mount_count + 1))
fi

cat >"$work/dosbox.conf" <<CONF
[sdl]
fullscreen=false
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[serial]
serial1=disabled
serial2=disabled
[autoexec]
mount c "$work/c"
${mounts}c:
call RUN.BAT
exit
CONF

status=0
HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  timeout --kill-after=5 "$timeout_s" \
  "$dosbox" -conf "$work/dosbox.conf" -noconsole >"$work/dosbox.log" 2>&1 ||
  status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  fail "DOSBox did not end within $timeout_s s (hung?); see $work/dosbox.log"
fi
[ "$status" -eq 0 ] || fail "DOSBox failed with status $status; see $work/dosbox.log"
[ -f "$work/c/MOUNTS.TXT" ] || fail "the batch file did not run; see $work/dosbox.log"
mounted=$(grep -c "mounted as" "$work/c/MOUNTS.TXT" || true)
if [ "$mounted" -ne "$mount_count" ]; then
  tr -d '\r' <"$work/c/MOUNTS.TXT" >&2
  fail "$((mount_count - mounted)) of $mount_count mounts failed (DOSBox's screen above)"
fi
[ ! -f "$work/c/NOKEYS.TXT" ] || fail "KEYS could not type \"$keys\""
[ -f "$work/c/EXIT.TXT" ] || fail "$name did not come back to the batch file; see $work/dosbox.log"
[ -f "$work/c/SCREEN.BIN" ] || fail "SCRDUMP left no SCREEN.BIN"

exit_code=$(tr -dc '0-9' <"$work/c/EXIT.TXT")
echo "$exit_code" >"$work/exit_code"
cp "$work/c/SCREEN.BIN" "$work/screen.bin"
iconv -f CP437 -t UTF-8 "$work/c/SCREEN.TXT" | tr -d '\r' >"$work/screen.txt"
tr -d '\r' <"$work/c/CURSOR.TXT" >"$work/cursor.txt"
[ "$(stat -c %s "$work/screen.bin")" -eq 4000 ] || fail "screen.bin is not 4000 bytes"

echo "$name: exit code $exit_code"
cat "$work/screen.txt"

ok=1
if [ -n "$expect_exit" ] && [ "$exit_code" != "$expect_exit" ]; then
  echo "run_dosbox: exit code $exit_code, expected $expect_exit" >&2
  ok=0
fi
if [ -n "$expect_text" ] && ! diff -u "$expect_text" "$work/screen.txt" >&2; then
  echo "run_dosbox: screen text differs from $expect_text (diff above)" >&2
  ok=0
fi
if [ -n "$expect_screen" ] && ! cmp "$expect_screen" "$work/screen.bin" >&2; then
  echo "run_dosbox: screen differs from $expect_screen" >&2
  ok=0
fi
[ "$ok" -eq 1 ] || exit 1
