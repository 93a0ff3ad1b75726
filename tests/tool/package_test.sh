#!/usr/bin/env bash
# Builds the Debian package from a build and checks what it holds and what
# it depends on. With VELLUMCRAFT_DEBIAN_ROOT naming a clean Debian 12 root
# (debootstrap bookworm DIR), also installs it there with apt-get and runs
# the programs from it; without one that part is skipped, and said so.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null ||
  { echo "package: skipped, no cpack or dpkg-deb"; exit 0; }
(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/vellumcraft usr/bin/errfile usr/share/applications/vellumcraft.desktop \
         usr/share/icons/hicolor/scalable/apps/vellumcraft.svg usr/share/man/man1/errfile.1 \
         usr/share/man/man1/vellumcraft.1 usr/share/bash-completion/completions/errfile; do
  grep -qx "./$f" <<<"$contents" || { echo "missing from the package: $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libsqlite3-0 libcsv3 libgettextpo0 qt6-qpa-plugins; do
  grep -q "$d" <<<"$depends" || { echo "the package does not depend on $d: $depends"; exit 1; }
done
root=${VELLUMCRAFT_DEBIAN_ROOT:-}
if [[ -z "$root" ]]; then
  echo "package: built and checked; install skipped (set VELLUMCRAFT_DEBIAN_ROOT to a clean Debian 12 root)"
  exit 0
fi
[[ $EUID -eq 0 ]] || { echo "package: install skipped, chroot needs root"; exit 0; }
cp "$deb" "$root/tmp/vellumcraft.deb"
chroot "$root" apt-get install -y -qq /tmp/vellumcraft.deb >/dev/null
chroot "$root" errfile --version
chroot "$root" errfile new /tmp/p.err
chroot "$root" errfile set /tmp/p.err 1 --name ONE --text installed
[[ $(chroot "$root" errfile list /tmp/p.err) == $'1\tONE' ]]
chroot "$root" env QT_QPA_PLATFORM=offscreen timeout 5 vellumcraft >/dev/null 2>&1 ||
  [[ $? -eq 124 ]] || { echo "vellumcraft did not start"; exit 1; }
chroot "$root" apt-get remove -y -qq vellumcraft >/dev/null
echo "package: installed with apt-get in $root and run"
