#!/usr/bin/env bash
# Runs a folder of tests that need the pinned npm packages.
#   run.sh SUITE ARTIFACT_DIR NAME=PROGRAM...
# SUITE is a folder of tests/pages/web (tests: the pages against gateway_test_server; program: the program
# as `make run` starts it; lint: ESLint over the pages' scripts). Each NAME=PROGRAM is given to the
# tests as BROVANTHE_NAME, the program's full path. Screenshots are kept in ARTIFACT_DIR. Installs the
# pinned npm packages first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
usage="usage: run.sh SUITE ARTIFACT_DIR NAME=PROGRAM..."
suite=${1:?$usage}
mkdir -p "${2:?$usage}"
BROVANTHE_ARTIFACT_DIR=$(realpath "$2")
export BROVANTHE_ARTIFACT_DIR
shift 2
for program in "$@"; do
  export "BROVANTHE_${program%%=*}=$(realpath "${program#*=}")"
done
cd "$here"

"$here/install_packages.sh"

# TAP with the figures the tests print; the dot reporter on stderr then lists each failure with its
# error at the end, where a cut log still shows it.
exec node --test --test-concurrency=1 --test-reporter=tap --test-reporter-destination=stdout \
  --test-reporter=dot --test-reporter-destination=stderr "$suite"/*.test.mjs
