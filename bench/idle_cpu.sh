#!/bin/sh
# CPU time the game uses while a player thinks: start it in a tmux pane of
# its own, wait for the first question, then read its CPU time over 10 s.
#   bench/idle_cpu.sh [path/to/novaroute] [seconds]
set -eu
program=${1:-build/novaroute}
seconds=${2:-10}
dir=$(mktemp -d)
socket="$dir/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT

tmux -S "$socket" -f /dev/null new-session -d -s idle -x 40 -y 25 -- \
  env TERM=tmux-256color LC_ALL=C.UTF-8 "$program"
pid=$(tmux -S "$socket" display -p -t idle '#{pane_pid}')
tries=0
until tmux -S "$socket" capture-pane -p -t idle | grep -q 'HOW MANY PLAYERS'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 500 ]; then
    echo "the first question never came" >&2
    exit 1
  fi
  sleep 0.01
done

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hertz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$seconds"
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hertz" -v s="$seconds" 'BEGIN {
  printf "idle at a prompt: %d ticks of CPU in %d s (%.2f %% of one core)\n",
         t, s, 100 * t / hz / s }'
