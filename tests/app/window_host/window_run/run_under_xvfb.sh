#!/bin/sh
# Runs a check (a program and its arguments) on a private X server of 1280x800 pixels with openbox as
# its window manager:
#   run_under_xvfb.sh [--needs TOOL]... [--screen WIDTHxHEIGHT] [--no-window-manager] CHECK [ARG]...
# Exit 77 (skipped) when the X server, the window manager or a tool the check needs is not installed.
set -u
tools="Xvfb"
screen=1280x800
window_manager=openbox
while true; do
  case "${1:-}" in
    --needs) tools="$tools $2"; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --no-window-manager) window_manager=; shift ;;
    *) break ;;
  esac
done
tools="$tools $window_manager"
for tool in $tools; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
# Xvfb writes the display number it took once it accepts clients.
tries=0
while [ ! -s "$work/display" ] && [ $tries -lt 200 ]; do
  kill -0 $xvfb 2>/dev/null || break
  sleep 0.05
  tries=$((tries + 1))
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start"; cat "$work/xvfb.log"; kill $xvfb 2>/dev/null; rm -rf "$work"; exit 1
fi
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
# Xvfb has no GPU buffers to share: WebKit's DMA-BUF renderer would leave the window unpainted.
export WEBKIT_DISABLE_DMABUF_RENDERER=1
# The file chooser keeps its settings; nothing here has a session bus for dconf.
export GSETTINGS_BACKEND=memory
openbox=
if [ -n "$window_manager" ]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  openbox=$!
fi

# The libraries' own allocations at exit are not this program's leaks.
LSAN_OPTIONS="suppressions=$(dirname "$0")/window_libraries.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$@"
status=$?

if [ -n "$openbox" ]; then
  kill $openbox 2>/dev/null
  wait $openbox 2>/dev/null
fi
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
rm -rf "$work"
exit $status
