-- The device a slot was written from (older slots: unknown, ''), and the slot set a replacing write
-- pushed aside, kept until the account's next ordinary write so the player can still get it back.
ALTER TABLE slots ADD COLUMN device text NOT NULL DEFAULT '';

CREATE TABLE previous_slots (
    account_id  bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    name        text NOT NULL,
    version     bigint NOT NULL,
    data        bytea NOT NULL,
    description text NOT NULL,
    played_ms   bigint NOT NULL,
    modified_at timestamptz NOT NULL,
    device      text NOT NULL,
    PRIMARY KEY (account_id, name)
);
