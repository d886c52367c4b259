-- The load test's data: 100,000 accounts, each with a device, a session whose token the load
-- scripts derive from the account id ('be' and the id in 62 hex digits), one save slot of 2 KiB
-- at version 1, and a best score on each of the ten boards: 1,000,000 leaderboard records.
-- The secondary indexes are built after the rows, which is several times faster than keeping
-- them up to date row by row.
\set ON_ERROR_STOP on
DROP INDEX scores_rank, scores_account, sessions_account, sessions_expiry, devices_account;

INSERT INTO accounts (id, display_name) SELECT i, 'Player ' || i FROM generate_series(1, 100000) i;
SELECT setval('accounts_id_seq', 100000);
INSERT INTO devices (device_id, secret_hash, account_id)
    SELECT 'bench-device-' || lpad(i::text, 8, '0'), sha256(convert_to('secret-' || i, 'UTF8')), i
    FROM generate_series(1, 100000) i;
INSERT INTO sessions (token_hash, account_id, expires_at)
    SELECT sha256(convert_to('be' || lpad(to_hex(i), 62, '0'), 'UTF8')), i, now() + interval '1 day'
    FROM generate_series(1, 100000) i;
INSERT INTO slots (account_id, name, version, data, description, played_ms)
    SELECT i, 's1', 1, decode(repeat(md5(i::text), 64), 'hex'), 'stage 12', 3600000
    FROM generate_series(1, 100000) i;
INSERT INTO scores (board, account_id, score)
    SELECT b.id, i, abs(hashtext(b.id || i)) % (b.max + 1)
    FROM (VALUES ('lumen.leaderboard.stars_s', 14400), ('lumen.leaderboard.stars_b', 6000),
                 ('lumen.leaderboard.endless_best', 999999999), ('bench.board_4', 999999999),
                 ('bench.board_5', 999999999), ('bench.board_6', 999999999), ('bench.board_7', 999999999),
                 ('bench.board_8', 999999999), ('bench.board_9', 999999999), ('bench.board_10', 999999999))
         AS b (id, max),
         generate_series(1, 100000) i;

CREATE INDEX scores_rank ON scores (board, score DESC, account_id DESC);
CREATE INDEX scores_account ON scores (account_id);
CREATE INDEX sessions_account ON sessions (account_id);
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE INDEX devices_account ON devices (account_id);
VACUUM ANALYZE;
