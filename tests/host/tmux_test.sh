#!/usr/bin/env bash
# drvclone in a real terminal, tmux panes:
# - 80 x 27: clones one image onto a new one through the dialog with keys
#   sent to the pane, checks the screen (text, colours, the drive line),
#   compares the images, and checks that the terminal is left as it was
#   found (settings, cursor, colours);
# - a single Esc during a long test pass (and the progress in the drive line);
# - mouse clicks at the source and translation questions;
# - 80 x 25: the drive line in the title and printed after the end;
# - 60 x 20: the request for a bigger terminal, and the run going on after
#   a resize;
# - a shrink at the source question: the Esc that waives the request is not
#   the program's Esc.
#   tmux_test.sh DRVCLONE
set -euo pipefail
drvclone=$(realpath "$1")
session=drvclone
source "$(dirname "$0")/tmux_pane.sh"

cd "$work"
# 20/16/63 (10.3 MB) of data the copy must carry over byte for byte.
head -c $((20 * 16 * 63 * 512)) /dev/urandom > source.img

# The pane runs a shell script: settings before, drvclone, settings after.
write_pane_script "\"$drvclone\" --hd0 source.img --hd1 target.img:20/16/63 --screen screen.txt"
t -f /dev/null new-session -d -s "$session" -x 80 -y 27 "bash pane.sh"

wait_for "Shall we proceed with the test first?"
row26=$(t capture-pane -p -t "$session" | sed -n 26p)
[[ "$row26" == *"0:img source.img 10.3MB 20/16/63"* ]] || fail "drive line: $row26"
# target.img is made by this run: the line calls it new and empty.
[[ "$row26" == *"1:new target.img 10.3MB 20/16/63 empty"* ]] || fail "drive line: $row26"
# The banner: yellow (bright, 93) on blue (44).
t capture-pane -p -e -t "$session" | sed -n 3p | grep -qF $'\e[93m\e[44m' ||
  t capture-pane -p -e -t "$session" | sed -n 3p | grep -qE $'\e\\[(0;)?93;44m' ||
  fail "banner colours"

answer_copy_dialog
t send-keys -t "$session" y
wait_for "AFTER"

[[ $(cat status) == 0 ]] || fail "exit status $(cat status)"
cmp source.img target.img || fail "the images differ"

pane=$(t capture-pane -p -t "$session")
for line in "Number of cylinders to clone: 19" \
            "Copying cylinder 19, head 15, sector 63" "Done!" \
            "0 sectors on source drive found bad." \
            "0 sectors on target drive are bad."; do
  grep -qxF -- "   $line" <<<"$pane" || fail "final screen lacks: $line"
done
# The final screen stays; the screen file holds the same 25 rows.
diff <(head -25 <<<"$pane" | sed 's/ *$//') screen.txt || fail "screen file"
check_terminal_restored

# Each further run in a fresh pane of its own: pane NAME COLUMNS ROWS ARGS...
pane() {
  local name=$1 columns=$2 rows=$3
  shift 3
  session=$name
  rm -f status
  printf '"%s" %s --screen screen.txt; echo $? > status; printf AFTER; sleep 600\n' \
    "$drvclone" "$*" > "$name.sh"
  t new-session -d -s "$name" -x "$columns" -y "$rows" "bash $name.sh"
}
send() { for k in "$@"; do t send-keys -t "$session" "$k"; sleep 0.05; done; }

# A single Esc during the pass stops it at once (no second key needed).
# Test mode on sparse images of 1024/64/63 (2 GiB): long enough (seconds
# even on a fast machine), nothing written.
truncate -s $((1024 * 64 * 63 * 512)) big0.img big1.img
pane esc 80 27 --hd0 big0.img --hd1 big1.img
wait_for "Shall we proceed with the test first?"
send y
wait_for "Which drive is the source, 0 or 1?"
send 0
wait_for "To clone the entire drive press Enter."
send Enter
wait_for "Default is 0:"
send Enter
wait_for "Testing cylinder"
# The drive line shows the pass's progress: share, rate, time left.
sleep 0.5
t capture-pane -p -t esc | sed -n 26p | grep -qE '[0-9]+% [0-9.]+ MiB/s [0-9:]+ left' ||
  fail "no progress in the drive line"
send Escape
wait_for "AFTER"
[[ $(cat status) == 1 ]] || fail "exit status $(cat status) after Esc"
grep -qxF "   Program aborted!" screen.txt || fail "no Program aborted!"
grep -qF "Testing cylinder 1023, head 63, sector 63" screen.txt &&
  fail "the pass ran to its end"

# A mouse click: ignored at the source question, "No" at the translation
# question. The pane reads the click as the terminal reports it (X10 mouse
# report: button, column, row, each plus 32).
click() {
  t send-keys -t "$session" -l $'\e[M +&'
  t send-keys -t "$session" -l $'\e[M#+&'
}
rm -f target.img
pane click 80 27 --hd0 source.img --hd1 target.img:20/16/63
wait_for "Shall we proceed with the test first?"
send n
wait_for "Which drive is the source, 0 or 1?"
click
sleep 0.3
send 0
wait_for "To clone the entire drive press Enter."
send Enter
wait_for "Default is 0:"
send 5 Enter
wait_for "[Yes/No]?"
click
wait_for "WARNING! All data on target drive will be destroyed!"
send y
wait_for "AFTER"
# Read as Esc, the first click would have ended the run with status 1.
[[ $(cat status) == 0 ]] || fail "exit status $(cat status) with clicks"
grep -qF "The default is don't translate. [Yes/No]? No" screen.txt ||
  fail "the click did not answer No"

# 80 x 25: the screen fills the terminal; the drive line comes once after
# the end, below the final screen.
pane rows25 80 25 --hd0 source.img --hd1 target.img
wait_for "Shall we proceed with the test first?"
[[ $(t capture-pane -p -t rows25 | sed -n 25p) == "" ]] || fail "row 25 covered"
# tmux's terminal description has a title: the drive line stands there.
[[ $(t display -p -t rows25 '#{pane_title}') == *"0:img source.img"* ]] ||
  fail "title: $(t display -p -t rows25 '#{pane_title}')"
send "$(printf '\x1b')"  # Esc is ignored here
send F3
wait_for "AFTER"
[[ $(cat status) == 0 ]] || fail "exit status $(cat status) after F3"
t capture-pane -p -t rows25 | grep -qF "0:img source.img" ||
  fail "the drive line was not printed after the end"
t capture-pane -p -t rows25 | grep -qF "Hard Drive Cloning Utility" ||
  fail "the final screen is gone"

# Too small: a line asks for room and the program waits; a resize lets it
# go on.
pane small 60 20 --hd0 source.img --hd1 target.img
wait_for "needs a terminal of at least 80 x 25"
t resize-window -t small -x 80 -y 27
wait_for "Shall we proceed with the test first?"
send F3
wait_for "AFTER"
[[ $(cat status) == 0 ]] || fail "exit status $(cat status) after the resize"

# The request says Esc goes on as it is: at the source question (where Esc
# would end the run with status 1) that Esc must not reach the program.
pane shrunk 80 27 --hd0 source.img --hd1 target.img
wait_for "Shall we proceed with the test first?"
send n
wait_for "Which drive is the source, 0 or 1?"
t resize-window -t shrunk -x 60 -y 20
wait_for "needs a terminal of at least 80 x 25"
send "$(printf '\x1b')"
t resize-window -t shrunk -x 80 -y 27
sleep 0.3
send F3
wait_for "AFTER"
[[ $(cat status) == 0 ]] || fail "exit status $(cat status): the waiving Esc reached the program"
echo "PASS"
