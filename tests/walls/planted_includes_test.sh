#!/usr/bin/env bash
# The wall check passes a tree whose includes keep the layering and fails
# each planted include that crosses a wall.
set -euo pipefail
check="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

plant() {  # plant FILE INCLUDE...
  local file=$scratch/$1
  shift
  mkdir -p "$(dirname "$file")"
  for name in "$@"; do echo "#include \"$name\"" >>"$file"; done
}

# A sound tree.
plant app/form_button.h "recfile/record_file.h"
plant app/editor.cpp "app/editor_window.h" "form_button.h" "errorfile/error_record.h"
plant recman/internal/engine.cpp "internal/engine.h" "recman/btrcall.h"
plant status/handler.cpp "recman/btrcall.h" "platform/platform.h"
plant tests/recman/key_test.cpp "internal/key_encoding.h" "tests/support/temp_dir.h"
"$check" "$scratch" || { echo "a sound tree was refused"; exit 1; }

expect_refused() {  # expect_refused FILE INCLUDE
  local file=$1 name=$2
  plant "$file" "$name"
  if "$check" "$scratch" 2>/dev/null; then
    echo "not refused: $file including \"$name\""
    exit 1
  fi
  rm "$scratch/$file"
}

expect_refused app/bad.cpp "recman/btrcall.h"
expect_refused app/bad.cpp "../recman/internal/engine.h"
expect_refused tool/bad.cpp "app/editor_window.h"
expect_refused tool/bad.cpp "recman/btrcall.h"
expect_refused tool/bad.cpp "platform/qt_services.h"
expect_refused bench/bad.cpp "internal/engine.h"
expect_refused tests/reliability/bad.cpp "internal/engine.h"
expect_refused platform/bad.cpp "status/status_handler.h"
expect_refused status/bad.cpp "recfile/record_file.h"
expect_refused recfile/bad.cpp "internal/handle_table.h"
expect_refused recfile/bad.cpp "not_beside.h"
echo "every planted include across a wall was refused"
