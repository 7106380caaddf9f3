#!/usr/bin/env bash
# drvclone's copy and test passes against their peers on the same files, in
# paired runs that take turns, the first of each pair alternating: the copy
# pass against `dd bs=1M conv=fsync`, the test pass against `cmp` of the two
# images. Three image pairs of random data: 1024/16/63 (504 MiB), 1024/64/63
# (2016 MiB) and 1024/255/63 (7.84 GiB), or the largest that the folder has
# room for. Every run, of either tool, starts from the same state: a fresh
# sparse target (for a copy), the source read through the page cache just
# before, everything synced. The test pass is timed twice: with both images
# in the page cache, and with neither (each dropped from it just before, so
# that other programs keep theirs). For each measurement it reports the
# median time of each tool, the median of the per-pair time ratios, the
# median CPU time (user plus system, all threads) of each and the median of
# the per-pair CPU ratios, drvclone's peak resident memory, and the
# machine's load average (one minute) seen before the runs, lowest to
# highest. Then, where perf can sample, the CPU time of one copy of the last
# pair by thread, user and kernel; where valgrind is installed, an
# instruction profile of both passes on a small pair.
#   pass_bench.sh DRVCLONE [WORKDIR] [RUNS] [HEADS]
# RUNS (default 5) paired runs per measurement; HEADS (default "16 64 255")
# the pairs, by their heads. WORKDIR (default: a folder in /tmp) needs room
# for the images: 17 GB for the large pair.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
drvclone=$(realpath "$1")
runs=${3:-5}
pairs=${4:-16 64 255}
enter_workdir "${2:-}" drvclone-pass-bench

copy_keys='n0{Enter}{Enter}y'
test_keys='y0{Enter}{Enter}y'
sector=512

# ---- Images

make_source() {  # name bytes
  if [[ ! -f "$1" || $(stat -c %s "$1") != "$2" ]]; then
    rm -f "$1"
    head -c "$2" /dev/urandom > "$1"
  fi
}
# The state every run starts from: the source (and for a test pass the
# target) read through just before, so that both tools find it in the page
# cache, and nothing left to write back.
settle() {  # files...
  cat "$@" > /dev/null
  sync
}
fresh_target() {  # bytes
  rm -f target.img
  truncate -s "$1" target.img
  settle source.img
}

# The heads of the largest pair up to 255 heads, 1024 cylinders and 63
# sectors that fits the free room with 1 GiB to spare (0: none fits).
heads_that_fit() {
  local free track=$((1024 * 63 * sector)) h
  free=$(($(df -k --output=avail . | tail -1) * 1024 - (1 << 30)))
  for h in 255 128 64 32 16; do
    if ((2 * h * track <= free)); then
      echo "$h"
      return
    fi
  done
  echo 0
}

# ---- The passes

drvclone_pass=("$drvclone" --hd0 source.img --hd1)
dd_copy=(dd if=source.img of=target.img bs=1M conv=notrunc,fsync)

# One run of each tool: sets t/u (seconds) and tc/uc (CPU seconds) for
# drvclone and its peer, and keeps drvclone's peak and the load before it.
copy_ours() {  # heads bytes
  fresh_target "$2"
  loads+="$(load_now)"$'\n'
  measure "${drvclone_pass[@]}" "target.img:1024/$1/63" --keys "$copy_keys"
  t=$elapsed tc=$cpu
  peaks+="$peak"$'\n'
  cmp -s source.img target.img || { echo "drvclone: target differs"; exit 1; }
}
copy_theirs() {  # heads bytes
  fresh_target "$2"
  loads+="$(load_now)"$'\n'
  measure "${dd_copy[@]}"
  u=$elapsed uc=$cpu
  cmp -s source.img target.img || { echo "dd: target differs"; exit 1; }
}
# The test pass from a warm page cache, or with cold set from a cold one:
# both images dropped from it, read from the disk.
cold=""
forget() {  # files...
  local f
  for f; do dd if="$f" iflag=nocache count=0 status=none; done
}
settle_images() {
  settle source.img target.img
  [[ -z $cold ]] || forget source.img target.img
  loads+="$(load_now)"$'\n'
}
test_ours() {  # heads
  settle_images
  measure "${drvclone_pass[@]}" "target.img:1024/$1/63" --keys "$test_keys"
  t=$elapsed tc=$cpu
  peaks+="$peak"$'\n'
}
test_theirs() {
  settle_images
  measure cmp source.img target.img
  u=$elapsed uc=$cpu
}

