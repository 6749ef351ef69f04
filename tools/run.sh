#!/usr/bin/env bash
# Installs what is missing, builds, and runs the screen saver in a window (arguments pass through).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
if [ -x build/linux/tetsumado ]; then
  exec build/linux/tetsumado "$@"
fi
# Until the Linux host lands, show the train page itself in a browser window.
page=$PWD/build/pages/tetsumado.html
if [ -f "$page" ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  sandbox=(); [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  exec chromium "${sandbox[@]}" --no-first-run --user-data-dir="$(mktemp -d)" --app="file://$page"
fi
echo "Built into build/. The Linux host is not there yet; open build/pages/tetsumado.html in a browser." >&2
