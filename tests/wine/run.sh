#!/usr/bin/env bash
# Runs one Windows program under Wine, in a quiet, non-interactive prefix kept in the build folder.
# Usage: tests/wine/run.sh program.exe [arguments...]; the program's exit code comes back.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export WINEPREFIX=${TETSUMADO_WINEPREFIX:-$root/build/wineprefix}
export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko prompts, no menu files, and a crash ends the program instead of opening a debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=wineserver

# Several tests may start at once; the first makes the prefix while the others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.tetsumado-ready" ]; then
  rm -rf "$WINEPREFIX"
  DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
  DISPLAY= "$wine" regedit /S "$here/quiet.reg" >/dev/null 2>&1
  "$wineserver" -w
  touch "$WINEPREFIX/.tetsumado-ready"
fi
# Two programs that both find no server both start one, and one may give up waiting for the other's:
# the server is started here, one program at a time, and kept 5 s past its last client, longer than
# a program takes to reach it on a busy machine. It must not hold the lock, nor the caller's output.
# Status 2: a server was running already.
server=0
"$wineserver" -p5 9>&- </dev/null >/dev/null 2>&1 || server=$?
[ "$server" -eq 0 ] || [ "$server" -eq 2 ] || { echo "run.sh: the Wine server did not start ($server)" >&2; exit 1; }
flock -u 9
exec 9>&-
exec "$wine" "$@"
