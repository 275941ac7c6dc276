#!/usr/bin/env bash
# Runs the browser tests of the pages.
#   run.sh GATEWAY_SERVER [ARTIFACT_DIR]
# GATEWAY_SERVER is the built gateway_test_server program; screenshots are kept in ARTIFACT_DIR.
# Installs the pinned npm packages first (install_packages.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
BROVANTHE_GATEWAY_SERVER=$(realpath "${1:?usage: run.sh GATEWAY_SERVER [ARTIFACT_DIR]}")
BROVANTHE_ARTIFACT_DIR=${2:-${TMPDIR:-/tmp}/brovanthe-browser-artifacts}
mkdir -p "$BROVANTHE_ARTIFACT_DIR"
BROVANTHE_ARTIFACT_DIR=$(realpath "$BROVANTHE_ARTIFACT_DIR")
export BROVANTHE_GATEWAY_SERVER BROVANTHE_ARTIFACT_DIR
cd "$here"

"$here/install_packages.sh"

exec node --test --test-concurrency=1 tests/*.test.mjs
