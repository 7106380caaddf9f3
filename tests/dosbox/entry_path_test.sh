#!/usr/bin/env bash
# The programs' entry path up to the processor floor runs on an 8086: in
# each linked program, every instruction from _start to realmode_floor_met
# is an 8086 one (no operand- or address-size prefix, no FS or GS, no
# two-byte opcode, none of the 186 additions).
#   entry_path_test.sh PROGRAM.elf...
set -euo pipefail
objdump=${OBJDUMP:-objdump}
failed=0
for elf in "$@"; do
  start=$(nm "$elf" | awk '$3 == "_start" { print $1 }')
  stop=$(nm "$elf" | awk '$3 == "realmode_floor_met" { print $1 }')
  if [ -z "$start" ] || [ -z "$stop" ]; then
    echo "entry_path_test: $elf has no _start or realmode_floor_met" >&2
    failed=1
    continue
  fi
  listing=$("$objdump" -d -m i8086 --start-address=0x$start \
    --stop-address=0x$stop "$elf")
  # Lines "address:<TAB>bytes<TAB>instruction"; continuation lines of long
  # instructions have no instruction field and no opcode of their own.
  bad=$(printf '%s\n' "$listing" | awk -F'\t' '
    NF >= 3 && $1 ~ /^ *[0-9a-f]+:$/ {
      n = split($2, b, " ")
      i = 1
      while (i <= n && b[i] ~ /^(26|2e|36|3e|f0|f2|f3)$/) i++
      op = b[i]
      if (op ~ /^(0f|6[0-9a-f]|c0|c1|c8|c9)$/) print
      count++
    }
    END { if (count == 0) print "no instructions found" }')
  if [ -n "$bad" ]; then
    echo "entry_path_test: $elf runs other than 8086 code before the processor floor:" >&2
    printf '%s\n' "$bad" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "entry_path_test: passed"
