#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test. CTest's summary is the last word.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
tools/build.sh
exec ctest --test-dir build/linux --output-on-failure -j "$(nproc)" --timeout 900
