#!/usr/bin/env bash
# Lays out the C++ of the host and the tests with the committed .clang-format: the files named, or
# every tracked one. Only C++ files: clang-format takes any other file for C++ and mangles it
# (CMakeLists.txt above all).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files 'host/*.cpp' 'host/*.h' 'tests/*.cpp' 'tests/*.h')
else
  files=()
  for file in "$@"; do
    case "$file" in
      *.cpp | *.h) files+=("$file") ;;
      *) echo "format.sh: leaving $file alone (not C++)" >&2 ;;
    esac
  done
fi
[ ${#files[@]} -eq 0 ] || clang-format -i "${files[@]}"
