#!/bin/sh
# A PostgreSQL of its own in a folder, for the cluster and its tests:
#   postgres.sh start DIR   initdb (the first time) and start it; prints
#                           the libpq URL of its database
#   postgres.sh stop DIR    stops it (fast: its clients are cut off)
#   postgres.sh start-again DIR   starts a stopped one again
# It listens on a socket in DIR only. PostgreSQL will not run as root:
# run as root, it runs as the user nobody, who owns DIR.
set -eu
what=$1
dir=$(cd "$2" && pwd)
bin=${PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$bin/initdb" ] || { echo "postgres.sh: no PostgreSQL server (initdb) found" >&2; exit 3; }
as_owner() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
  else
    "$@"
  fi
}
url="postgresql://novaroute@/novaroute?host=$dir&port=5432"
case $what in
  start)
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$dir"
    if [ ! -f "$dir/data/PG_VERSION" ]; then
      as_owner "$bin/initdb" -D "$dir/data" -U novaroute -A trust --no-sync \
        -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 ||
        { cat "$dir/initdb.log" >&2; exit 1; }
    fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 30 \
      -o "-k $dir -c listen_addresses= -c port=5432" start >/dev/null ||
      { cat "$dir/postgres.log" >&2; exit 1; }
    if [ ! -f "$dir/made" ]; then
      as_owner "$bin/createdb" -h "$dir" -p 5432 -U novaroute novaroute
      touch "$dir/made"
    fi
    echo "$url"
    ;;
  start-again)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 30 \
      -o "-k $dir -c listen_addresses= -c port=5432" start >/dev/null
    ;;
  stop)
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null
    ;;
  *)
    echo "usage: postgres.sh start|stop|start-again DIR" >&2
    exit 2
    ;;
esac
