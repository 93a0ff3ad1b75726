#!/usr/bin/env bash
# scripts/install-deps against stand-ins for dpkg-query and apt-get that
# note what they are asked; apt-get answers as it does while another
# program holds its lock. A machine with every package never reaches apt;
# one without says what it wanted and why it could not; make run's group
# asks for no X server, clang or man-db.
set -euo pipefail
install_deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE
eval "package=\${$#}"
echo "$package" >>"$STUBS/asked"
if grep -qx "$package" "$STUBS/missing" 2>/dev/null; then exit 1; fi
printf 'ii '
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$STUBS/apt"
echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
exit 100
STUB
cp "$work/bin/apt-get" "$work/bin/sudo"
chmod +x "$work/bin/"*
run() {
  rm -f "$work/asked" "$work/apt"
  STUBS=$work PATH="$work/bin:$PATH" INSTALL_DEPS_LOG="$work/log/install-deps.log" \
    "$install_deps" "$@" >"$work/out" 2>&1
}
fail() { echo "$*"; cat "$work/out"; exit 1; }

run test || fail "install-deps test failed with every package there"
[[ ! -e "$work/apt" ]] || fail "apt-get was called with every package there: $(cat "$work/apt")"
[[ ! -s "$work/out" ]] || fail "install-deps said something with every package there"

run run || fail "install-deps run failed with every package there"
for p in cmake g++ qt6-base-dev qt6-qpa-plugins libsqlite3-dev dpkg-dev; do
  grep -qx "$p" "$work/asked" || fail "make run's group does not ask for $p"
done
for p in xvfb clang man-db lintian imagemagick; do
  ! grep -qx "$p" "$work/asked" || fail "make run's group asks for $p"
done

echo lintian >"$work/missing"
status=0
run test || status=$?
((status == 1)) || fail "install-deps ended with $status, not 1, when apt-get could not install"
grep -q "installing lintian" "$work/out" || fail "install-deps did not name what it was to install"
grep -q "Could not get lock" "$work/out" || fail "install-deps hid apt-get's reason"
grep -q "its account is in $work/log/install-deps.log" "$work/out" || fail "install-deps named no log"
rm "$work/missing"

status=0
run nonsense || status=$?
((status == 2)) && grep -q "no group 'nonsense'" "$work/out" || fail "an unknown group was not refused"
echo "install-deps: ok"
