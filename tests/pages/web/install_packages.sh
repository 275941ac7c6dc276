#!/usr/bin/env bash
# Installs the pinned npm packages of tests/pages/web when node_modules is missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")"

# Several build folders, and the benchmark, may run this at once; one install at a time.
exec 9>"${TMPDIR:-/tmp}/brovanthe-web-npm.lock"
flock 9
stamp=node_modules/.brovanthe-lock-stamp
if [[ ! -f $stamp ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
