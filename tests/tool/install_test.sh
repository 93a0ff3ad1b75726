#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that everything a
# desktop needs landed, and that the installed programs run.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
for f in bin/vellumcraft bin/errfile share/applications/vellumcraft.desktop \
         share/icons/hicolor/scalable/apps/vellumcraft.svg share/man/man1/errfile.1.gz \
         share/man/man1/vellumcraft.1.gz share/bash-completion/completions/errfile \
         share/doc/vellumcraft/copyright share/doc/vellumcraft/changelog.gz; do
  [[ -e "$prefix/$f" ]] || { echo "missing after install: $f"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/vellumcraft.desktop"
fi
"$prefix/bin/errfile" --help >/dev/null
"$prefix/bin/errfile" new "$prefix/installed.err"
"$prefix/bin/errfile" list "$prefix/installed.err"
man -l "$prefix/share/man/man1/errfile.1.gz" >/dev/null 2>&1 || true
echo "install: ok"