# RUNS pairs of ours and theirs, the one that goes first changing from
# pair to pair: a run is timed a little differently after the other tool
# than after itself.
bench_pairs() {  # what peer ours theirs args...
  local what=$1 peer=$2 ours=$3 theirs=$4 i t u tc uc
  local times="" peer_times="" ratios="" cpus="" peer_cpus="" cpu_ratios=""
  local peaks="" loads=""
  shift 4
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
      "$theirs" "$@"
      "$ours" "$@"
    else
      "$ours" "$@"
      "$theirs" "$@"
    fi
    times+="$t"$'\n' peer_times+="$u"$'\n' ratios+="$(ratio "$t" "$u")"$'\n'
    cpus+="$tc"$'\n' peer_cpus+="$uc"$'\n'
    cpu_ratios+="$(ratio "$tc" "$uc")"$'\n'
  done
  printf '  %-9s %7.3f s   %-20s %7.3f s   ratio %5.3f\n' \
    "$what" "$(median <<<"$times")" "$peer" "$(median <<<"$peer_times")" \
    "$(median <<<"$ratios")"
  printf '  %-9s %7.2f s   %-20s %7.2f s   ratio %5.3f   (CPU, user+system)\n' \
    "" "$(median <<<"$cpus")" "" "$(median <<<"$peer_cpus")" \
    "$(median <<<"$cpu_ratios")"
  printf '  %-9s peak RSS %d KiB, load average %s to %s\n' "" \
    "$(largest <<<"$peaks")" "$(smallest <<<"$loads")" "$(largest <<<"$loads")"
}

bench_pair() {  # heads
  local bytes=$((1024 * $1 * 63 * sector))
  make_source source.img "$bytes"
  printf '1024/%d/63 (%d MiB), median of %d paired runs\n' \
    "$1" $((bytes >> 20)) "$runs"
  bench_pairs "copy" "dd bs=1M conv=fsync" copy_ours copy_theirs "$1" "$bytes"
  bench_pairs "test" "cmp" test_ours test_theirs "$1"
  cold=yes
  bench_pairs "test cold" "cmp cold" test_ours test_theirs "$1"
  cold=""
  rm -f source.img target.img
}

# ---- The profile

# Instructions by function (self cost) of both passes on a 64/16/63 pair.
profile() {
  if ! command -v valgrind > /dev/null; then
    echo "profile: valgrind is not installed"
    return
  fi
  local bytes=$((64 * 16 * 63 * sector)) keys
  head -c "$bytes" /dev/urandom > psource.img
  for keys in "$copy_keys" "$test_keys"; do
    rm -f ptarget.img
    cp --sparse=always psource.img ptarget.img
    valgrind --tool=callgrind --callgrind-out-file=profile.out \
      "$drvclone" --hd0 psource.img --hd1 ptarget.img:64/16/63 \
      --keys "$keys" > /dev/null 2>&1 < /dev/null
    [[ $keys == "$copy_keys" ]] && echo "profile of the copy pass, 64/16/63:" \
      || echo "profile of the test pass, 64/16/63:"
    callgrind_annotate profile.out 2>/dev/null |
      awk '/PROGRAM TOTALS/ { print "  " $0; next }
           /file:function/ { on = 1; next }
           on && NF && !/^-/ && n < 15 { print "  " $0; ++n }' |
      sed -E 's/ \[[^]]*\]$//' | cut -c1-150
  done
  rm -f psource.img ptarget.img profile.out
}

# Where the CPU time of one copy goes, by thread (the emulation is
# drvclone's own, the store's threads are named store-*), in user space and
# in the kernel: perf sampling the CPU clock once a millisecond of CPU, so
# that each sample is a millisecond. Skipped where perf cannot sample.
thread_profile() {  # heads
  if ! perf stat -e cpu-clock true > /dev/null 2>&1; then
    echo "thread profile: perf cannot sample the CPU clock here"
    return
  fi
  local bytes=$((1024 * $1 * 63 * sector))
  make_source source.img "$bytes"
  fresh_target "$bytes"
  perf record -q -e cpu-clock -c 1000000 -o perf.data -- \
    "${drvclone_pass[@]}" "target.img:1024/$1/63" --keys "$copy_keys" \
    > /dev/null 2>&1 < /dev/null
  printf 'CPU of the copy pass by thread, 1024/%d/63 (perf, CPU clock), load average %s:\n' \
    "$1" "$(load_now)"
  perf script -i perf.data -F comm,ip,dso 2> /dev/null |
    awk '{ k = ($NF == "([kernel.kallsyms])") ? "kernel" : "user"; n[$1 " " k]++ }
         END { for (x in n) { split(x, p, " "); t[p[1]] += n[x] }
               for (c in t) printf "  %-14s %6.2f s   user %6.2f s   kernel %6.2f s\n",
                 c, t[c] / 1000, n[c " user"] / 1000, n[c " kernel"] / 1000 }' |
    sort
  rm -f perf.data source.img target.img
}

# ---- The runs

last=0
for heads in $pairs; do
  fits=$(heads_that_fit)
  if ((fits < heads)); then
    echo "no room in $PWD for the 1024/$heads/63 pair; the largest that fits:"
    ((fits == 0)) && { echo "  none"; continue; }
    heads=$fits
  fi
  bench_pair "$heads"
  last=$heads
done
((last)) && thread_profile "$last"
profile
