#!/usr/bin/env bash
# Runs the browser tests of the pages.
#   run.sh PRINT_PAGE [ARTIFACT_DIR]
# PRINT_PAGE is the built print_page program; screenshots are kept in ARTIFACT_DIR.
# Installs the pinned npm packages first when node_modules is missing or older than the lock file.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
BROVANTHE_PRINT_PAGE=$(realpath "${1:?usage: run.sh PRINT_PAGE [ARTIFACT_DIR]}")
BROVANTHE_ARTIFACT_DIR=${2:-${TMPDIR:-/tmp}/brovanthe-browser-artifacts}
mkdir -p "$BROVANTHE_ARTIFACT_DIR"
BROVANTHE_ARTIFACT_DIR=$(realpath "$BROVANTHE_ARTIFACT_DIR")
export BROVANTHE_PRINT_PAGE BROVANTHE_ARTIFACT_DIR
cd "$here"

# Several build folders may run this at once; one install at a time.
exec 9>"${TMPDIR:-/tmp}/brovanthe-web-npm.lock"
flock 9
stamp=node_modules/.brovanthe-lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
flock -u 9

exec node --test --test-concurrency=1 tests/*.test.mjs
