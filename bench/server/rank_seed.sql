-- One board of 1,000,000 scores, for timing the SQL rank query the Redis sets replace. The
-- table and its index are those of the server's schema, without the accounts it would reference.
\set ON_ERROR_STOP on
CREATE TABLE scores (
    board      text NOT NULL,
    account_id bigint NOT NULL,
    score      bigint NOT NULL,
    posted_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board, account_id)
);
INSERT INTO scores (board, account_id, score)
    SELECT 'bench.rank', i, (i::bigint * 7919) % 1000003 FROM generate_series(1, 1000000) i;
CREATE INDEX scores_rank ON scores (board, score DESC, account_id DESC);
VACUUM ANALYZE;
