# Helpers the benchmarks source: the work folder, timing with peak memory,
# medians and ratios.

# Enters $1, or a temporary folder removed at the end when $1 is empty;
# prefix names the temporary folder.
enter_workdir() {  # dir prefix
  local dir=$1
  if [[ -z "$dir" ]]; then
    dir=$(mktemp -d "/tmp/$2-XXXXXX")
    trap "rm -rf '$dir'" EXIT
  fi
  mkdir -p "$dir"
  cd "$dir"
}

# Runs the command with its output dropped; sets elapsed (seconds), ms
# (milliseconds), peak (resident KiB) and cpu (user plus system seconds of
# all its threads), the last two from the kernel's account of the child.
# A command that fails ends the benchmark, with the end of its error output.
measure() {
  local start end
  start=$(date +%s%N)
  local status=0
  /usr/bin/time -f '%M %U %S' -o rss.txt "$@" > /dev/null 2> out.txt < /dev/null ||
    status=$?
  if ((status != 0)); then
    echo "failed with status $status: $*" >&2
    tail -5 out.txt >&2
    exit 1
  fi
  end=$(date +%s%N)
  elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  ms=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) / 1e6 }')
  read -r peak cpu < <(tail -1 rss.txt | awk '{ printf "%d %.2f\n", $1, $2 + $3 }')
}

# The machine's load average over the last minute.
load_now() { cut -d' ' -f1 /proc/loadavg; }

# The median of the numbers on standard input, one a line.
median() { grep . | sort -g | awk '{ v[NR] = $1 } END {
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The largest of the numbers on standard input.
largest() { grep . | sort -g | tail -1; }
# The smallest of the numbers on standard input.
smallest() { grep . | sort -g | head -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
