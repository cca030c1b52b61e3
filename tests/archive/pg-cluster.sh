#!/bin/sh
# A throwaway PostgreSQL cluster for the archive tests, listening only on a
# Unix socket in its own temporary directory.
#   pg-cluster.sh start STATEFILE   writes the cluster's directory to STATEFILE
#   pg-cluster.sh stop STATEFILE    stops the cluster and removes its directory
# As root (CI), initdb and the server run as the postgres user, which they
# require; the directory is made that user's.
set -eu
# Debian's postgresql package puts the server of its version here.
bin=${TV_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
bin=${bin:-/usr/lib/postgresql/15/bin}
action=$1
state=$2

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
  start)
    if [ -f "$state" ]; then "$0" stop "$state" || true; fi
    [ -x "$bin/initdb" ] || { echo "no PostgreSQL server at $bin: install the postgresql package" >&2; exit 1; }
    dir=$(mktemp -d /tmp/tellvar-pg.XXXXXX)
    echo "$dir" > "$state"
    if [ "$(id -u)" = 0 ]; then chown postgres "$dir"; fi
    chmod 755 "$dir"
    as_owner "$bin/initdb" -D "$dir/data" -A trust -U tellvar -E UTF8 --no-sync >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=60" start >/dev/null ||
      { cat "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    [ -f "$state" ] || exit 0
    dir=$(cat "$state")
    if [ -n "$dir" ] && [ -d "$dir/data" ]; then
      as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    case "$dir" in /tmp/tellvar-pg.*) rm -rf "$dir" ;; esac
    rm -f "$state"
    ;;
  *)
    echo "usage: $0 start|stop STATEFILE" >&2
    exit 2
    ;;
esac
