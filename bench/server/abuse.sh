#!/bin/sh
# The abuse figures of lumen-server, on loopback: bench/server/abuse.sh [SECONDS] (default 10 per run).
#
# Starts a PostgreSQL 15 and a Redis of its own in a temporary folder (Unix sockets only; under
# root PostgreSQL runs as the postgres user) and one lumen-server, then measures with abuse.py:
#   signin-flood  slot reads (p50, p99) alone, then under a flood of password guesses (83 a second
#                 from 32 connections), with the password threads as configured and as they were
#                 before they had threads of their own (32 shared threads, no queue bound);
#   connection-flood  three addresses holding up to 1,000 silent connections each while another
#                 client reads a slot on a new connection per read, with the per-address cap
#                 (256) and without one (only the total, the descriptor limit less 128);
# Everything it starts is stopped by pid and the folder removed at the end. Environment:
#   LUMEN_BUILD_DIR (build/test)  the build holding lumen-server
#   LUMEN_BENCH_SERVER_CORES (0-3) the cores the server runs on (taskset), so that the load
#                                 generator does not lend it the rest of the machine
#   LUMEN_BENCH_SERVER_FILES (1024) the server's descriptor limit (ulimit -n), as systemd's default
set -eu

duration=${1:-10}
case $duration in ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LUMEN_BUILD_DIR:-$root/build/test}
server="$build/lumen-server"
server_cores=${LUMEN_BENCH_SERVER_CORES:-0-3}
server_files=${LUMEN_BENCH_SERVER_FILES:-1024}  # the server's descriptors, as a systemd unit's soft limit
pgbin=/usr/lib/postgresql/15/bin
for tool in python3 redis-server redis-cli "$pgbin/initdb"; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
[ -x "$server" ] || { echo "$0: $server is missing: build it" >&2; exit 1; }

folder=$(mktemp -d /tmp/lumen-server-abuse-XXXXXX)
chmod 755 "$folder"
server_pid=""
redis_pid=""
as_postgres() { if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop_server() {
  [ -n "$server_pid" ] && { kill -TERM "$server_pid" 2> /dev/null || true; wait "$server_pid" 2> /dev/null || true; }
  server_pid=""
}
cleanup() {
  stop_server
  [ -n "$redis_pid" ] && { kill -TERM "$redis_pid" 2> /dev/null || true; wait "$redis_pid" 2> /dev/null || true; }
  [ -f "$folder/pg/data/postmaster.pid" ] && as_postgres "$pgbin/pg_ctl" -D "$folder/pg/data" -m fast -w stop > /dev/null 2>&1 || true
  rm -rf "$folder"
}
trap cleanup EXIT INT TERM
say() { printf '== %s\n' "$*" >&2; }

mkdir -p "$folder/pg"
[ "$(id -u)" = 0 ] && chown postgres: "$folder/pg"
as_postgres "$pgbin/initdb" -D "$folder/pg/data" -A trust -U lumen -E UTF8 --locale=C --no-sync > "$folder/pg/initdb.log" 2>&1
as_postgres "$pgbin/pg_ctl" -D "$folder/pg/data" -w -t 30 -l "$folder/pg/postgres.log" \
  -o "-c listen_addresses= -k $folder/pg -c fsync=off -c max_connections=200" start > /dev/null
redis-server --port 0 --unixsocket "$folder/redis.sock" --unixsocketperm 700 --save "" --appendonly no \
  --dir "$folder" --logfile "$folder/redis.log" &
redis_pid=$!
for _ in $(seq 100); do redis-cli -s "$folder/redis.sock" PING > /dev/null 2>&1 && break; sleep 0.05; done

# start_server NAME [PASSWORDS LINES] [HTTP LINES]: one server with the bench's settings and the given lines
start_server() {
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  cat > "$folder/$1.toml" <<TOML
[http]
address = "127.0.0.1"
port = $port
threads = 2
insecure_plain_http = true
${3:-}
[postgres]
connection = "host=$folder/pg user=lumen dbname=$1"
pool_size = 8
[redis]
socket = "$folder/redis.sock"
[limits]
address_rate = 0              # the flood comes from one address here; the request limits are not measured
token_rate = 0
signin_rate = 0
[passwords]
$2
[stages]
folder = "$root/assets"  # the stage files on which lines of play are replayed
[metrics]
address = ""                  # none: nothing here scrapes them
[log]
file = "$folder/$1.log"
TOML
  psql -X -q -h "$folder/pg" -U lumen -d postgres -c "CREATE DATABASE $1"
  "$server" --config "$folder/$1.toml" migrate > /dev/null
  (ulimit -n "$server_files"; exec taskset -c "$server_cores" "$server" --config "$folder/$1.toml" serve > "$folder/$1.out") &
  server_pid=$!
  for _ in $(seq 200); do grep -q "listening on port" "$folder/$1.out" 2> /dev/null && break; sleep 0.05; done
  grep -q "listening on port" "$folder/$1.out" || { echo "lumen-server did not start:" >&2; cat "$folder/$1.log" >&2; exit 1; }
}

echo "lumen-server abuse figures: the server on cores $server_cores of $(nproc), ${duration} s per run"
say "sign-in flood: password threads of their own"
start_server own "threads = 2
queue_limit = 64
queue_deadline_ms = 1000"
python3 "$here/abuse.py" signin-flood "$port" "$duration" "own password threads (2, queue 64, deadline 1 s)"
stop_server
say "sign-in flood: hashes on 32 shared threads, as before"
start_server shared "threads = 32
queue_limit = 1000000
queue_deadline_ms = 3600000"
python3 "$here/abuse.py" signin-flood "$port" "$duration" "as before (32 threads, no queue bound)"
stop_server
# The server's total cap is what its descriptor limit leaves (1024 less 128): without the
# per-address cap the flood's 3,000 connections reach it.
say "connection flood: 256 connections at most per address"
start_server cap "threads = 2" "max_connections_per_address = 256"
python3 "$here/abuse.py" connection-flood "$port" "$duration" "a cap of 256 per address (the default)"
stop_server
say "connection flood: no per-address cap, as before"
start_server nocap "threads = 2" "max_connections_per_address = 0"
python3 "$here/abuse.py" connection-flood "$port" "$duration" "no per-address cap, as before"
stop_server
