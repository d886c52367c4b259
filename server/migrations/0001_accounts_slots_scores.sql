-- Accounts and how they sign in: devices (a random id and secret kept by the installation) and an
-- optional name and password. Secrets and tokens are stored only as hashes.
CREATE TABLE accounts (
    id            bigserial PRIMARY KEY,
    display_name  text NOT NULL,
    login_name    text UNIQUE,
    password_hash text,
    created_at    timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE devices (
    device_id   text PRIMARY KEY,
    secret_hash bytea NOT NULL,
    account_id  bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE
);
CREATE INDEX devices_account ON devices (account_id);

CREATE TABLE sessions (
    token_hash bytea PRIMARY KEY,
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    expires_at timestamptz NOT NULL
);
CREATE INDEX sessions_account ON sessions (account_id);
CREATE INDEX sessions_expiry ON sessions (expires_at);

-- Saved games: a few named slots per account, each with the version a write must name.
CREATE TABLE slots (
    account_id  bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    name        text NOT NULL,
    version     bigint NOT NULL CHECK (version > 0),
    data        bytea NOT NULL,
    description text NOT NULL,
    played_ms   bigint NOT NULL,
    modified_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, name)
);

-- Leaderboards: the best score of each player on each board.
CREATE TABLE scores (
    board      text NOT NULL,
    account_id bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    score      bigint NOT NULL CHECK (score >= 0),
    posted_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (board, account_id)
);
CREATE INDEX scores_rank ON scores (board, score DESC, account_id DESC);
CREATE INDEX scores_account ON scores (account_id);
