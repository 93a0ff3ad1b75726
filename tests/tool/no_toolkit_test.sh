#!/usr/bin/env bash
# errfile is a command-line program: it must need no window-system library.
# Fails if the built program's dynamic section names Qt, X11, xcb or GL (EGL, OpenGL).
set -euo pipefail
program=$1
[[ -x "$program" ]] || { echo "not built: $program"; exit 1; }
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[[ -n "$needed" ]] || { echo "readelf names no library of $program"; exit 1; }
toolkit=$(grep -E '^lib(Qt|X11|xcb|GL|EGL|OpenGL)' <<<"$needed" || true)
if [[ -n "$toolkit" ]]; then
  echo "$program links window-system libraries:"
  echo "$toolkit"
  exit 1
fi
echo "errfile needs: $(tr '\n' ' ' <<<"$needed")"
