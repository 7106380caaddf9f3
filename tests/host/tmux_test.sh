#!/usr/bin/env bash
# drvclone in a real terminal: a tmux pane of 80 x 27. Clones one image onto
# a new one through the dialog with keys sent to the pane, checks the screen
# (text, colours, the drive line), compares the images, and checks that the
# terminal is left as it was found (settings, cursor, colours).
#   tmux_test.sh DRVCLONE
set -euo pipefail
drvclone=$(realpath "$1")
session=drvclone
source "$(dirname "$0")/tmux_pane.sh"

cd "$work"
# 20/16/63 (10.3 MB) of data the copy must carry over byte for byte.
head -c $((20 * 16 * 63 * 512)) /dev/urandom > source.img

# The pane runs a shell script: settings before, drvclone, settings after.
cat > pane.sh <<PANE
stty -g > before.stty
"$drvclone" --hd0 source.img --hd1 target.img:20/16/63 --screen screen.txt
echo \$? > status
stty -g > after.stty
printf 'AFTER'
sleep 600
PANE
t -f /dev/null new-session -d -s "$session" -x 80 -y 27 "bash pane.sh"

wait_for "Shall we proceed with the test first?"
row26=$(t capture-pane -p -t "$session" | sed -n 26p)
[[ "$row26" == *"0:img source.img 10.3MB 20/16/63"* ]] || fail "drive line: $row26"
[[ "$row26" == *"1:img target.img 10.3MB 20/16/63"* ]] || fail "drive line: $row26"
# The banner: yellow (bright, 93) on blue (44).
t capture-pane -p -e -t "$session" | sed -n 3p | grep -qF $'\e[93m\e[44m' ||
  t capture-pane -p -e -t "$session" | sed -n 3p | grep -qE $'\e\\[(0;)?93;44m' ||
  fail "banner colours"

t send-keys -t "$session" n
wait_for "Which drive is the source, 0 or 1?"
t send-keys -t "$session" 0
wait_for "To clone the entire drive press Enter."
t send-keys -t "$session" Enter
wait_for "Type number of first cylinder to start. Default is 0:"
t send-keys -t "$session" Enter
wait_for "WARNING! All data on target drive will be destroyed!"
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
echo "PASS"
