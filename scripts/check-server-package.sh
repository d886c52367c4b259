#!/usr/bin/env bash
# The lumen-server package installed with dpkg -i into a throwaway root (scripts/check-package.sh
# says what is checked). Needs root: the overlay of / lives in a mount namespace of its own.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="$(realpath "$1")"
name="$(basename "$deb")"
fail() { echo "$name: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (dpkg -i into an overlay of /)"

if [ "${LUMEN_IN_THROWAWAY_ROOT:-}" != 1 ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/upper" "$work/work" "$work/merged"
  LUMEN_IN_THROWAWAY_ROOT=1 LUMEN_OVERLAY="$work" unshare --mount --propagation private "$0" "$deb"
  exit
fi

new="$LUMEN_OVERLAY/merged"
mount -t overlay overlay -o "lowerdir=/,upperdir=$LUMEN_OVERLAY/upper,workdir=$LUMEN_OVERLAY/work" "$new"
for fs in proc sys dev; do mount --rbind "/$fs" "$new/$fs"; done
mount -t tmpfs tmpfs "$new/tmp"
mount -t tmpfs tmpfs "$new/run"
in_root() { chroot "$new" "$@"; }
cp "$deb" "$new/tmp/$name"

! in_root getent passwd lumen-server >/dev/null || fail "this machine already has a lumen-server user"
in_root dpkg -i "/tmp/$name" >"$LUMEN_OVERLAY/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$LUMEN_OVERLAY/dpkg.log")"

user="$(in_root getent passwd lumen-server)" || fail "no lumen-server user"
IFS=: read -r _ _ uid _ _ home shell <<<"$user"
[ "$uid" -lt 1000 ] && [ "$home" = /nonexistent ] && [ "$shell" = /usr/sbin/nologin ] ||
  fail "lumen-server is not a system user without a home and a shell: $user"
in_root getent group lumen-server >/dev/null || fail "no lumen-server group"
for want in "/etc/lumen-server 750 root:lumen-server" "/etc/lumen-server/lumen-server.toml 640 root:lumen-server" \
    "/etc/lumen-server/realtime.json 640 root:lumen-server"; do
  read -r path mode owner <<<"$want"
  got="$(in_root stat -c '%a %U:%G' "$path")"
  [ "$got" = "$mode $owner" ] || fail "$path is $got, not $mode $owner"
done

unit=/lib/systemd/system/lumen-server.service
[ "$(readlink "$new/etc/systemd/system/multi-user.target.wants/lumen-server.service")" = "$unit" ] ||
  fail "the unit is not enabled"
! in_root pgrep -x lumen-server >/dev/null || fail "the package started the server"
program="$(sed -n 's/^ExecStart=\([^ ]*\) .*/\1/p' "$new$unit")"
[ "$program" = /usr/sbin/lumen-server ] && [ -x "$new$program" ] || fail "the unit starts $program"
config="$(sed -n 's/^ExecStart=.* --config \([^ ]*\) serve$/\1/p' "$new$unit")"
[ "$config" = /etc/lumen-server/lumen-server.toml ] || fail "the unit reads the configuration $config"

verify="$(in_root systemd-analyze verify "$unit" 2>&1)" || fail "systemd-analyze verify: $verify"
[ -z "$verify" ] || fail "systemd-analyze verify: $verify"
security="$(in_root systemd-analyze security --offline=yes lumen-server.service 2>&1)" ||
  fail "systemd-analyze security: $security"
exposure="$(sed -n 's/.*Overall exposure level for lumen-server.service: \([0-9.]*\).*/\1/p' <<<"$security")"
[ -n "$exposure" ] && awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' ||
  fail "systemd-analyze security: exposure ${exposure:-unknown} is above 3.0"

# The example configuration is read by the installed program as the lumen-server user, which
# stops only at what the operator provides: the database (none in this root) or the certificate.
answer="$(in_root runuser -u lumen-server -- "$program" --config "$config" serve 2>&1 || true)"
grep -q "cannot connect to PostgreSQL\|tls.certificate" <<<"$answer" ||
  fail "the installed program refuses the example configuration: $answer"
# An installation of the stage files and version document the example names.
for file in /usr/share/lumen-server/stages/BeadListData_S.xml /usr/share/lumen-server/stages/BeadListData_B.xml; do
  grep -qF "\"${file%/*}\"" "$new$config" && [ -s "$new$file" ] || fail "no $file as the configuration names it"
done
grep -qF 'document = "/etc/lumen-server/realtime.json"' "$new$config" || fail "realtime.document is not the installed one"
if leaks="$(grep -rlF "$root" "$new/usr/sbin/lumen-server" "$new/etc/lumen-server" "$new$unit")"; then
  fail "these files hold the build machine's path $root: $leaks"
fi

in_root dpkg -r lumen-server >>"$LUMEN_OVERLAY/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$LUMEN_OVERLAY/dpkg.log")"
in_root dpkg -P lumen-server >>"$LUMEN_OVERLAY/dpkg.log" 2>&1 || fail "dpkg -P failed: $(cat "$LUMEN_OVERLAY/dpkg.log")"
[ ! -e "$new/etc/systemd/system/multi-user.target.wants/lumen-server.service" ] || fail "purge left the unit enabled"
echo "$name: installed with user $user, unit enabled not started, exposure $exposure, removed and purged; Depends: $(dpkg-deb -f "$deb" Depends)"
