#!/bin/sh
# The load test of lumen-server: bench/server/run.sh [SECONDS] (default 20 per measured run).
#
# Starts a PostgreSQL 15 and a Redis of its own in a temporary folder (Unix sockets only; under
# root PostgreSQL runs as the postgres user), seeds 100,000 accounts and 1,000,000 leaderboard
# records, starts four lumen-server processes on one loopback port (reuse_port) and measures:
#   1. wrk with mix.lua: 70% board reads, 20% score posts, 10% slot writes;
#   2. pgbench with the same statements at the same concurrency, straight to PostgreSQL;
#   3. a rank look-up at 1,000,000 records: Redis ZCOUNT against the SQL count(*) it replaces.
# Everything it starts is stopped by pid and the folder removed at the end. Environment:
#   LUMEN_BUILD_DIR (build/dev)  the build holding lumen-server
#   LUMEN_BENCH_CONNECTIONS (32) the concurrency of wrk and pgbench; a list ("32 64 128") measures
#                                each in turn, on the same engines and servers
#   LUMEN_BENCH_REDIS_CORE (1 with 4 cores or more) 1: in the wrk runs Redis has a core to itself
#                                and everything else the other cores, as when Redis has a machine
#                                of its own; pgbench and its PostgreSQL always have every core
#   LUMEN_BENCH_LOOPS (2 with 8 cores or more, else 1) each process's event loops, each holding one
#                                PostgreSQL and one Redis connection
#   LUMEN_BENCH_ONE_AT_A_TIME    1: pgbench sends the statements one at a time with the extended
#                                protocol (the scripts without their pipelines), the baseline of
#                                the thread-per-connection server; prepared: one at a time, prepared
#   LUMEN_BENCH_KEEP_LOG         a file to copy the servers' log to (a line per request, with its time)
#   LUMEN_BENCH_REDIS_STATS      a file to copy Redis's INFO commandstats of the wrk run to
set -eu

duration=${1:-20}
concurrencies=${LUMEN_BENCH_CONNECTIONS:-32}
processes=4
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${LUMEN_BUILD_DIR:-$root/build/dev}
server="$build/lumen-server"
pgbin=/usr/lib/postgresql/15/bin
cores=$(nproc)
# The cores this script may run on (all of them, unless it was started under taskset), one by one.
allowed_cores=$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status |
  awk -F, '{ for (r = 1; r <= NF; ++r) { m = split($r, ends, "-"); for (c = ends[1]; c <= ends[m]; ++c) out = out (out == "" ? "" : ",") c } print out }')
own_redis_core=${LUMEN_BENCH_REDIS_CORE:-$([ "$cores" -ge 4 ] && echo 1 || echo 0)}
redis_core=${allowed_cores%%,*}  # with own_redis_core=1, Redis's core in the wrk runs
others=${allowed_cores#*,}       # and everyone else's

case $duration in ''|*[!0-9]*) echo "usage: $0 [SECONDS]" >&2; exit 2 ;; esac
case $own_redis_core in
  0) ;;
  1) [ "$cores" -ge 2 ] || { echo "$0: LUMEN_BENCH_REDIS_CORE=1 needs 2 cores or more" >&2; exit 2; } ;;
  *) echo "$0: LUMEN_BENCH_REDIS_CORE must be 0 or 1" >&2; exit 2 ;;
esac
connections=0  # the largest of the list, which the servers and PostgreSQL are sized for
for c in $concurrencies; do
  case $c in ''|*[!0-9]*|0) echo "$0: LUMEN_BENCH_CONNECTIONS must be whole numbers above 0" >&2; exit 2 ;; esac
  [ "$c" -gt "$connections" ] && connections=$c
done
[ "$connections" -gt 0 ] || { echo "$0: LUMEN_BENCH_CONNECTIONS is empty" >&2; exit 2; }
for tool in wrk pgbench redis-server redis-cli redis-benchmark "$pgbin/initdb"; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done
if [ ! -x "$server" ]; then
  echo "$0: $server is missing: build it (cmake --build $build --target lumen-server)" >&2
  exit 1
fi

