#!/usr/bin/env bash
# Runs one of the page benchmarks in Chromium (by hand: no build step or test runs them).
#   bench/page_bench.sh BENCH [GATEWAY_SERVER]
# BENCH names the script bench/BENCH.mjs (control_page_render_bench, desktop_page_render_bench);
# GATEWAY_SERVER defaults to the optimised build's build/release/tests/gateway_test_server.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=${1:?usage: page_bench.sh BENCH [GATEWAY_SERVER]}
[[ -f $root/bench/$bench.mjs ]] || { echo "no benchmark bench/$bench.mjs" >&2; exit 2; }
BROVANTHE_GATEWAY_SERVER=$(realpath "${2:-$root/build/release/tests/gateway_test_server}")
export BROVANTHE_GATEWAY_SERVER
"$root/tests/pages/web/install_packages.sh"
exec node "$root/bench/$bench.mjs"
