#!/usr/bin/env bash
# Installs whatever of tools/debian-packages.txt is missing. Quiet and quick when all is there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# A line "name bare" takes the package without what it recommends (a desktop shell would bring a
# whole desktop's services with it).
mapfile -t lines < <(grep -v '^\s*#' "$here/debian-packages.txt" | grep -v '^\s*$')
wanted=() bare=()
for line in "${lines[@]}"; do
  read -r name how <<<"$line"
  wanted+=("$name")
  [ "${how:-}" = bare ] && bare+=("$name")
done

# node and npm often come from outside Debian's packages on a developer machine; keep those.
missing=()
for p in "${wanted[@]}"; do
  case "$p" in
    nodejs) command -v node >/dev/null && continue ;;
    npm) command -v npm >/dev/null && continue ;;
  esac
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
with=() without=()
for p in "${missing[@]}"; do
  if [[ " ${bare[*]} " == *" $p "* ]]; then without+=("$p"); else with+=("$p"); fi
done
[ ${#with[@]} -eq 0 ] || $sudo apt-get install -y -qq "${with[@]}" >/dev/null
[ ${#without[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${without[@]}" >/dev/null
