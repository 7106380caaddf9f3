#!/usr/bin/env bash
# drvclone killed with SIGKILL in the middle of a copy in a real terminal (a
# tmux pane): every sector the pane showed as copied is in the target image,
# since what the terminal shows has reached the kernel first.
#   tmux_kill_test.sh DRVCLONE
set -euo pipefail
drvclone=$(realpath "$1")
session=kill
source "$(dirname "$0")/tmux_pane.sh"

cd "$work"
cylinders=600  # 302 MiB: the pass lasts long enough to be caught
bytes=$((cylinders * 16 * 63 * 512))
head -c "$bytes" /dev/urandom > source.img
head -c "$bytes" /dev/urandom > target.img

cat > pane.sh <<PANE
echo \$\$ > pid
exec "$drvclone" --hd0 source.img --hd1 target.img
PANE
echo "set -g remain-on-exit on" > tmux.conf
t -f tmux.conf new-session -d -s "$session" -x 80 -y 27 "bash pane.sh"

wait_for "Shall we proceed with the test first?"
answer_copy_dialog

# Killed once the pane shows a random cylinder of the first third.
goal=$((10 + RANDOM % (cylinders / 3)))
t send-keys -t "$session" y
shown=""
for _ in $(seq 2000); do
  pane=$(t capture-pane -p -t "$session")
  grep -qF "Done!" <<<"$pane" && fail "the pass ended before the kill"
  shown=$(grep -oE 'Copying cylinder [0-9]+, head [0-9]+, sector [0-9]+' \
            <<<"$pane" | tail -1 || true)
  if [[ -n "$shown" ]]; then
    c=$(awk '{ print $3 + 0 }' <<<"$shown")
    ((c >= goal)) && break
  fi
  sleep 0.005
done
[[ -n "$shown" ]] || fail "no progress shown"
kill -KILL "$(cat pid)"

read -r c h s < <(sed -E 's/Copying cylinder ([0-9]+), head ([0-9]+), sector ([0-9]+)/\1 \2 \3/' <<<"$shown")
before=$(( ((c * 16 + h) * 63 + s - 1) * 512 ))
cmp -n "$before" source.img target.img ||
  fail "shown up to $shown, but the target differs before it"
echo "PASS (killed after showing: $shown)"
