#!/usr/bin/env bash
# Runs desktop_page_render_bench.mjs (by hand: no build step or test runs it).
#   bench/desktop_page_render_bench.sh [GATEWAY_SERVER]
# GATEWAY_SERVER defaults to the optimised build's build/release/tests/gateway_test_server.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
BROVANTHE_GATEWAY_SERVER=$(realpath "${1:-$root/build/release/tests/gateway_test_server}")
export BROVANTHE_GATEWAY_SERVER
"$root/tests/web/install_packages.sh"
exec node "$root/bench/desktop_page_render_bench.mjs"
