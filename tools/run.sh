#!/usr/bin/env bash
# Installs what is missing, builds, and runs the screen saver's Linux build:
#   tools/run.sh             the show, full screen on every monitor (move the pointer or press a key to end it)
#   tools/run.sh --window    the show in an ordinary window (close it to end)
#   tools/run.sh /c          the settings dialog; any other arguments also pass through
# On a machine with no display it runs the show on a virtual display and keeps a screenshot of it
# up to date in a file it names.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh >/dev/null
program=$PWD/build/linux/tetsumado
[ $# -eq 0 ] && set -- /s

if [ -n "${DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

shot=$PWD/build/linux/screenshot.png
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$fifo"
rm -f "$fifo"
display=":$number"
echo "There is no display here (DISPLAY is not set), so the show runs on the virtual display $display."
echo "A screenshot of it goes to $shot every 5 seconds. Press Ctrl+C to stop."

# The show would end on the first input; on the virtual display nobody gives any.
DISPLAY=$display "$program" /s &
show=$!
stop() {
  kill "$show" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap 'stop; exit 0' INT TERM
trap stop EXIT
first=1
while kill -0 "$show" 2>/dev/null; do
  sleep 5
  if import -silent -window root -display "$display" "$shot.tmp.png" 2>/dev/null; then
    mv "$shot.tmp.png" "$shot"
    [ -n "$first" ] && echo "First screenshot written: $shot (updated every 5 seconds)."
    first=""
  fi
done
wait "$show"
