#!/usr/bin/env bash
# Installs the Debian package given as the argument into a clean root and checks it as a user
# meets it.
# - lumen (dpkg -x): the copyright file and the licence are there, the program says its version
#   and licence, it holds no path of the machine that built it, its AppStream data validates, and
#   it plays stage 1 headless from the installed data.
# - lumen-server (dpkg -i, with its maintainer scripts, into a throwaway copy of this machine's
#   root: an overlay in a mount namespace of its own, so nothing of it stays): the system user,
#   the configuration folder 0750 and its files 0640 root:lumen-server, the unit enabled and not
#   started, `systemd-analyze verify` clean and `systemd-analyze security` exposure at most 3.0,
#   the unit's program the installed one, the example configuration read by it, no path of the
#   build machine; then removed and purged.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="$1"
name="$(basename "$deb")"
fail() { echo "$name: $*" >&2; exit 1; }

if [ "$(dpkg-deb -f "$deb" Package)" = lumen-server ]; then
  exec "$root/scripts/check-server-package.sh" "$deb"
fi

deb_root="$(realpath "$(mktemp -d)")"
trap 'rm -rf "$deb_root"' EXIT
dpkg -x "$deb" "$deb_root"

copyright="$deb_root/usr/share/doc/lumen/copyright"
[ -f "$copyright" ] || fail "no /usr/share/doc/lumen/copyright"
holder="$(sed -n 's/^Copyright (c) //p' "$root/LICENSE")"
for want in 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "Copyright: $holder" 'License: Expat' ' Permission is hereby granted, free of charge,'; do
  grep -qF "$want" "$copyright" || fail "the copyright file has no line '$want'"
done
[ -f "$deb_root/usr/share/doc/lumen/changelog.gz" ] || fail "no /usr/share/doc/lumen/changelog.gz"
grep -qF '<project_license>MIT</project_license>' "$deb_root"/usr/share/metainfo/*.metainfo.xml ||
  fail "the metainfo names no project licence"
appstreamcli validate-tree --no-net "$deb_root" >/dev/null || fail "appstreamcli validate-tree finds faults"

lumen="$deb_root/usr/games/lumen"
version="$("$lumen" --version)"
grep -qxF "Copyright (C) $holder." <<<"$version" && grep -q '^License MIT' <<<"$version" ||
  fail "lumen --version names no copyright or licence: $version"
if leaks="$(grep -rlF "$root" "$deb_root")"; then
  fail "these files hold the build machine's path $root: $leaks"
fi

state="$(cd "$deb_root" && ./usr/games/lumen --headless --seed 7 --data-dir "$deb_root/data" --script - \
  < "$root/tests/install/installed_stage.lumen" 2>/dev/null)"
for want in "\"G_RootPAthdataPath\":\"jar:file://$deb_root/usr/share/lumen!/assets/\"" '"stageInPlay":0' \
    '"playable":true'; do
  grep -qF "$want" <<<"$state" || fail "the installed game shows no $want"
done
echo "$name: installed, licensed, played stage 1; Depends: $(dpkg-deb -f "$deb" Depends); Recommends: $(dpkg-deb -f "$deb" Recommends)"
