#!/usr/bin/env bash
# A second `make run` on a data folder in use is refused by the program; it must leave the running
# one's stand-in log (its stand-ins' ports and recharge codes are found only there) as it was, and
# keep the log of its own that it named.
#   with_stand_ins_test.sh WITH_STAND_INS PROGRAM SERVICES_PROGRAM
set -euo pipefail
with_stand_ins=$(realpath "$1")
program=$(realpath "$2")
services=$(realpath "$3")

work=$(mktemp -d)
first=
cleanup() {
  if [[ -n $first ]] && kill -0 "$first" 2>/dev/null; then
    kill -TERM -- "-$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "with_stand_ins_test: $*" >&2
  for file in "$work"/*.out "$work"/*.err; do
    [[ -e $file ]] && { echo "--- $(basename "$file")" >&2; cat "$file" >&2; }
  done
  exit 1
}

# Waits (bounded: 60 s) until `file` holds `text`, while the first run goes on.
wait_for() {
  local file=$1 text=$2
  for _ in $(seq 600); do
    grep -qF -- "$text" "$file" 2>/dev/null && return 0
    kill -0 "$first" 2>/dev/null || fail "the first run ended before $file showed: $text"
    sleep 0.1
  done
  fail "$file never showed: $text"
}

# The stand-in log goes beside the program: a program of this test's own, so that the build's own
# log is left alone.
mkdir "$work/bin"
printf '#!/bin/sh\nexec %q "$@"\n' "$program" >"$work/bin/brovanthe"
chmod +x "$work/bin/brovanthe"
log="$work/bin/stand-in-services.log"

port=$(node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => { console.log(s.address().port); s.close(); });')
printf '[gateway]\nlisten = "127.0.0.1:%s"\n\n[relay]\nenabled = false\n' "$port" >"$work/agent.toml"
export HOME=$work APPDATA=$work/data NO_COLOR=1
unset DISPLAY WAYLAND_DISPLAY VELMORA_API_BASE PALLASTRO_API_BASE
cd "$work"

# A session of its own: a failed test ends the script, the program and the stand-ins together.
setsid "$with_stand_ins" "$work/bin/brovanthe" "$services" </dev/null >"$work/first.out" 2>"$work/first.err" &
first=$!
wait_for "$work/first.out" "Stop with Ctrl+C."
wait_for "$log" "set VELMORA_API_BASE="
kept=$(cat "$log")

status=0
"$with_stand_ins" "$work/bin/brovanthe" "$services" </dev/null >"$work/second.out" 2>"$work/second.err" || status=$?
[[ $status == 1 ]] || fail "the second start ended with status $status, not 1"
grep -qF "is in use by another running instance" "$work/second.err" || fail "the second start was not refused"
[[ "$(cat "$log")" == "$kept" ]] || fail "the running one's stand-in log changed: $(cat "$log")"
# Every log the refused start named is there to be read.
named=$(sed -n 's/.*log: \(.*\))$/\1/p' "$work/second.out" | sort -u)
[[ -n $named ]] || fail "the refused start named no stand-in log"
for file in $named; do
  [[ $file != "$log" ]] || fail "the refused start named the running one's log"
  grep -qF "set VELMORA_API_BASE=" "$file" || fail "the named log $file is gone or empty"
done
grep -qF "stays at $named" "$work/second.out" || fail "the refused start did not say its log stays"

kill -TERM "$first"
status=0
wait "$first" || status=$?
first=
[[ $status == 0 ]] || fail "the first run ended with status $status"
