-- Verified stage results: each player's best result on each stage, as the server replayed it from
-- the line of play that reached it. The star boards of the sets are the sums of these stars.
CREATE TABLE stage_results (
    account_id    bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    stage_set     text NOT NULL CHECK (stage_set IN ('S', 'B')),
    stage_index   integer NOT NULL CHECK (stage_index >= 0),
    score         integer NOT NULL CHECK (score >= 0),
    beads_cleared integer NOT NULL CHECK (beads_cleared >= 0),
    stars         smallint NOT NULL CHECK (stars BETWEEN 0 AND 3),
    line          text NOT NULL,
    verified_at   timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, stage_set, stage_index)
);
