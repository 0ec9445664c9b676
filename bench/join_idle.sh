#!/bin/sh
# Wake-ups of the room's client while nobody types: a server on a free
# port, a room of two, seat 1 joined in a tmux pane of its own; once its
# name prompt shows, each thread's voluntary context switches and the CPU
# time over the given seconds.
#   bench/join_idle.sh [build folder] [seconds]
set -eu
build=${1:-build}
seconds=${2:-10}
dir=$(mktemp -d)
socket="$dir/tmux.socket"
server_pid=
cleanup() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

"$build/novaroute-server" --listen 127.0.0.1:0 --data "$dir/data" >"$dir/server.log" 2>&1 &
server_pid=$!
tries=0
until grep -q 'listening on' "$dir/server.log"; do
  tries=$((tries + 1))
  [ "$tries" -gt 500 ] && { echo "the server did not start" >&2; exit 1; }
  sleep 0.01
done
base=$(sed -n 's/^listening on //p' "$dir/server.log")
seat=$(curl -s -X POST -d '{"players": 2}' "$base/rooms" |
  sed 's/.*"seats":\["\([^"]*\)".*/\1/')

tmux -S "$socket" -f /dev/null new-session -d -s idle -x 80 -y 30 -- \
  env TERM=tmux-256color LC_ALL=C.UTF-8 "$build/novaroute" --join "$seat"
pid=$(tmux -S "$socket" display -p -t idle '#{pane_pid}')
tries=0
until tmux -S "$socket" capture-pane -p -t idle | grep -q 'WHAT IS YOUR NAME'; do
  tries=$((tries + 1))
  [ "$tries" -gt 500 ] && { echo "the name prompt never came" >&2; exit 1; }
  sleep 0.01
done

switches() {
  for task in /proc/"$pid"/task/*; do
    printf '%s %s\n' "${task##*/}" \
      "$(sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "$task/status")"
  done
}
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
[ -n "${TRACE:-}" ] && { strace -tt -p "$pid" -o "$TRACE" & sleep 0.3; }
switches >"$dir/before"
before=$(ticks)
sleep "$seconds"
after=$(ticks)
switches >"$dir/after"
hertz=$(getconf CLK_TCK)
echo "idle at a prompt for $seconds s: $((after - before)) ticks of CPU (at $hertz a second)"
# The first thread is the terminal's; the others keep the link.
join "$dir/before" "$dir/after" | awk -v main="$pid" '{
  printf "%s thread %s: %d wake-ups\n", $1 == main ? "terminal" : "link", $1, $3 - $2 }'
