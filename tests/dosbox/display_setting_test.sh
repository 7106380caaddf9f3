#!/usr/bin/env bash
# The floppy variant's census in DOSBox (FLPCONS.COM, the floppy console
# test program, with /LCD on its command line): ZO.INI in the program's
# folder C:\ is read and written back through the real DOS file services.
# Enter, typed before, ends the program at its key wait.
#   display_setting_test.sh DOS_DIR WORK_DIR CASE
#     CASE record: a 30-byte file; byte 16 becomes 1, the rest is kept
#     short:  a 10-byte file; it grows to 23 bytes with zero bytes
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dos=$1
work=$2
case=$3
mkdir -p "$work"
work=$(cd "$work" && pwd)
fixture=$work/fixture
mkdir -p "$fixture"
case "$case" in
  record)
    printf 'ABCDEFGHIJKLMNOP\000QRSTUVWXYZ0123' >"$fixture/ZO.INI"
    printf 'ABCDEFGHIJKLMNOP\001QRSTUVWXYZ0123' >"$fixture/expected"
    ;;
  short)
    printf 'abcdefghij' >"$fixture/ZO.INI"
    printf 'abcdefghij\000\000\000\000\000\000\001\000\000\000\000\000\000' \
      >"$fixture/expected"
    ;;
  *) echo "display_setting_test: unknown case $case" >&2; exit 1 ;;
esac
status=0
"$here/run_dosbox.sh" --work "$work/run" --copy "$fixture/ZO.INI" \
  --keys "1C0D" --expect-exit 0 "$dos/FLPCONS.COM" /LCD || status=$?
[ "$status" -eq 0 ] || exit "$status"
if ! cmp "$fixture/expected" "$work/run/c/ZO.INI"; then
  echo "display_setting_test: ZO.INI after the run:" >&2
  od -An -tx1 "$work/run/c/ZO.INI" >&2
  exit 1
fi
echo "display_setting_test: $case passed"
