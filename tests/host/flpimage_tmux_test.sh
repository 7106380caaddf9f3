#!/usr/bin/env bash
# flpimage in a real terminal: a tmux pane of 80 x 27. Images floppy.img
# (drive A:) into TAVO-IMG.FIL, then writes that image onto a blank
# floppy in drive B:, answering the questions with keys sent to the pane;
# checks the screen (text, banner colour, the drive line), compares the
# images, and checks that the terminal is left as it was found; then
# SIGQUIT at a question; the shell's text gone from every row under the
# terminal descriptions of screen, tmux and xterm; and the request for a
# bigger terminal in a small one.
#   flpimage_tmux_test.sh FLPIMAGE
set -euo pipefail
flpimage=$(realpath "$1")
session=flpimage
source "$(dirname "$0")/tmux_pane.sh"

cd "$work"
head -c 1474560 /dev/urandom > floppy.img
truncate -s 1474560 blank.img  # a blank floppy in drive B:

# A server of its own for each run: a new one on the old socket could meet
# the old server still going away.
new_server() {
  t kill-server 2>/dev/null || true
  runs=$((${runs:-0} + 1))
  socket="$work/tmux-$runs.sock"
}

# flpimage with arguments in a fresh pane: settings before, its status,
# settings after; waits for the first question.
start() {  # ARGUMENT...
  new_server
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

# A shell that filled the terminal with rows of X: none of it stays once
# the banner shows, whatever the terminal description (screen and tmux have
# no background colour erase) and whether or not there is a row to spare.
# Each pane has a drive with no floppy and a folder of its own, which no
# lock holds while the server before goes away.
for term in screen tmux-256color xterm-256color; do
  for rows in 25 27; do
    new_server
    mkdir "$work/$term-$rows"
    cat > leftover.sh <<PANE
for i in \$(seq 30); do printf 'X%.0s' \$(seq 79); echo; done
TERM=$term "$flpimage" --fda :1.44M --dir "$work/$term-$rows"
sleep 600
PANE
    t -f /dev/null new-session -d -s "$session" -x 80 -y "$rows" "bash leftover.sh"
    wait_for "Choose floppy type from 360K [1], 720K [2], 1.2M [3], 1.44M [4]:"
    # The screen may still be arriving: the text has 2 s to go.
    for _ in $(seq 20); do
      pane=$(t capture-pane -p -t "$session")
      grep -qF XXXXXXXX <<<"$pane" || break
      sleep 0.1
    done
    ! grep -qF XXXXXXXX <<<"$pane" || fail "TERM=$term, $rows rows: the shell's text stayed"
    [[ $(head -1 <<<"$pane") == "Floppy Cloning Utility, Copyright"* ]] ||
      fail "TERM=$term, $rows rows: the banner is not on the first row"
  done
done

# Too small: the request names the program that asks.
new_server
mkdir "$work/small"
t -f /dev/null new-session -d -s "$session" -x 60 -y 20 \
  "\"$flpimage\" --fda :1.44M --dir \"$work/small\"; sleep 600"
wait_for "flpimage needs a terminal of at least 80 x 25"
echo "PASS"
