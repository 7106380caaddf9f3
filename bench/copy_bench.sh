#!/usr/bin/env bash
# The host copy pass against dd on the same files: a 1024/16/63 image pair
# (504 MiB), the source filled with data, the target created sparse before
# each run. Reports each time and its ratio to both dd runs.
#   copy_bench.sh DRVCLONE [WORKDIR] [RUNS]
# WORKDIR needs about 1.1 GB (default: a temporary folder in /tmp).
set -euo pipefail
drvclone=$(realpath "$1")
work=${2:-}
runs=${3:-3}
if [[ -z "$work" ]]; then
  work=$(mktemp -d /tmp/drvclone-bench-XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"
cd "$work"

size=$((1024 * 16 * 63 * 512))
if [[ ! -f source.img || $(stat -c %s source.img) != "$size" ]]; then
  head -c "$size" /dev/urandom > source.img
fi
sync

fresh_target() { rm -f target.img; truncate -s "$size" target.img; sync; }

# Seconds (with fractions) that the command takes.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

run_drvclone() {
  "$drvclone" --hd0 source.img --hd1 target.img:1024/16/63 \
    --keys 'n0{Enter}{Enter}y' < /dev/null
}
run_dd512() { dd if=source.img of=target.img bs=512 conv=notrunc,fsync; }
run_dd1m() { dd if=source.img of=target.img bs=1M conv=notrunc,fsync; }

# Best of runs for each, the three taking turns.
best() { grep . | sort -g | head -1; }
declare -A times
for method in drvclone dd512 dd1m; do times[$method]=""; done
for ((i = 0; i < runs; i++)); do
  for method in drvclone dd512 dd1m; do
    fresh_target
    t=$(seconds "run_$method")
    cmp -s source.img target.img || { echo "$method: target differs"; exit 1; }
    times[$method]+="$t"$'\n'
  done
done
d=$(best <<<"${times[drvclone]}")
s=$(best <<<"${times[dd512]}")
m=$(best <<<"${times[dd1m]}")
printf 'copy of a 1024/16/63 image (504 MiB), best of %d runs\n' "$runs"
printf '  drvclone copy pass       %7.3f s\n' "$d"
printf '  dd bs=512 conv=fsync     %7.3f s\n' "$s"
printf '  dd bs=1M conv=fsync      %7.3f s\n' "$m"
printf '  drvclone / dd bs=512     %7.3f\n' "$(awk -v a="$d" -v b="$s" 'BEGIN { print a / b }')"
printf '  drvclone / dd bs=1M      %7.3f\n' "$(awk -v a="$d" -v b="$m" 'BEGIN { print a / b }')"
