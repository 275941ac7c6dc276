#!/usr/bin/env bash
# Running the setup script again right after a run must install nothing.
set -euo pipefail
setup=$1
"$setup" >/dev/null
output=$("$setup" 2>&1)
if grep -q "installing" <<<"$output"; then
  echo "second run installed packages: $output" >&2
  exit 1
fi
