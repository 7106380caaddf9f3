#!/usr/bin/env bash
# The clone pass of DRVCLONE.COM against its floor loop (the geometry query
# and the transfer on each drive and one key poll a sector, nothing else),
# on QEMU with -icount and in DOSBox, and where the pass's instructions go.
#
#   dos_pass_bench.sh BUILD_DIR WORK_DIR [RUNS]
#
# BUILD_DIR is the build folder: its dos/ holds PASSCOST.COM and
# PASSCOST.elf, its host/ on-pc (build targets dos_PASSCOST, dos_PCDOS,
# on-pc). On QEMU, PASSCOST.COM runs under our DOS through on-pc, loaded at
# 2000:0100h, over a QEMU_CYLINDERS/16/63 pair (default 21: SeaBIOS
# reports 20, so 20,160 sectors), -icount shift=0: a virtual nanosecond is
# one instruction and the timer runs on that clock. In DOSBox it runs under
# DOS over a DOSBOX_CYLINDERS/16/63 pair (default 200), cycles=max, so its
# figures are host time. The program times its phases itself, after the
# DOS has booted and loaded it, and writes them to RESULT.TXT in its
# current directory. RUNS (default 3) runs of each. Then, with PROFILE
# not 0, one QEMU run over a 3/2/63 pair traced block by block
# (-d exec,nochain,in_asm), and the instructions of the floor loop and of
# the pass per function and a sector (trace_profile.py).
#
# Prints, per run, each phase in ns a sector (QEMU: also instructions) and
# the pass against the floor. Phases: floor and pass (cloner::ClonePass),
# taking turns a cylinder each over the whole drive, and parts of the pass's sector taken alone over 10 cylinders: diskio (the
# two DiskIO calls), console (the progress text built whole and written,
# the clear to the end of the line and the carriage return), lineend (the
# clear and the carriage return alone), keypoll and cursor (one firmware
# cursor move).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
dos=$build/dos
onpc=$build/host/on-pc
mkdir -p "$2"
work=$(cd "$2" && pwd)
runs=${3:-3}
qemu_cylinders=${QEMU_CYLINDERS:-21}
dosbox_cylinders=${DOSBOX_CYLINDERS:-200}
profile=${PROFILE:-1}
# The load segment on QEMU, above our DOS (a .COM) and its environment
# whatever their size; the profile finds the program's functions there.
segment=2000

for f in "$dos/PASSCOST.COM" "$dos/PASSCOST.elf" "$onpc"; do
  [ -f "$f" ] || { echo "dos_pass_bench: no $f (build targets dos_PASSCOST, dos_PCDOS, on-pc)" >&2; exit 1; }
done

# phase NAME sectors N counts T -> one row; a timer count is 838.096 ns.
table() {  # OUTPUT_FILE WITH_INSTRUCTIONS
  awk -v insn="$2" '
    /^phase/ {
      ns = $6 * 838.096 / $4
      if ($2 == "floor") floor = ns
      if ($2 == "pass") pass = ns
      if (insn) printf "  %-8s %7d sectors %8.0f ns = instructions a sector\n", $2, $4, ns
      else printf "  %-8s %7d sectors %8.0f ns a sector\n", $2, $4, ns
    }
    END { if (floor) printf "  pass / floor: %.3f\n", pass / floor }' "$1"
}

# Written out, not sparse: a first write into a hole costs the host more
# than a write over written blocks.
image_pair() {  # DIR CYLINDERS HEADS
  rm -f "$1/hd0.img" "$1/hd1.img"
  head -c $(($2 * $3 * 63 * 512)) /dev/zero >"$1/hd0.img"
  cp "$1/hd0.img" "$1/hd1.img"
}

# The program's lines, carriage returns taken out, into DIR/out.txt.
take_result() {  # DIR WHAT
  grep -q '^done' "$1/c/RESULT.TXT" 2>/dev/null ||
    { echo "dos_pass_bench: the $2 run did not finish; see $1" >&2; exit 1; }
  tr -d '\r' <"$1/c/RESULT.TXT" >"$1/out.txt"
}

qemu_run() {  # DIR CYLINDERS HEADS [QEMU ARGUMENT...]
  local dir=$1 geometry=$2/$3/63
  mkdir -p "$dir/c"
  image_pair "$dir" "$2" "$3"
  shift 3
  rm -f "$dir/c/RESULT.TXT"
  "$onpc" qemu "$dos/PASSCOST.COM" --hd0 "$dir/hd0.img:$geometry" \
    --hd1 "$dir/hd1.img:$geometry" --dir "$dir/c" --keys '' \
    --segment "$segment" --timeout 3600 \
    --pc-args "-icount shift=0,align=off,sleep=off $*" \
    >"$dir/on-pc.log" 2>&1 || true
  take_result "$dir" QEMU
}

dosbox_run() {  # DIR CYLINDERS
  local dir=$1 cylinders=$2
  mkdir -p "$dir/c" "$dir/home"
  image_pair "$dir" "$cylinders" 16
  cp "$dos/PASSCOST.COM" "$dir/c/"
  rm -f "$dir/c/RESULT.TXT"
  cat >"$dir/dosbox.conf" <<CONF
[sdl]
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
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[autoexec]
mount c "$dir/c"
imgmount 2 "$dir/hd0.img" -size 512,63,16,$cylinders -fs none
imgmount 3 "$dir/hd1.img" -size 512,63,16,$cylinders -fs none
c:
PASSCOST
exit
CONF
  HOME=$dir/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout 3600 dosbox -conf "$dir/dosbox.conf" -noconsole \
    >"$dir/dosbox.log" 2>&1 || true
  take_result "$dir" DOSBox
}

if command -v qemu-system-i386 >/dev/null; then
  for run in $(seq 1 "$runs"); do
    echo "QEMU -icount shift=0, $qemu_cylinders/16/63 pair, run $run:"
    qemu_run "$work/qemu$run" "$qemu_cylinders" 16
    table "$work/qemu$run/out.txt" 1
  done
else
  echo "QEMU (qemu-system-i386) is not installed: QEMU runs left out"
fi

if command -v dosbox >/dev/null; then
  for run in $(seq 1 "$runs"); do
    echo "DOSBox cycles=max, $dosbox_cylinders/16/63 pair, run $run:"
    dosbox_run "$work/dosbox$run" "$dosbox_cylinders"
    table "$work/dosbox$run/out.txt" 0
  done
else
  echo "DOSBox is not installed: DOSBox runs left out"
fi

if [ "$profile" != 0 ] && command -v qemu-system-i386 >/dev/null; then
  dir=$work/profile
  qemu_run "$dir" 3 2 -d exec,nochain,in_asm -D "$dir/trace.log"
  # The turns over two cylinders: floor 0, pass 0, pass 1, floor 1.
  echo "Instructions a sector, QEMU trace of a 3/2/63 pair:"
  echo " the floor loop, cylinder 0 (126 sectors):"
  python3 "$here/trace_profile.py" "$dir/trace.log" "$dos/PASSCOST.elf" \
    FloorSector cloner::ClonePass 126 "$segment" | sed 's/^/  /'
  echo " the pass, cylinders 0 and 1 (252 sectors):"
  python3 "$here/trace_profile.py" "$dir/trace.log" "$dos/PASSCOST.elf" \
    cloner::ClonePass FloorSector 252 "$segment" | sed 's/^/  /'
  rm -f "$dir/trace.log"
fi
