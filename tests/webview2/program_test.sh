#!/usr/bin/env bash
# The real program file against the stand-in runtime: the settings dialog saves what its page
# posts and ends with 0; a controller that fails to arrive ends the show with 1 and one line on
# standard error; the views rest (the runtime is told nobody can see them) while the displays are
# off and while the dialog is minimised; without a runtime the dialog stays open, black, until it
# is closed.
# Usage: program_test.sh run.sh Tetsumado.scr stand_in_control.exe (under with_display.sh)
set -uo pipefail
run=$1 program=$2 control=$3
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

windows_path() { echo "Z:${1//\//\\}"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TETSUMADO_STAND_IN_LOG
TETSUMADO_STAND_IN_LOG=$(windows_path "$work/calls.log")

"$run" "$control" register || { echo "cannot register the stand-in runtime" >&2; exit 1; }
# The program's data folder inside the prefix (LOCALAPPDATA as Wine sets it).
local_app_data=$("$run" cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
local_app_data_unix=$("$run" winepath -u "$local_app_data" 2>/dev/null | tr -d '\r')
[ -n "$local_app_data" ] && [ -n "$local_app_data_unix" ] && [ -d "$local_app_data_unix" ] ||
  { echo "cannot find the prefix's LOCALAPPDATA" >&2; exit 1; }
data=$local_app_data_unix/TetsumadoSaver
rm -f "$data/settings.json"

# 1. The settings dialog: the page posts the save message as soon as it is opened.
TETSUMADO_STAND_IN_REPLY='{"action":"save","dim":30,"clock":"12"}' timeout 120 "$run" "$program" /c 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "the dialog ended with $status, not 0: $(cat "$work/err")"
grep -Eq '"dim": ?30' "$data/settings.json" 2>/dev/null && grep -Eq '"clock": ?"12"' "$data/settings.json" ||
  fail "settings.json does not hold what the page saved: $(cat "$data/settings.json" 2>&1)"
grep -q '^CoreWebView2.Navigate(file:///.*/TetsumadoSaver/settings.html' "$work/calls.log" ||
  fail "the dialog did not open the settings page: $(cat "$work/calls.log")"
grep -q '^Controller.MoveFocus(0)$' "$work/calls.log" || fail "the dialog did not move the focus into its page"

# 2. The show, with a runtime that fails to make a controller: exit code 1 and one line.
: >"$work/calls.log"
TETSUMADO_STAND_IN_MODE=controller-fails timeout 120 "$run" "$program" /s 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "the failed show ended with $status, not 1"
diagnostic=$(grep -v '^wine:' "$work/err" | tr -d '\r')
[ "$diagnostic" = "tetsumado: WebView2 could not create the web view's controller (0x80004004)" ] ||
  fail "unexpected diagnostic: $diagnostic"

# 3. Resting: the show's view follows the console display state (dimmed counts as seen), the
# dialog's view its window being minimised. Each step waits for the call it must cause, then the
# whole record of visibility calls is compared, so a call made twice or out of order shows.
calls_of() { grep -c "^$1" "$work/calls.log"; }
wait_for_call() {
  local line=$1 count=$2
  for _ in $(seq 1 1200); do
    [ "$(calls_of "$line")" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}
visibility_calls() { grep '^Controller.put_IsVisible' "$work/calls.log" | tr '\n' ' '; }
rest_case() {  # mode steps...: each step is "control arguments:expected call:its count"
  local mode=$1
  shift
  : >"$work/calls.log"
  timeout 120 "$run" "$program" "$mode" 2>"$work/err" &
  local host=$!
  wait_for_call 'CoreWebView2.Navigate(' 1 ||
    fail "$mode: the view did not become ready: $(cat "$work/calls.log")"
  for step in "$@"; do
    IFS=: read -r command line count <<<"$step"
    # shellcheck disable=SC2086
    "$run" "$control" $command || fail "$mode: stand_in_control $command failed"
    wait_for_call "$line" "$count" || fail "$mode: no $line after '$command': $(visibility_calls)"
  done
  "$run" "$control" close || fail "$mode: cannot close the host window"
  wait "$host"
}
rest_case /s 'display 0:Controller.put_IsVisible(0):1' 'display 1:Controller.put_IsVisible(1):1' \
  'display 0:Controller.put_IsVisible(0):2' 'display 2:Controller.put_IsVisible(1):2' \
  'display 0:Controller.put_IsVisible(0):3'
[ "$(visibility_calls)" = "Controller.put_IsVisible(0) Controller.put_IsVisible(1) Controller.put_IsVisible(0) Controller.put_IsVisible(1) Controller.put_IsVisible(0) " ] ||
  fail "the show's visibility calls: $(visibility_calls)"
rest_case /c 'minimise:Controller.put_IsVisible(0):1' 'restore:Controller.put_IsVisible(1):1'
[ "$(visibility_calls)" = "Controller.put_IsVisible(0) Controller.put_IsVisible(1) " ] ||
  fail "the dialog's visibility calls: $(visibility_calls)"

# 4. No runtime at all: one line, and the dialog stays open until its close button ends it.
"$run" "$control" forget
timeout 120 "$run" "$program" /c 2>"$work/err" &
dialog=$!
for _ in $(seq 1 1200); do
  grep -q '^tetsumado:' "$work/err" && break
  kill -0 "$dialog" 2>/dev/null || break
  sleep 0.05
done
diagnostic=$(grep -v '^wine:' "$work/err" | tr -d '\r')
[ "$diagnostic" = "tetsumado: no installed WebView2 runtime was found" ] || fail "unexpected diagnostic: $diagnostic"
kill -0 "$dialog" 2>/dev/null || fail "the dialog did not stay open without a runtime"
"$run" "$control" close || fail "cannot close the dialog"
wait "$dialog"
status=$?
[ "$status" -eq 0 ] || fail "the closed dialog ended with $status, not 0"

exit $((failures > 0))
