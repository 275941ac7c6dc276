#!/usr/bin/env bash
# Every C++ file of the tree must be as clang-format writes it (.clang-format at the top).
# To format them all: run this with --fix.
set -euo pipefail
cd "$1"
mode=(--dry-run --Werror)
[[ ${2:-} == --fix ]] && mode=(-i)
find src tests bench -name node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format "${mode[@]}"
