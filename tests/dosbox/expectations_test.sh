#!/usr/bin/env bash
# Runs a DOS program in DOSBox against an expectation folder holding
# keys.txt (key words to type, hex), screen.txt (the 25 rows it must leave,
# trailing blanks removed) and exit_code.txt (decimal).
#   expectations_test.sh DOS_DIR WORK_DIR PROGRAM.COM EXPECTATION_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
program=$3
expected=$4
keys=""
[ ! -f "$expected/keys.txt" ] || keys=$(tr -s ' \t\r\n' ' ' <"$expected/keys.txt")
exit_code=$(tr -dc '0-9' <"$expected/exit_code.txt")
exec "$here/run_dosbox.sh" --work "$work" --tools "$dos" --keys "$keys" \
  --expect-exit "$exit_code" --expect-text "$expected/screen.txt" \
  "$dos/$program"
