#!/usr/bin/env bash
# flpimage in a real terminal: a tmux pane of 80 x 27. Images floppy.img
# (drive A:) into TAVO-IMG.FIL, then writes that image onto a blank
# floppy in drive B:, answering the questions with keys sent to the pane;
# checks the screen (text, banner colour, the drive line), compares the
# images, and checks that the terminal is left as it was found; then
# SIGQUIT at a question.
#   flpimage_tmux_test.sh FLPIMAGE
set -euo pipefail
flpimage=$(realpath "$1")
session=flpimage
source "$(dirname "$0")/tmux_pane.sh"

cd "$work"
head -c 1474560 /dev/urandom > floppy.img
truncate -s 1474560 blank.img  # a blank floppy in drive B:

# flpimage with arguments in a fresh pane: settings before, its status,
# settings after; waits for the first question.
start() {  # ARGUMENT...
  # A server of its own for each run: a new one on the old socket could
  # meet the old server still going away.
  t kill-server 2>/dev/null || true
  runs=$((${runs:-0} + 1))
  socket="$work/tmux-$runs.sock"
  rm -f before.stty after.stty status
  write_pane_script "\"$flpimage\" $* --screen screen.txt"
  t -f /dev/null new-session -d -s "$session" -x 80 -y 27 "bash pane.sh"
  wait_for "Choose floppy type from 360K [1], 720K [2], 1.2M [3], 1.44M [4]:"
}

# One run answering the three questions.
run() {  # KEY1 KEY2 KEY3 ARGUMENT...
  local keys=("$1" "$2" "$3")
  shift 3
  start "$@"
  # The banner: light cyan (bright, 96) on black; the question light gray.
  t capture-pane -p -e -t "$session" | sed -n 1p | grep -qE $'\e\\[(0;)?96m' ||
    fail "banner colour: $(t capture-pane -p -e -t "$session" | sed -n 1p | cat -v)"
  t send-keys -t "$session" "${keys[0]}"
  wait_for "Produce (I)mage of floppy or (R)econstruct from image? [I/R]"
  t send-keys -t "$session" "${keys[1]}"
  wait_for "In which drive is the source (or target)? [A/B]"
  t send-keys -t "$session" "${keys[2]}"
  wait_for "AFTER"
  [[ $(cat status) == 0 ]] || fail "exit status $(cat status)"
  check_terminal_restored
}

run 4 i a --fda floppy.img --fdb blank.img
cmp floppy.img TAVO-IMG.FIL || fail "TAVO-IMG.FIL is not the floppy"
pane=$(t capture-pane -p -t "$session")
row26=$(sed -n 26p <<<"$pane")
[[ "$row26" == *"A:img floppy.img 1.44M | B:img blank.img 1.44M | C: $work"* ]] ||
  fail "drive line: $row26"
grep -qxF "Operation completed." <<<"$pane" || fail "no final message"
diff <(head -25 <<<"$pane" | sed 's/ *$//') screen.txt || fail "screen file"

run 4 r b --fda floppy.img:ro --fdb blank.img
cmp floppy.img blank.img || fail "the floppy in B: is not the image"

# SIGQUIT at the last question (the terminal is raw: Ctrl-\ is a key, so
# the signal is sent): status 128+3, the terminal given back, the image
# file as it was.
cp TAVO-IMG.FIL before.fil
start --fda blank.img
t send-keys -t "$session" 4
wait_for "Produce (I)mage of floppy or (R)econstruct from image? [I/R]"
t send-keys -t "$session" i
wait_for "In which drive is the source (or target)? [A/B]"
kill -QUIT "$(pgrep -f "^$flpimage --fda blank.img")"
wait_for "AFTER"
[[ $(cat status) == 131 ]] || fail "SIGQUIT: exit status $(cat status)"
check_terminal_restored
cmp before.fil TAVO-IMG.FIL || fail "SIGQUIT changed the image file"
echo "PASS"
