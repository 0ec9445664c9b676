#!/bin/sh
# A cluster on this machine for a try: a PostgreSQL in a folder of its own,
# three game servers on it and HAProxy in front.
#   run.sh SERVER [PORT]   PORT 8080 unless given, 0 for a free one
# The first line it prints is HAProxy's address. Ctrl-C or SIGTERM stops
# them all and removes the folder. NOVAROUTE_LEASE (ms) and
# NOVAROUTE_CLUSTER_ARGS pass on to the servers; NOVAROUTE_NODES=1 or 2
# starts fewer servers (the proxy's other lines then name the first), to
# measure against.
set -eu
server=$1
port=${2:-8080}
here=$(cd "$(dirname "$0")" && pwd)
command -v haproxy >/dev/null || [ -x /usr/sbin/haproxy ] ||
  { echo "run.sh: haproxy is not installed" >&2; exit 3; }
haproxy=$(command -v haproxy || echo /usr/sbin/haproxy)
dir=$(mktemp -d /tmp/novaroute-cluster-XXXXXX)
chmod 755 "$dir"
mkdir "$dir/db"
pids=""
# Each step whatever the one before did: a server may be gone already.
stop() {
  trap - INT TERM EXIT
  set +e
  [ -f "$dir/haproxy.pid" ] && kill "$(cat "$dir/haproxy.pid")" 2>/dev/null
  for pid in $pids; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  "$here/postgres.sh" stop "$dir/db" 2>/dev/null || :
  rm -rf "$dir"
}
trap 'stop; exit 0' INT TERM
trap stop EXIT
url=$("$here/postgres.sh" start "$dir/db")
nodes=${NOVAROUTE_NODES:-3}
case $nodes in 1|2|3) ;; *) echo "run.sh: NOVAROUTE_NODES is 1, 2 or 3" >&2; exit 2 ;; esac
for n in $(seq "$nodes"); do
  "$server" --listen 127.0.0.1:0 --store "$url" --lease "${NOVAROUTE_LEASE:-3000}" \
    ${NOVAROUTE_CLUSTER_ARGS:-} >"$dir/node$n.out" 2>"$dir/node$n.log" &
  pids="$pids $!"
  echo $! >"$dir/node$n.pid"
done
for n in $(seq "$nodes"); do
  tries=0
  until grep -q '^listening on' "$dir/node$n.out" 2>/dev/null; do
    tries=$((tries + 1))
    [ $tries -lt 300 ] || { cat "$dir/node$n.log" >&2; exit 1; }
    sleep 0.1
  done
  address=$(sed -n 's|^listening on http://||p' "$dir/node$n.out")
  eval "NOVAROUTE_NODE$n=\$address"
  export "NOVAROUTE_NODE$n"
done
for n in $(seq $((nodes + 1)) 3); do
  export "NOVAROUTE_NODE$n=$NOVAROUTE_NODE1"
done
# HAProxy has no port 0: a free one is found by trying.
tries=0
while :; do
  if [ "$port" = 0 ]; then
    at=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
  else
    at=$port
  fi
  export NOVAROUTE_BIND="127.0.0.1:$at"
  if "$haproxy" -q -D -p "$dir/haproxy.pid" -f "$here/haproxy.cfg" 2>"$dir/haproxy.log"; then
    break
  fi
  tries=$((tries + 1))
  if [ "$port" != 0 ] || [ $tries -ge 20 ]; then
    cat "$dir/haproxy.log" >&2
    exit 1
  fi
done
echo "listening on http://127.0.0.1:$at"
echo "nodes: $NOVAROUTE_NODE1 $NOVAROUTE_NODE2 $NOVAROUTE_NODE3 (logs and pids in $dir)" >&2
# Until stopped, or until what started it (make, when it was sent the
# signal) is gone.
parent=$PPID
while kill -0 "$parent" 2>/dev/null; do
  sleep 1 &
  wait $! || :
done