loops=${LUMEN_BENCH_LOOPS:-$(( cores >= 8 ? 2 : 1 ))}
case $loops in ''|*[!0-9]*|0) echo "$0: LUMEN_BENCH_LOOPS must be a whole number above 0" >&2; exit 2 ;; esac
one_at_a_time=${LUMEN_BENCH_ONE_AT_A_TIME:-0}
case $one_at_a_time in 0|1|prepared) ;; *) echo "$0: LUMEN_BENCH_ONE_AT_A_TIME must be 0, 1 or prepared" >&2; exit 2 ;; esac
pool=4  # the blocking threads' connections: sign-ins and the seeding's sessions only
# The servers' connections stay open while pgbench runs its own clients.
max_connections=$(( processes * (pool + loops) + connections + 20 ))
folder=$(mktemp -d /tmp/lumen-server-bench-XXXXXX)
chmod 755 "$folder"
server_pids=""
redis_pid=""
as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
cleanup() {
  for pid in $server_pids; do kill -TERM "$pid" 2> /dev/null || true; done
  for pid in $server_pids; do wait "$pid" 2> /dev/null || true; done
  [ -n "$redis_pid" ] && { kill -TERM "$redis_pid" 2> /dev/null || true; wait "$redis_pid" 2> /dev/null || true; }
  [ -f "$folder/pg/data/postmaster.pid" ] && as_postgres "$pgbin/pg_ctl" -D "$folder/pg/data" -m fast -w stop > /dev/null 2>&1 || true
  [ -n "${LUMEN_BENCH_KEEP_LOG:-}" ] && cp "$folder/server.log" "$LUMEN_BENCH_KEEP_LOG" 2> /dev/null
  rm -rf "$folder"
}
trap cleanup EXIT INT TERM

say() { printf '== %s\n' "$*" >&2; }

# ---- the engines, as the server's tests start them
mkdir -p "$folder/pg"
[ "$(id -u)" = 0 ] && chown postgres: "$folder/pg"
say "PostgreSQL and Redis in $folder"
as_postgres "$pgbin/initdb" -D "$folder/pg/data" -A trust -U lumen -E UTF8 --locale=C --no-sync > "$folder/pg/initdb.log" 2>&1
as_postgres "$pgbin/pg_ctl" -D "$folder/pg/data" -w -t 30 -l "$folder/pg/postgres.log" \
  -o "-c listen_addresses= -k $folder/pg -c fsync=off -c full_page_writes=off -c max_connections=$max_connections" start > /dev/null
psql="psql -X -q -h $folder/pg -U lumen"
postmaster_pid() { head -1 "$folder/pg/data/postmaster.pid"; }
# The cores of the backends that PostgreSQL starts from now on: "others" or "all".
new_backends_on() {
  [ "$own_redis_core" = 1 ] || return 0
  if [ "$1" = others ]; then taskset -pc "$others" "$(postmaster_pid)"; else taskset -pc "$allowed_cores" "$(postmaster_pid)"; fi > /dev/null
}
# Runs a command of the wrk runs (servers, wrk) on the cores that are not Redis's.
on_others() { if [ "$own_redis_core" = 1 ]; then taskset -c "$others" "$@"; else "$@"; fi; }
$psql -d postgres -c "CREATE DATABASE lumen" -c "CREATE DATABASE rank"
redis-server --port 0 --unixsocket "$folder/redis.sock" --unixsocketperm 700 --save "" --appendonly no \
  --dir "$folder" --logfile "$folder/redis.log" &
redis_pid=$!
[ "$own_redis_core" = 1 ] && taskset -pc "$redis_core" "$redis_pid" > /dev/null
for _ in $(seq 100); do redis-cli -s "$folder/redis.sock" PING > /dev/null 2>&1 && break; sleep 0.05; done

# ---- the configuration of the four processes
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$folder/lumen-server.toml" <<TOML
[http]
address = "127.0.0.1"
port = $port
threads = $loops
reuse_port = true
insecure_plain_http = true
[postgres]
connection = "host=$folder/pg user=lumen dbname=lumen"
pool_size = $pool
[redis]
socket = "$folder/redis.sock"
[limits]
address_rate = 1000000000  # one client address sends everything: limited, never refused
address_burst = 1000000000
[stages]
folder = "$root/assets"  # the stage files on which lines of play are replayed
[log]
file = "$folder/server.log"
[[boards]]
id = "lumen.leaderboard.stars_s"
max = 14400
[[boards]]
id = "lumen.leaderboard.stars_b"
max = 6000
[[boards]]
id = "lumen.leaderboard.endless_best"
max = 999999999999
TOML
for n in 4 5 6 7 8 9 10; do printf '[[boards]]\nid = "bench.board_%s"\nmax = 999999999999\n' "$n" >> "$folder/lumen-server.toml"; done

