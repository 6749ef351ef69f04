#!/usr/bin/env bash
# Runs a command with a private Xvfb display of its own (Wine makes no windows without one) and
# stops the display only after the Wine prefix has gone quiet.
# Usage: with_display.sh command [arguments...]; the command's exit code comes back.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export WINEPREFIX=${TETSUMADO_WINEPREFIX:-$root/build/wineprefix}

# The tests write the prefix's registry; two test runs at once (two ctest runs in one tree) take
# turns here.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 8>"$WINEPREFIX.tests.lock"
flock 8

number_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$number_file" 2>/dev/null &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$number_file"
}
trap cleanup EXIT
# Xvfb writes its display number once it accepts clients.
for _ in $(seq 1 600); do
  [ -s "$number_file" ] && break
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$number_file" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$number_file")"

"$@"
status=$?
# Wine's own processes still talk to the display for a moment after the program ends.
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
[ -d "$WINEPREFIX" ] && "$wineserver" -w
exit $status
