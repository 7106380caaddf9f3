# Sourced by the tmux tests: a tmux server of their own in a scratch folder
# ($work), a pane named $session, and the helpers that drive and check it.
#   session=NAME; source tmux_pane.sh
work=$(mktemp -d "/tmp/$session-tmux-XXXXXX")
socket="$work/tmux.sock"
t() { tmux -S "$socket" "$@"; }
cleanup() { t kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- pane:"; t capture-pane -p -t "$session" || true; exit 1; }

# Waits until the pane shows text (a fixed string), at most 20 s.
wait_for() {
  for _ in $(seq 200); do
    t capture-pane -p -t "$session" | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed: $1"
}

# Writes pane.sh, the script a pane runs: the terminal settings before, the
# command line given, its status, the settings after, then AFTER and a long
# sleep, so that the final screen stays to be read.
write_pane_script() {
  cat > pane.sh <<PANE
stty -g > before.stty
$1
echo \$? > status
stty -g > after.stty
printf 'AFTER'
sleep 600
PANE
}

# drvclone's dialog answered with keys sent to the pane, from the first
# question to the last one: copy, drive 0 the source, every cylinder.
answer_copy_dialog() {
  t send-keys -t "$session" n
  wait_for "Which drive is the source, 0 or 1?"
  t send-keys -t "$session" 0
  wait_for "To clone the entire drive press Enter."
  t send-keys -t "$session" Enter
  wait_for "Type number of first cylinder to start. Default is 0:"
  t send-keys -t "$session" Enter
  wait_for "WARNING! All data on target drive will be destroyed!"
}

# The terminal as it was found: settings, a visible cursor, and what the
# shell printed after the program (AFTER) in plain colours: at most resets
# to the default in front of it.
check_terminal_restored() {
  cmp -s before.stty after.stty || fail "terminal settings not restored"
  [[ $(t display -p -t "$session" '#{cursor_flag}') == 1 ]] || fail "cursor hidden"
  local after_line plain
  after_line=$(t capture-pane -p -e -t "$session" | grep -F AFTER)
  plain=$(sed -E $'s/\e\\[(0|39|49)?m//g' <<<"$after_line")
  [[ "$plain" == "AFTER" ]] || fail "colours not reset: $(cat -v <<<"$after_line")"
}
