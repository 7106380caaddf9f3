#!/usr/bin/env bash
# The host copy pass against dd on the same files: a 1024/16/63 image pair
# (504 MiB), the source random data in its first 768 cylinders and zeros in
# the last 256. drvclone copies onto an
# image it creates (kept sparse where the source has zeros) and onto an
# existing sparse image; dd onto an existing sparse image. Each run starts
# from a fresh target; the methods take turns. Reports the median time of
# each, its ratio to dd bs=1M conv=fsync, and the target's allocated size.
#   copy_bench.sh DRVCLONE [WORKDIR] [RUNS]
# WORKDIR needs about 1.1 GB (default: a temporary folder in /tmp).
set -euo pipefail
drvclone=$(realpath "$1")
work=${2:-}
runs=${3:-5}
if [[ -z "$work" ]]; then
  work=$(mktemp -d /tmp/drvclone-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

size=$((1024 * 16 * 63 * 512))
data=$((768 * 16 * 63 * 512))  # random; the last 256 cylinders zeros
if [[ ! -f source.img || $(stat -c %s source.img) != "$size" ]]; then
  head -c "$data" /dev/urandom > source.img
  head -c $((size - data)) /dev/zero >> source.img
fi
sync

fresh_target() { rm -f target.img; truncate -s "$size" target.img; sync; }
no_target() { rm -f target.img; sync; }

# Seconds (with fractions) that the command takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

run_drvclone_new() {
  "$drvclone" --hd0 source.img --hd1 target.img:1024/16/63 \
    --keys 'n0{Enter}{Enter}y' < /dev/null
}
run_drvclone() {
  "$drvclone" --hd0 source.img --hd1 target.img \
    --keys 'n0{Enter}{Enter}y' < /dev/null
}
run_dd512() { dd if=source.img of=target.img bs=512 conv=notrunc,fsync; }
run_dd1m() { dd if=source.img of=target.img bs=1M conv=notrunc,fsync; }

methods=(drvclone_new drvclone dd512 dd1m)
declare -A setup=([drvclone_new]=no_target [drvclone]=fresh_target
                  [dd512]=fresh_target [dd1m]=fresh_target)
declare -A label=([drvclone_new]="drvclone onto a new image"
                  [drvclone]="drvclone onto an existing image"
                  [dd512]="dd bs=512 conv=fsync"
                  [dd1m]="dd bs=1M conv=fsync")
declare -A times allocated
for m in "${methods[@]}"; do times[$m]=""; done
for ((i = 0; i < runs; i++)); do
  for m in "${methods[@]}"; do
    "${setup[$m]}"
    t=$(seconds "run_$m")
    cmp -s source.img target.img || { echo "$m: target differs"; exit 1; }
    times[$m]+="$t"$'\n'
    allocated[$m]=$(($(stat -c %b target.img) * $(stat -c %B target.img)))
  done
done
median() { grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
dd1m=$(median <<<"${times[dd1m]}")
printf 'copy of a 1024/16/63 image (504 MiB), median of %d runs\n' "$runs"
printf '  %-34s %8s %8s %12s\n' method seconds "/dd 1M" "allocated"
for m in "${methods[@]}"; do
  t=$(median <<<"${times[$m]}")
  printf '  %-34s %8.3f %8.3f %9d KiB\n' "${label[$m]}" "$t" \
    "$(awk -v a="$t" -v b="$dd1m" 'BEGIN { print a / b }')" \
    $((allocated[$m] / 1024))
done
