#!/usr/bin/env bash
# DRVCLONE.COM in DOSBox, run by STATECHK, which compares the interrupt 1Bh,
# 01h and 03h vectors, the Ctrl-Break state, the cursor shape and the
# keyboard buffer's head and tail after the run with those before it. F3,
# typed before, ends drvclone at its first prompt with exit code 0; it was
# waiting when drvclone started, so it is waiting again afterwards.
#   console_state_test.sh DOS_DIR WORK_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
status=0
"$here/run_dosbox.sh" --work "$work" --copy "$dos/DRVCLONE.COM" \
  --keys "3D00" --expect-exit 0 "$dos/STATECHK.COM" DRVCLONE.COM || status=$?
[ "$status" -eq 0 ] || exit "$status"
grep -q "STATE RESTORED, exit code 0000" "$work/screen.txt" || {
  echo "console_state_test: drvclone did not end with exit code 0" >&2
  exit 1
}
echo "console_state_test: passed"
