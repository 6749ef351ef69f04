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
xvfb_errors=$(mktemp)
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$number_file" 2>"$xvfb_errors" &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$number_file" "$xvfb_errors"
}
trap cleanup EXIT
# Xvfb writes its display number (in one write) once it accepts clients; a busy machine may take
# its time.
deadline=$((SECONDS + 90))
until [ -s "$number_file" ]; do
  kill -0 "$xvfb" 2>/dev/null || { echo "Xvfb did not start: $(cat "$xvfb_errors")" >&2; exit 1; }
  [ "$SECONDS" -lt "$deadline" ] || { echo "Xvfb gave no display number in 90 s: $(cat "$xvfb_errors")" >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$number_file")"

"$@"
status=$?
# Wine's own processes still talk to the display for a moment after the program ends.
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=wineserver
[ -d "$WINEPREFIX" ] && "$wineserver" -w
exit $status