say "migrating and seeding 100,000 accounts and 1,000,000 scores"
"$server" --config "$folder/lumen-server.toml" migrate > /dev/null
start=$(date +%s)
$psql -d lumen -f "$here/seed.sql" > /dev/null
$psql -d rank -f "$here/rank_seed.sql" > /dev/null
say "seeded in $(( $(date +%s) - start )) s"

new_backends_on others  # the servers' pools
for n in $(seq $processes); do
  # taskset runs the server in its own process, so that $! is the server's pid
  if [ "$own_redis_core" = 1 ]; then
    taskset -c "$others" "$server" --config "$folder/lumen-server.toml" serve > "$folder/server-$n.out" &
  else
    "$server" --config "$folder/lumen-server.toml" serve > "$folder/server-$n.out" &
  fi
  server_pids="$server_pids $!"
done
for n in $(seq $processes); do
  for _ in $(seq 200); do grep -q "listening on port" "$folder/server-$n.out" 2> /dev/null && break; sleep 0.05; done
  grep -q "listening on port" "$folder/server-$n.out" || { echo "lumen-server $n did not start:" >&2; cat "$folder/server.log" >&2; exit 1; }
done

# ---- helpers for the measured runs
value() { sed -n "s/^$1 //p" "$2"; }
# CPU seconds (user + system) of the given processes so far
cpu_seconds() {
  for pid in "$@"; do cat "/proc/$pid/stat" 2> /dev/null; done |
    awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); t += $12 + $13 } END { printf "%.2f", t / hz }'
}
# CPU seconds of the children that the process has waited for: for this script, the load
# generators it ran (wrk, pgbench); for the postmaster, the backends that have ended.
reaped_seconds() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"
}
postgres_pids() { pgrep -P "$(postmaster_pid)" | tr '\n' ' '; }
# Clock ticks so far of the cores this script may run on: "idle busy", where idle counts the
# wait for I/O too.
core_ticks() {
  awk -v allowed="$allowed_cores" '
    BEGIN { n = split(allowed, list, ","); for (i = 1; i <= n; ++i) use["cpu" list[i]] = 1 }
    $1 in use { for (i = 2; i <= NF; ++i) if (i == 5 || i == 6) idle += $i; else busy += $i }
    END { print idle + 0, busy + 0 }' /proc/stat
}
idle_share() { echo "$1 $2" | awk '{ printf "%.0f%%", ($3 - $1) * 100 / ($3 - $1 + $4 - $2) }'; }
# Latency in microseconds is the third column of pgbench's per-transaction log.
percentile() { sort -n | awk -v p="$1" '{ v[NR] = $1 } END { i = int(NR * p / 100 + 0.999); if (i < 1) i = 1; printf "%.3f", v[i] / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# pass VALUE OP LIMIT: "met" or "MISSED"
pass() { awk -v a="$1" -v b="$3" -v op="$2" 'BEGIN { ok = op == ">=" ? a + 0 >= b + 0 : a + 0 < b + 0; print ok ? "met" : "MISSED" }'; }

say "warming up (the boards' Redis sets are filled from PostgreSQL on first read)"
on_others wrk -t "$connections" -c "$connections" -d 5s -s "$here/mix.lua" "http://127.0.0.1:$port" -- "$connections" reads > "$folder/warm.txt"

# ---- 1 and 2 at each concurrency: the server under the mix, then PostgreSQL alone
# measure N: appends the figures of both runs at N connections to $folder/report.txt and
# "N ratio p99" to $folder/goals.txt.
measure() {
  n=$1
  # The load script's accounts start at their seeded slot version, whatever an earlier run wrote.
  $psql -d lumen -c "UPDATE slots SET version = 1 WHERE version <> 1" > /dev/null
  redis-cli -s "$folder/redis.sock" CONFIG RESETSTAT > /dev/null
  pg_pids=$(postgres_pids)
  cpu_before="$(cpu_seconds $server_pids) $(cpu_seconds "$redis_pid") $(cpu_seconds $pg_pids) $(reaped_seconds $$)"
  new_backends_on others
  ticks_before=$(core_ticks)
  say "wrk: $n connections for $duration s against $processes lumen-server processes"
  on_others wrk -t "$n" -c "$n" -d "${duration}s" --timeout 5s -s "$here/mix.lua" "http://127.0.0.1:$port" -- "$n" > "$folder/wrk.txt"
  server_idle=$(idle_share "$ticks_before" "$(core_ticks)")
  pg_pids=$(postgres_pids)  # with any backend opened during the run
  cpu_after="$(cpu_seconds $server_pids) $(cpu_seconds "$redis_pid") $(cpu_seconds $pg_pids) $(reaped_seconds $$)"
  redis-cli -s "$folder/redis.sock" INFO commandstats | tr -d '\r' > "$folder/redis-stats-$n.txt"
  [ -n "${LUMEN_BENCH_REDIS_STATS:-}" ] && cp "$folder/redis-stats-$n.txt" "$LUMEN_BENCH_REDIS_STATS"
  failures=$(value wrk_failures "$folder/wrk.txt")
  [ "${failures:-1}" = 0 ] || { echo "the server answered $failures requests with an error:" >&2; grep -v ' 200 \| 409 ' "$folder/server.log" | tail -5 >&2; exit 1; }
  # Microseconds of CPU per answered request: the servers, Redis, PostgreSQL, wrk, and all of them.
  requests=$(value wrk_requests "$folder/wrk.txt")
  cpu_per_request=$(echo "$cpu_before $cpu_after" | awk -v n="$requests" \
    '{ printf "servers %.0f us, Redis %.0f us, PostgreSQL %.0f us, wrk %.0f us", ($5 - $1) * 1e6 / n, ($6 - $2) * 1e6 / n, ($7 - $3) * 1e6 / n, ($8 - $4) * 1e6 / n }')
  server_cpu_all=$(echo "$cpu_before $cpu_after" | awk -v n="$requests" '{ printf "%.0f", ($5 + $6 + $7 + $8 - $1 - $2 - $3 - $4) * 1e6 / n }')
  redis_calls=$(awk -F'[=,:]' -v n="$requests" '/^cmdstat_/ { calls += $3 } END { printf "%.2f", calls / n }' "$folder/redis-stats-$n.txt")

  say "pgbench: $n clients for $duration s"
  new_backends_on all
  # pgbench's backends end with it: their CPU is in the postmaster's count of its reaped
  # children, to which the background processes' (the same ones as in the wrk run) are added.
  pg_cpu_before="$(reaped_seconds "$(postmaster_pid)") $(cpu_seconds $pg_pids) $(reaped_seconds $$)"
  ticks_before=$(core_ticks)
  rm -f "$folder"/mix.*
  pgbench_threads=$(( n < cores ? n : cores ))
  scripts=$here protocol=prepared
  if [ "$one_at_a_time" != 0 ]; then
    scripts=$folder/one-at-a-time protocol=extended
    [ "$one_at_a_time" = prepared ] && protocol=prepared
    mkdir -p "$scripts"
    for script in "$here"/mix_*.pgbench; do grep -v 'pipeline$' "$script" > "$scripts/${script##*/}"; done
  fi
  (cd "$folder" && pgbench -n -M "$protocol" -h "$folder/pg" -U lumen -c "$n" -j "$pgbench_threads" -T "$duration" \
    -l --log-prefix=mix -f "$scripts/mix_board_top.pgbench@35" -f "$scripts/mix_board_around.pgbench@35" \
    -f "$scripts/mix_score_post.pgbench@20" -f "$scripts/mix_slot_write.pgbench@10" lumen > "$folder/pgbench.txt" 2>&1) ||
    { head -20 "$folder/pgbench.txt" >&2; exit 1; }
  pgbench_idle=$(idle_share "$ticks_before" "$(core_ticks)")
  pgbench_tps=$(sed -n 's/^tps = \([0-9.]*\) .*/\1/p' "$folder/pgbench.txt" | tail -1)
  pgbench_tx=$(sed -n 's/^number of transactions actually processed: \([0-9]*\).*/\1/p' "$folder/pgbench.txt")
  sleep 0.5
  pg_cpu_after="$(reaped_seconds "$(postmaster_pid)") $(cpu_seconds $pg_pids) $(reaped_seconds $$)"
  pgbench_cpu=$(echo "$pg_cpu_before $pg_cpu_after" | awk -v n="$pgbench_tx" \
    '{ printf "PostgreSQL %.0f us, pgbench %.0f us", ($4 + $5 - $1 - $2) * 1e6 / n, ($6 - $3) * 1e6 / n }')
  pgbench_cpu_all=$(echo "$pg_cpu_before $pg_cpu_after" | awk -v n="$pgbench_tx" '{ printf "%.0f", ($4 + $5 + $6 - $1 - $2 - $3) * 1e6 / n }')
  pgbench_p50=$(cat "$folder"/mix.* | awk '{ print $3 }' | percentile 50)
  pgbench_p99=$(cat "$folder"/mix.* | awk '{ print $3 }' | percentile 99)

  server_rps=$(value wrk_rps "$folder/wrk.txt")
  server_p99=$(value wrk_p99_ms "$folder/wrk.txt")
  cat >> "$folder/report.txt" <<RUN
  $n connections (load average $(cut -d' ' -f1-3 /proc/loadavg) at the end)
  server (wrk)        $(printf '%10.0f' "$server_rps") req/s   p50 $(value wrk_p50_ms "$folder/wrk.txt") ms   p99 $server_p99 ms
                      CPU per request: $cpu_per_request; all $server_cpu_all us; cores idle $server_idle
                      Redis commands per request $redis_calls
                      answers: $(value wrk_reads "$folder/wrk.txt") reads, $(value wrk_posts "$folder/wrk.txt") posts, $(value wrk_writes "$folder/wrk.txt") slot writes ($(value wrk_conflicts "$folder/wrk.txt") of them 409), 0 failures, $(value wrk_socket_errors "$folder/wrk.txt") socket errors
  PostgreSQL (pgbench) $(printf '%10.0f' "$pgbench_tps") tx/s    p50 $pgbench_p50 ms   p99 $pgbench_p99 ms
                      CPU per transaction: $pgbench_cpu; all $pgbench_cpu_all us; cores idle $pgbench_idle
  with every core busy, the ratio could reach at most $(ratio "$pgbench_cpu_all" "$server_cpu_all") (pgbench's CPU per transaction over the server run's per request)
RUN
  echo "$n $(ratio "$server_rps" "$pgbench_tps") $server_p99" >> "$folder/goals.txt"
}
: > "$folder/report.txt"
: > "$folder/goals.txt"
for c in $concurrencies; do measure "$c"; done

# ---- 3. the rank of a score among 1,000,000: Redis against SQL, one client each
say "rank look-up at 1,000,000 records"
redis-cli -s "$folder/redis.sock" EVAL \
  "for i = 1, 1000000 do redis.call('ZADD', KEYS[1], (i * 7919) % 1000003, string.format('%020d', i)) end return redis.call('ZCARD', KEYS[1])" \
  1 bench:rank > /dev/null
redis-benchmark -s "$folder/redis.sock" -c 1 -n 50000 -r 1000003 --csv ZCOUNT bench:rank '(__rand_int__' +inf > "$folder/redis-rank.csv"
redis_p99=$(tail -1 "$folder/redis-rank.csv" | tr -d '"' | cut -d, -f7)
redis_p50=$(tail -1 "$folder/redis-rank.csv" | tr -d '"' | cut -d, -f5)
rank_seconds=$(( duration < 10 ? duration : 10 ))
(cd "$folder" && pgbench -n -M extended -h "$folder/pg" -U lumen -c 1 -T "$rank_seconds" -l --log-prefix=rank \
  -f "$here/rank_sql.pgbench" rank > "$folder/pgbench-rank.txt" 2>&1) || { cat "$folder/pgbench-rank.txt" >&2; exit 1; }
sql_p50=$(cat "$folder"/rank.* | awk '{ print $3 }' | percentile 50)
sql_p99=$(cat "$folder"/rank.* | awk '{ print $3 }' | percentile 99)

# ---- the figures
rank_ratio=$(ratio "$sql_p99" "$redis_p99")
echo
echo "lumen-server load test: $cores cores, $processes processes, $duration s per run"
[ "$own_redis_core" = 1 ] && echo "  in the wrk runs Redis on core $redis_core alone, everything else on cores $others; pgbench on all $cores"
echo "  mix (70% board reads, 20% score posts, 10% slot writes), 100,000 accounts, 1,000,000 scores"
if [ "$one_at_a_time" != 0 ]; then
  echo "  pgbench sends the statements one at a time ($([ "$one_at_a_time" = prepared ] && echo prepared || echo extended protocol))"
else
  echo "  pgbench sends the statements prepared, each request's in one pipeline, as the server does"
fi
cat "$folder/report.txt"
echo "  rank at 1,000,000    Redis ZCOUNT p50 $redis_p50 ms p99 $redis_p99 ms;  SQL count(*) p50 $sql_p50 ms p99 $sql_p99 ms"
echo "goals"
while read -r n throughput_ratio server_p99; do
  echo "  $n connections: server throughput / pgbench  $throughput_ratio  (>= 0.50: $(pass "$throughput_ratio" ">=" 0.5))"
  echo "  $n connections: server p99                   $server_p99 ms  (< 25 ms: $(pass "$server_p99" "<" 25))"
done < "$folder/goals.txt"
echo "  SQL p99 / Redis p99          $rank_ratio  (>= 20: $(pass "$rank_ratio" ">=" 20))"
