#!/usr/bin/env bash
# Builds the Debian package from a build and checks what it holds, that it
# depends on the package of every library its programs link (as dpkg's own
# database names them), and that lintian finds no error and no warning at
# --pedantic, nor a binary without Debian's hardening. With
# VELLUMCRAFT_DEBIAN_ROOT naming a clean Debian 12 root (debootstrap
# bookworm DIR), also installs it there with apt-get and runs the programs
# from it; without one that part is skipped, and said so. Exit 77: skipped.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file readelf ldd; do
  command -v "$tool" >/dev/null ||
    { echo "SKIP: no $tool here, which making or reading the package needs (scripts/install-deps test)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in usr/bin/vellumcraft usr/bin/errfile usr/share/applications/vellumcraft.desktop \
         usr/share/icons/hicolor/scalable/apps/vellumcraft.svg usr/share/man/man1/errfile.1.gz \
         usr/share/man/man1/vellumcraft.1.gz usr/share/bash-completion/completions/errfile \
         usr/share/doc/vellumcraft/copyright usr/share/doc/vellumcraft/changelog.gz; do
  grep -qx "./$f" <<<"$contents" || { echo "missing from the package: $f"; exit 1; }
done

version=$(dpkg-deb -f "$deb" Version)
changelog=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
[[ "$version" == "$changelog" ]] ||
  { echo "the package is $version, its changelog's last entry $changelog"; exit 1; }

# Every library the programs link, by the package that dpkg says holds it.
owner_of() {
  local path
  for path in "$1" "$(readlink -f "$1")" "${1#/usr}" "/usr$1"; do
    dpkg -S "$path" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
  done
  echo "no package holds $1" >&2
  return 1
}
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$work/root"
needed=(qt6-qpa-plugins)
for program in vellumcraft errfile; do
  binary="$work/root/usr/bin/$program"
  loaded=$(ldd "$binary")
  for soname in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(awk -v name="$soname" '$1 == name && $3 ~ /^\// {print $3}' <<<"$loaded")
    [[ -n "$path" ]] || { echo "$program links $soname, which is not on this machine"; exit 1; }
    needed+=("$(owner_of "$path")")
  done
done
names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
for d in libqt6widgets6 libsqlite3-0 libcsv3 libgettextpo0 $(printf '%s\n' "${needed[@]}" | sort -u); do
  grep -qxF "$d" <<<"$names" ||
    { echo "the package does not depend on $d: $depends"; exit 1; }
done
echo "package: depends on $depends"

if command -v lintian >/dev/null; then
  # Info tags too: they name the binaries built without the hardening.
  lintian --pedantic --info --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  grep -E '^(E|W): ' "$work/lintian.txt" && { echo "lintian reports the above"; exit 1; }
  grep -E '^[A-Z]: vellumcraft: [a-z-]+' "$work/lintian.txt" || true
  if grep -qx 'VELLUMCRAFT_DEBIAN_FLAGS:BOOL=ON' "$build/CMakeCache.txt"; then
    grep -E 'hardening-no-' "$work/lintian.txt" && { echo "built without Debian's hardening"; exit 1; }
  else
    echo "package: hardening not checked, this build has VELLUMCRAFT_DEBIAN_FLAGS off"
  fi
  echo "package: lintian --pedantic finds no error and no warning"
else
  echo "package: lintian not installed, not run (scripts/install-deps test installs it)"
fi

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
