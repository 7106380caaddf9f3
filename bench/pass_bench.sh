#!/usr/bin/env bash
# drvclone's copy and test passes against their peers on the same files, in
# paired runs that take turns, the first of each pair alternating: the copy
# pass against `dd bs=1M conv=fsync`, the test pass against `cmp` of the two
# images. Two image pairs: 1024/16/63
# (504 MiB) and 1024/255/63 (7.84 GiB), or the largest pair the folder has
# room for. Reports the median time of each, the median of the per-pair
# ratios, drvclone's peak resident memory, and, where valgrind is installed,
# an instruction profile of both passes on a small pair.
#   pass_bench.sh DRVCLONE [WORKDIR] [RUNS]
# RUNS (default 5) paired runs per measurement. WORKDIR (default: a folder
# in /tmp) needs room for the images: 17 GB for the large pair.
set -euo pipefail
source "$(dirname "$0")/bench_common.sh"
drvclone=$(realpath "$1")
runs=${3:-5}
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
fresh_target() {  # bytes
  rm -f target.img
  truncate -s "$1" target.img
  sync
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

# Copy pass and dd in turns, each on a fresh sparse target; the target
# must equal the source after every run. The one that goes first changes
# from pair to pair: a run is timed a little differently after the other
# tool than after itself.
copy_ours() {  # heads bytes
  fresh_target "$2"
  measure "${drvclone_pass[@]}" "target.img:1024/$1/63" --keys "$copy_keys"
  cmp -s source.img target.img || { echo "drvclone: target differs"; exit 1; }
  t=$elapsed
  peaks+="$peak"$'\n'
}
copy_theirs() {  # heads bytes
  fresh_target "$2"
  measure "${dd_copy[@]}"
  cmp -s source.img target.img || { echo "dd: target differs"; exit 1; }
  u=$elapsed
}
bench_copy() {  # heads bytes
  local ours="" theirs="" ratios="" peaks="" i t u
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
      copy_theirs "$@"
      copy_ours "$@"
    else
      copy_ours "$@"
      copy_theirs "$@"
    fi
    ours+="$t"$'\n'
    theirs+="$u"$'\n'
    ratios+="$(ratio "$t" "$u")"$'\n'
  done
  report "copy pass" "dd bs=1M conv=fsync" "$ours" "$theirs" "$ratios" "$peaks"
}

# Test pass and cmp in turns on the two equal images the copy left, the
# first changing from pair to pair as above.
test_ours() {  # heads
  measure "${drvclone_pass[@]}" "target.img:1024/$1/63" --keys "$test_keys"
  t=$elapsed
  peaks+="$peak"$'\n'
}
test_theirs() {
  measure cmp source.img target.img
  u=$elapsed
}
bench_test() {  # heads
  local ours="" theirs="" ratios="" peaks="" i t u
  for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
      test_theirs
      test_ours "$1"
    else
      test_ours "$1"
      test_theirs
    fi
    ours+="$t"$'\n'
    theirs+="$u"$'\n'
    ratios+="$(ratio "$t" "$u")"$'\n'
  done
  report "test pass" "cmp" "$ours" "$theirs" "$ratios" "$peaks"
}

report() {  # what peer ours theirs ratios peaks
  printf '  drvclone %-10s %8.3f s   %-20s %8.3f s   ratio %s   peak RSS %d KiB\n' \
    "$1" "$(median <<<"$3")" "$2" "$(median <<<"$4")" \
    "$(median <<<"$5")" "$(largest <<<"$6")"
}

bench_pair() {  # heads
  local bytes=$((1024 * $1 * 63 * sector))
  make_source source.img "$bytes"
  printf '1024/%d/63 (%d MiB), median of %d paired runs\n' \
    "$1" $((bytes >> 20)) "$runs"
  bench_copy "$1" "$bytes"
  bench_test "$1"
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

# ---- The runs

bench_pair 16
large=$(heads_that_fit)
if ((large == 0)); then
  echo "no room in $work for a pair larger than 504 MiB"
else
  ((large == 255)) ||
    echo "no room in $work for the 1024/255/63 pair; the largest that fits:"
  ((large == 16)) || bench_pair "$large"
fi
profile
