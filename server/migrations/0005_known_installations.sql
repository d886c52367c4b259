-- The installations that signed in to an account with its password, proven by their device's
-- secret: a sign-in from one of them is never held back by the limit on guessing the password.
CREATE TABLE known_installations (
    account_id  bigint NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    device_id   text NOT NULL REFERENCES devices (device_id) ON DELETE CASCADE,
    signed_in_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, device_id)
);
CREATE INDEX known_installations_device ON known_installations (device_id);
