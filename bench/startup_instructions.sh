#!/bin/sh
# Instructions from exec to the first key wait, counted by callgrind, of
# the game and of the bare curses program beside the benchmarks, each in a
# 40 x 25 tmux pane as xterm-256color:
#   bench/startup_instructions.sh [build-bench/novaroute] [build-bench/bench/novaroute_bare_curses]
# A wall-time ratio on a shared machine moves with the load; this count
# does not.
set -eu
game=${1:-build-bench/novaroute}
bare=${2:-build-bench/bench/novaroute_bare_curses}
dir=$(mktemp -d)
socket="$dir/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

# count PROGRAM FUNCTION: the instructions until FUNCTION is first entered.
count() {
  tmux -S "$socket" -f /dev/null new-session -d -s count -x 40 -y 25 -- \
    env TERM=xterm-256color LC_ALL=C.UTF-8 XDG_STATE_HOME="$dir/state" \
    valgrind --tool=callgrind --dump-before="$2" \
    --callgrind-out-file="$dir/out" "$1"
  tries=0
  until [ -f "$dir/out.1" ] && tmux -S "$socket" capture-pane -p -t count |
    grep -q 'HOW MANY PLAYERS'; do
    tries=$((tries + 1))
    if [ "$tries" -gt 3000 ]; then
      echo "$1 never asked its first question" >&2
      exit 1
    fi
    sleep 0.01
  done
  tmux -S "$socket" kill-server 2>/dev/null || true
  sed -n 's/^summary: //p' "$dir/out.1"
  rm -f "$dir"/out*
}

game_count=$(count "$game" 'terminal::CursesPlatform::wait_key*')
bare_count=$(count "$bare" wgetch)
echo "game        $game_count"
echo "bare curses $bare_count"
awk -v g="$game_count" -v b="$bare_count" 'BEGIN { printf "ratio       %.3f\n", g / b }'
