-- The daily board: each player's best verified result on each day's board (a UTC date), replayed
-- by the server on the board it computes from the date. Ranks are by score, ties sharing a rank;
-- the top of a day lists equal scores by who reached them first.
CREATE TABLE daily_results (
    account_id    bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    day           date NOT NULL,
    score         integer NOT NULL CHECK (score >= 0),
    beads_cleared integer NOT NULL CHECK (beads_cleared >= 0),
    stars         smallint NOT NULL CHECK (stars BETWEEN 0 AND 3),
    line          text NOT NULL,
    verified_at   timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, day)
);
CREATE INDEX daily_results_by_day_score ON daily_results (day, score DESC, verified_at, account_id);
