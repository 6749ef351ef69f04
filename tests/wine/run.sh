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

# Several tests may start at once; the first makes the prefix while the others wait for it.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.tetsumado-ready" ]; then
  rm -rf "$WINEPREFIX"
  DISPLAY= "$wine" wineboot -i >/dev/null 2>&1
  DISPLAY= "$wine" regedit /S "$here/quiet.reg" >/dev/null 2>&1
  wineserver=$(dirname "$wine")/wineserver
  [ -x "$wineserver" ] || wineserver=wineserver
  "$wineserver" -w
  touch "$WINEPREFIX/.tetsumado-ready"
fi
flock -u 9
exec 9>&-
exec "$wine" "$@"
