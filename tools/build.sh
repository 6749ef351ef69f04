#!/usr/bin/env bash
# Builds everything: the Linux host and its tests into build/linux, the pages into build/pages,
# and the Windows build into build/windows.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/linux -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTETSUMADO_WINDOWS=ON >/dev/null
cmake --build build/linux -j "$(nproc)"
