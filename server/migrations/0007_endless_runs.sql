-- Endless runs from a seed the server issued: each token is the player's own, used once, and only
-- before it expires. A verified run keeps its score and moves; the endless board holds the best.
CREATE TABLE endless_runs (
    token      text PRIMARY KEY,
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    seed       bigint NOT NULL CHECK (seed >= 0),
    issued_at  timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL,
    used_at    timestamptz,
    score      bigint CHECK (score >= 0),
    moves      text
);
CREATE INDEX endless_runs_by_account ON endless_runs (account_id, expires_at);
