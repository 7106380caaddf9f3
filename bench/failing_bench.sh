#!/usr/bin/env bash
# drvclone's copy from a failing block device against GNU ddrescue -d on the
# same device: a 20/16/63 source (random data) whose sectors 5000-5007 (a
# page-aligned run) and 7257 (alone) fail, each failing read costing
# DELAY_MS (default 200) ms, as a dying disk's retries do. The device is the
# tests' own (tests/faildev/faildev_fs under a read-only loop device; root
# and /dev/fuse). Runs go in pairs, the tool that goes first changing from
# pair to pair, each onto a fresh target. For each tool: the median time,
# the failing reads the device saw (reads that met a bad sector: an EIO or a
# short read) and the bad sectors it reported, each as the range over the
# runs; drvclone's sectors that differ from ddrescue's copy.
#   failing_bench.sh FAILDEV_FS DRVCLONE [WORKDIR] [RUNS]
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
faildev_fs=$(realpath "$1")
drvclone=$(realpath "$2")
runs=${4:-5}
delay=${DELAY_MS:-200}
bad=5000-5007,7257
command -v ddrescue > /dev/null || { echo "needs GNU ddrescue"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "needs root (a FUSE mount, a loop device)"; exit 1; }
# A temporary folder of our own when none is given: the trap below undoes
# the device before anything is removed.
workdir=${3:-} made=""
if [[ -z "$workdir" ]]; then
  workdir=$(mktemp -d /tmp/failing-bench-XXXXXX)
  made=$workdir
fi
enter_workdir "$workdir" failing-bench

sectors=$((20 * 16 * 63))
head -c $((sectors * 512)) /dev/urandom > source.img
mkdir -p mnt
loop=""
cleanup() {
  [[ -n "$loop" ]] && losetup -d "$loop"
  for _ in $(seq 50); do
    mountpoint -q mnt || break
    fusermount3 -u mnt 2> /dev/null && break
    sleep 0.1
  done
}
trap 'cleanup; rm -f target.img copy.img copy.map screen.txt
      [[ -n "$made" ]] && ! mountpoint -q mnt && rm -rf "$made"' EXIT
"$faildev_fs" "$PWD/source.img" "$PWD/mnt" --bad-reads "$bad" --delay-ms "$delay"
loop=$(losetup -f --show -r -b 512 mnt/disk)

# The device's count of failing reads so far.
failing() { awk '$1 == "read_errors" || $1 == "short_reads" { n += $2 }
                 END { print n }' mnt/counts; }

run_drvclone() {
  rm -f target.img
  local before; before=$(failing)
  measure "$drvclone" --hd0 "$loop:ro" --hd1 target.img:20/16/63 \
    --keys 'n0{Enter}{Enter}y' --screen screen.txt
  d_times+="$elapsed"$'\n'
  d_reads+="$(($(failing) - before))"$'\n'
  d_bad+="$(awk '/sectors on source drive found bad/ { print $1 }' screen.txt)"$'\n'
}
run_ddrescue() {
  rm -f copy.img copy.map
  local before; before=$(failing)
  measure ddrescue -d -q "$loop" copy.img copy.map
  r_times+="$elapsed"$'\n'
  r_reads+="$(($(failing) - before))"$'\n'
  r_bad+="$(ddrescuelog -b512 -l- copy.map | wc -l)"$'\n'
}

d_times="" d_reads="" d_bad="" r_times="" r_reads="" r_bad="" ratios=""
loads="$(load_now)"$'\n'
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then run_drvclone; run_ddrescue
  else run_ddrescue; run_drvclone; fi
  ratios+="$(ratio "$(tail -1 <<<"${d_times%$'\n'}")" \
                   "$(tail -1 <<<"${r_times%$'\n'}")")"$'\n'
  loads+="$(load_now)"$'\n'
done
# Sectors of the last copy that differ from ddrescue's (its bad ones zero).
differ=$({ cmp -l target.img copy.img || true; } | awk '{ s[int(($1 - 1) / 512)] = 1 }
                                           END { print length(s) }')

span() { printf '%s to %s' "$(smallest <<<"$1")" "$(largest <<<"$1")"; }
printf 'Copy of a failing 20/16/63 device (%s bad, %d ms a failing read), %d pairs\n' \
  "$bad" "$delay" "$runs"
printf '  %-12s %8s  %-16s %s\n' tool time 'failing reads' 'bad sectors'
printf '  %-12s %7.2fs  %-16s %s\n' drvclone "$(median <<<"$d_times")" \
  "$(span "$d_reads")" "$(span "$d_bad")"
printf '  %-12s %7.2fs  %-16s %s\n' 'ddrescue -d' "$(median <<<"$r_times")" \
  "$(span "$r_reads")" "$(span "$r_bad")"
printf '  time ratio   %sx (median of the pairs)\n' "$(median <<<"$ratios")"
printf '  sectors of the last copy unlike ddrescue -d'"'"'s: %s\n' "$differ"
printf '  load         %s\n' "$(span "$loads")"
