-- What an account's list of sessions shows, and what a change of credentials or a deletion asks:
-- an id to end a session by (the token's hash is never shown), when it was opened (a sign-in of
-- the last few minutes stands for the current password) and how. Sessions opened before this
-- migration count as opened long ago.
ALTER TABLE sessions ADD COLUMN id bigserial UNIQUE;
ALTER TABLE sessions ADD COLUMN created_at timestamptz NOT NULL DEFAULT 'epoch';
ALTER TABLE sessions ALTER COLUMN created_at SET DEFAULT now();
ALTER TABLE sessions ADD COLUMN signed_in_with text NOT NULL DEFAULT 'device'
    CHECK (signed_in_with IN ('device', 'password'));
