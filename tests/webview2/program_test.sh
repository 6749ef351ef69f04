#!/usr/bin/env bash
# The real program file against the stand-in runtime: the settings dialog saves what its page
# posts and ends with 0; a save that fails keeps the dialog open under a notice that says why, until
# it is closed; a controller that fails to arrive leaves one line on standard error and the show's
# window saying that the runtime made no view; the views rest (the runtime is told nobody can see
# them) while the displays are off and while the dialog is minimised; web processes that end are
# recovered from, until they end too often; without a runtime the dialog shows a notice that says
# what is missing, and stays until it is closed. With a slow or troubled runtime: input ends the show
# while the creation hangs, a failed creation is tried again, a view or page that misses its
# deadline leaves its window saying why. Along the way: the runtime finds occlusion off and a black
# background in its environment, the user's own browser arguments kept; a BrowserExecutableFolder
# policy for Tetsumado.scr picks a fixed-version runtime; and on the sign-in (Winlogon) desktop the
# show says it cannot run there.
# Usage: program_test.sh run.sh Tetsumado.scr stand_in_control.exe probe.exe (under with_display.sh)
set -uo pipefail
run=$1 program=$2 control=$3 probe=$4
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
rm -f "$data/settings.json" "$data/tetsumado.log"

# 1. The settings dialog: the page posts the save message as soon as it is opened.
TETSUMADO_STAND_IN_REPLY='{"action":"save","dim":30,"clock":"12"}' timeout 300 "$run" "$program" /c 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "the dialog ended with $status, not 0: $(cat "$work/err")"
grep -Eq '"dim": ?30' "$data/settings.json" 2>/dev/null && grep -Eq '"clock": ?"12"' "$data/settings.json" ||
  fail "settings.json does not hold what the page saved: $(cat "$data/settings.json" 2>&1)"
grep -q '^CoreWebView2.Navigate(file:///.*/TetsumadoSaver/settings.html' "$work/calls.log" ||
  fail "the dialog did not open the settings page: $(cat "$work/calls.log")"
grep -q '^Controller.MoveFocus(0)$' "$work/calls.log" || fail "the dialog did not move the focus into its page"
grep -qx 'Settings.put_AreBrowserAcceleratorKeysEnabled(0)' "$work/calls.log" ||
  fail "the dialog's page keeps the browser's keys: $(grep '^Settings' "$work/calls.log")"
# The log says which runtime it used, what became of the save and how the dialog ended.
log=$(tr -d '\r' <"$data/tetsumado.log" 2>/dev/null | sed -n 's/^[0-9-]* [0-9:]* pid [0-9]* settings: //p')
for expected in '^start: tetsumado 1\.0\.0 \(Windows x64 build, .*\), arguments "/c"$' \
  '^session [0-9]+ \(console session [0-9a-z]+\), (locked|not locked|locked unknown); desktop Default, input desktop [A-Za-z-]+; (not elevated|elevated|elevation unknown)$' \
  '^WebView2 runtime 130\.0\.2849\.80 registered in HKLM \(32-bit view\), library .*\\130\.0\.2849\.80\\EBWebView\\x64\\EmbeddedBrowserWebView\.dll$' \
  '^browser arguments "--disable-features=CalculateNativeWinOcclusion", default background FF000000$' \
  '^settings saved$' '^ends with code 0$'; do
  grep -Eq "$expected" <<<"$log" || fail "the log has no line like $expected: $log"
done
# The runtime finds occlusion off and an opaque black background in its environment at creation.
for expected in 'environment: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--disable-features=CalculateNativeWinOcclusion' \
  'environment: WEBVIEW2_DEFAULT_BACKGROUND_COLOR=FF000000'; do
  grep -qxF "$expected" "$work/calls.log" || fail "the runtime's environment at creation lacks $expected: $(grep '^environment' "$work/calls.log")"
done

# Waits until the program ($1) has written a line matching $2 on standard error, or has ended
# (each program runs under a timeout of its own, well above what a loaded machine needs).
wait_for_line() {
  while kill -0 "$1" 2>/dev/null; do
    grep -q "$2" "$work/err" && return 0
    sleep 0.05
  done
  grep -q "$2" "$work/err"
}
# The dialog ($1) is still open under its notice; its close button ends it with 0. $2 says when.
close_open_dialog() {
  kill -0 "$1" 2>/dev/null || fail "the dialog did not stay open $2"
  "$run" "$control" close || fail "cannot close the dialog"
  wait "$1"
  local status=$?
  [ "$status" -eq 0 ] || fail "the dialog closed $2 ended with $status, not 0"
}
# What the host windows of the program $2 show, as the probe reads it (line breaks as \n): $1 is
# "notice-text" for the notice over a window, "label" for a window's own text. The notice's line on
# standard error comes just before the notice itself, so this asks again until there is one, for
# as long as the program runs.
# All the probe read last is kept in probe_saw, for the failure message.
probe_saw=""
shown_text() {
  local text=""
  while kill -0 "$2" 2>/dev/null; do
    probe_saw=$("$run" "$probe" texts 2>/dev/null | tr -d '\r')
    text=$(sed -n "s/^$1 [0-9]* //p" <<<"$probe_saw")
    [ -n "$text" ] && break
    sleep 1
  done
  printf '%s' "$text"
}

# 1b. A save the data folder refuses: the dialog stays open under a notice naming the folder and the
# reason, the folder in settings.json's place is left alone, and the close button still ends it.
rm -f "$data/settings.json"
mkdir -p "$data/settings.json/in the way"
# A program started in the background empties its error file only in the forked shell, maybe
# after the first look for a line in it: the file is emptied here first, so that no line of the
# program before counts.
: >"$work/err"
TETSUMADO_STAND_IN_REPLY='{"action":"save","dim":30,"clock":"12"}' timeout 300 "$run" "$program" /c 2>"$work/err" &
dialog=$!
wait_for_line "$dialog" '^tetsumado: notice: Your settings could not be saved' ||
  fail "no notice of the failed save: $(cat "$work/err")"
said=$(shown_text notice-text "$dialog")
case "$said" in
  "Your settings could not be saved in $local_app_data\TetsumadoSaver: "?*) ;;
  *) fail "the notice of the failed save says: $said" ;;
esac
close_open_dialog "$dialog" "after a failed save"
[ -d "$data/settings.json/in the way" ] || fail "the folder in settings.json's place was touched"
rm -rf "$data/settings.json"

# 1c. A file where the data folder would be: both pages and the web view's profile go to a fresh
# folder in the temporary folder, the dialog opens its page from there, the save it cannot make is
# told, and the folder is gone once the dialog has closed.
rm -rf "$data"
echo "a file where the data folder would be" >"$data"
: >"$work/calls.log"
: >"$work/err"
TETSUMADO_STAND_IN_REPLY='{"action":"save","dim":30,"clock":"12"}' timeout 300 "$run" "$program" /c 2>"$work/err" &
dialog=$!
wait_for_line "$dialog" '^tetsumado: notice: Your settings could not be saved' ||
  fail "no notice of the failed save over the fallback pages: $(cat "$work/err")"
fallback=$(sed -n 's|^CoreWebView2.Navigate(file:///\(.*/tetsumado-[0-9a-f]*\)/settings.html.*|\1|p' "$work/calls.log")
[ -n "$fallback" ] || fail "the dialog did not open its page from a fallback folder: $(cat "$work/calls.log")"
fallback_unix=$("$run" winepath -u "$fallback" 2>/dev/null | tr -d '\r')
[ -f "$fallback_unix/tetsumado.html" ] || fail "the train page is not beside the settings page in $fallback_unix"
profile="$(printf '%s' "$fallback" | tr '/' '\\')\\WebView2"
grep -qxF "CreateWebViewEnvironmentWithOptionsInternal(1, 0, $profile, no options)" "$work/calls.log" ||
  fail "the profile is not $profile: $(grep Internal "$work/calls.log")"
close_open_dialog "$dialog" "over the fallback pages"
[ ! -e "$fallback_unix" ] || fail "the fallback folder $fallback_unix is left after the dialog"
[ -f "$data" ] || fail "the file in the data folder's place was touched"
rm -f "$data"

# 1d. A data folder whose path the runtime spells its own way (a lower-case drive letter, a space,
# '#' and letters beyond ASCII; the stand-in spells addresses as Chromium does): Save saves and
# Cancel cancels. cmd sets LOCALAPPDATA for the one program it starts (Wine sets it for every other).
odd_local='c:\users\root\Temp\Jo #1 Jürgen 日本'
odd_data="$("$run" winepath -u "$odd_local" 2>/dev/null | tr -d '\r')/TetsumadoSaver"
rm -rf "$odd_data"
windows_program=$("$run" winepath -w "$program" 2>/dev/null | tr -d '\r')
for reply in '{"action":"save","dim":45,"clock":"12"}' '{"action":"cancel"}'; do
  : >"$work/calls.log"
  LANG=C.UTF-8 TETSUMADO_STAND_IN_REPLY=$reply timeout 300 "$run" cmd /c set "LOCALAPPDATA=$odd_local" "&&" \
    "$windows_program" /c 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "the dialog in $odd_local ended with $status after $reply: $(cat "$work/err")"
  grep -q '^CoreWebView2.Navigate(file:///c:/users/root/Temp/Jo%20%231%20J%C3%BCrgen%20%E6%97%A5%E6%9C%AC/TetsumadoSaver/settings.html' \
    "$work/calls.log" || fail "the dialog in $odd_local opened: $(grep Navigate "$work/calls.log")"
done
grep -Eq '"dim": ?45' "$odd_data/settings.json" 2>/dev/null ||
  fail "Save in $odd_local did not save: $(cat "$odd_data/settings.json" 2>&1)"
rm -rf "$odd_data"

# 1e. A data folder on a share (Wine reaches \\server\share through the prefix's dosdevices/unc):
# the page's address names the server as its host, as Chromium spells it, and Save saves there.
share=$work/share
mkdir -p "$share" "$WINEPREFIX/dosdevices/unc/fileserver"
ln -sfn "$share" "$WINEPREFIX/dosdevices/unc/fileserver/home\$"
for reply in '{"action":"save","dim":55,"clock":"12"}' '{"action":"cancel"}'; do
  : >"$work/calls.log"
  TETSUMADO_STAND_IN_REPLY=$reply timeout 300 "$run" cmd /c set 'LOCALAPPDATA=\\fileserver\home$\Jo Ann' "&&" \
    "$windows_program" /c 2>"$work/err"
  status=$?
  [ "$status" -eq 0 ] || fail "the dialog on a share ended with $status after $reply: $(cat "$work/err")"
  grep -q '^CoreWebView2.Navigate(file://fileserver/home\$/Jo%20Ann/TetsumadoSaver/settings.html' "$work/calls.log" ||
    fail "the dialog on a share opened: $(grep Navigate "$work/calls.log")"
done
grep -Eq '"dim": ?55' "$share/Jo Ann/TetsumadoSaver/settings.json" 2>/dev/null ||
  fail "Save on a share did not save: $(cat "$share/Jo Ann/TetsumadoSaver/settings.json" 2>&1)"
rm -f "$WINEPREFIX/dosdevices/unc/fileserver/home\$"

# 2. The show, with a runtime that fails to make a controller, every time it is tried: one line, the
# window says the runtime is there but made no view (and the code) instead of staying black, and
# the show still ends as it always does, with 0. The user's own disabled features reach the
# runtime, with occlusion joining them.
: >"$work/calls.log"
: >"$work/err"
WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--disable-features=Translate TETSUMADO_STAND_IN_MODE=controller-fails \
  timeout 300 "$run" "$program" /s 2>"$work/err" &
show=$!
wait_for_line "$show" '^tetsumado: WebView2 could not' || fail "the failed show ended: $(cat "$work/err")"
diagnostic=$(grep -v '^wine:' "$work/err" | tr -d '\r')
[ "$diagnostic" = "tetsumado: WebView2 could not create the web view's controller (0x80004004)" ] ||
  fail "unexpected diagnostic: $diagnostic"
said=$(shown_text label "$show")
[ "$said" = "Kiriwa Line Tetsumado could not start its web view.\nThe Microsoft Edge WebView2 Runtime is installed but could not make a view (code 0x80004004).\nStart the screen saver again. Details are in $local_app_data\TetsumadoSaver\tetsumado.log" ] ||
  fail "the show's window says: $said"
"$run" "$control" close || fail "cannot close the show"
wait "$show"
status=$?
[ "$status" -eq 0 ] || fail "the failed show ended with $status, not 0"
grep -qxF 'environment: WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS=--disable-features=Translate,CalculateNativeWinOcclusion' \
  "$work/calls.log" || fail "the user's arguments at creation: $(grep '^environment' "$work/calls.log")"

# 3. Resting: the show's view follows the session's display status (dimmed counts as seen; the
# console's display state, which a remote or switched-away session does not show, changes nothing),
# the dialog's view its window being minimised. Each step waits for the call it must cause, then the
# whole record of visibility calls is compared, so a call made twice or out of order shows.
calls_of() { grep -c "^$1" "$work/calls.log"; }
# Waits until the runtime has seen $1 at least $2 times, while the program $3 runs.
wait_for_call() {
  local line=$1 count=$2 host=$3
  while kill -0 "$host" 2>/dev/null; do
    [ "$(calls_of "$line")" -ge "$count" ] && return 0
    sleep 0.05
  done
  [ "$(calls_of "$line")" -ge "$count" ]
}
visibility_calls() { grep '^Controller.put_IsVisible' "$work/calls.log" | tr '\n' ' '; }
rest_case() {  # mode steps...: each step is "control arguments:expected call:its count"
  local mode=$1
  shift
  : >"$work/calls.log"
  : >"$work/err"
  timeout 300 "$run" "$program" "$mode" 2>"$work/err" &
  local host=$!
  wait_for_call 'CoreWebView2.Navigate(' 1 "$host" ||
    fail "$mode: the view did not become ready: $(cat "$work/calls.log")"
  for step in "$@"; do
    IFS=: read -r command line count <<<"$step"
    # shellcheck disable=SC2086
    "$run" "$control" $command || fail "$mode: stand_in_control $command failed"
    wait_for_call "$line" "$count" "$host" || fail "$mode: no $line after '$command': $(visibility_calls)"
  done
  "$run" "$control" close || fail "$mode: cannot close the host window"
  wait "$host"
}
rest_case /s 'console-display 0:CoreWebView2.Navigate(:1' 'display 1:CoreWebView2.Navigate(:1' \
  'display 0:Controller.put_IsVisible(0):1' 'display 1:Controller.put_IsVisible(1):1' \
  'display 0:Controller.put_IsVisible(0):2' 'display 2:Controller.put_IsVisible(1):2' \
  'display 0:Controller.put_IsVisible(0):3'
[ "$(visibility_calls)" = "Controller.put_IsVisible(0) Controller.put_IsVisible(1) Controller.put_IsVisible(0) Controller.put_IsVisible(1) Controller.put_IsVisible(0) " ] ||
  fail "the show's visibility calls: $(visibility_calls)"
! grep -q 'AreBrowserAcceleratorKeysEnabled' "$work/calls.log" || fail "the show's view had its browser keys changed"
rest_case /c 'minimise:Controller.put_IsVisible(0):1' 'restore:Controller.put_IsVisible(1):1'
[ "$(visibility_calls)" = "Controller.put_IsVisible(0) Controller.put_IsVisible(1) " ] ||
  fail "the dialog's visibility calls: $(visibility_calls)"

# 3b. Web processes that end, in the show (the stand-in draws its page in one colour and the
# runtime's error page in another): a renderer that ends is replaced by the error page, and the page
# is loaded and drawn again; a browser process that ends has the view made again, which draws the
# page; three ends at once leave the window saying why, and the log says it too.
page_colour='#1E906E'
# The colour at the middle of the screen, as X shows it.
screen_colour() { import -window root -crop 1x1+640+512 -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\} ' | tr -d ' ' | head -n1; }
# Waits until the screen shows $1 while the program $2 runs, for a minute at most.
wait_for_colour() {
  local deadline=$((SECONDS + 60))
  while kill -0 "$2" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    [ "$(screen_colour)" = "$1" ] && return 0
    sleep 0.2
  done
  [ "$(screen_colour)" = "$1" ]
}
: >"$work/calls.log"
rm -f "$data/tetsumado.log"
: >"$work/err"
TETSUMADO_STAND_IN_PAINTS=1 timeout 300 "$run" "$program" /s 2>"$work/err" &
show=$!
wait_for_call 'page shown' 1 "$show" || fail "the show's page was never shown: $(cat "$work/calls.log")"
wait_for_colour "$page_colour" "$show" || fail "the show's page is not on screen: $(screen_colour)"
"$run" "$control" fail 1 || fail "cannot end the renderer"
wait_for_call 'CoreWebView2.Reload' 1 "$show" && wait_for_call 'page shown' 2 "$show" ||
  fail "a renderer that ended was not followed by the page: $(tail -n 5 "$work/calls.log")"
grep -A3 '^error page shown' "$work/calls.log" | grep -q '^CoreWebView2.Reload' ||
  fail "the page was not loaded again after the error page: $(tail -n 8 "$work/calls.log")"
wait_for_colour "$page_colour" "$show" || fail "the page was not drawn again after its renderer ended: $(screen_colour)"
"$run" "$control" fail 0 || fail "cannot end the browser process"
wait_for_call 'CreateWebViewEnvironmentWithOptionsInternal' 2 "$show" && wait_for_call 'page shown' 3 "$show" ||
  fail "the view was not made again after its browser process ended: $(tail -n 8 "$work/calls.log")"
wait_for_colour "$page_colour" "$show" || fail "the view made again did not draw its page: $(screen_colour)"
# Ends that crowd together: three at once, whatever the time the steps above took.
"$run" "$control" fail 1 3 || fail "cannot end the renderer three times"
said=$(shown_text label "$show")
[ "$said" = "Kiriwa Line Tetsumado could not show its page.\nIts web process ended 3 times." ] ||
  fail "after three ends the show's window says: $said ($(tail -n 8 "$work/calls.log"))"
log=$(tr -d '\r' <"$data/tetsumado.log" 2>/dev/null | sed -n 's/^[0-9-]* [0-9:]* pid [0-9]* show: //p')
for expected in "^the web view's renderer ended \(1 within 60 s\): loading the page again$" \
  "^the web view's browser process ended \([12] within 60 s\): making the view again$" \
  "^the web view's renderer ended \(3 within 60 s\): giving up, the window says why$" \
  '^window shows: Kiriwa Line Tetsumado could not show its page\.'; do
  grep -Eq "$expected" <<<"$log" || fail "the show's log has no line like $expected: $log"
done
"$run" "$control" close || fail "cannot close the show after its web processes ended"
wait "$show"
status=$?
[ "$status" -eq 0 ] || fail "the show whose web processes ended ended with $status, not 0"

# 3c. Only the BrowserExecutableFolder policy for Tetsumado.scr names a runtime: the program takes
# it as a fixed-version runtime and says so in its log.
"$run" "$control" policy-folder Tetsumado.scr || fail "cannot set the policy"
: >"$work/calls.log"
rm -f "$data/tetsumado.log"
TETSUMADO_STAND_IN_REPLY='{"action":"cancel"}' timeout 300 "$run" "$program" /c 2>"$work/err"
status=$?
[ "$status" -eq 0 ] || fail "the dialog under the policy ended with $status: $(cat "$work/err")"
grep -q '^CreateWebViewEnvironmentWithOptionsInternal(1, 1, ' "$work/calls.log" ||
  fail "the policy's runtime was not started as a fixed-version one: $(grep Internal "$work/calls.log")"
grep -Eq ' settings: WebView2 fixed-version runtime in .*\\130\.0\.2849\.80, named by the BrowserExecutableFolder policy in HKLM, value Tetsumado\.scr, library ' \
  "$data/tetsumado.log" || fail "the log does not name the policy: $(cat "$data/tetsumado.log")"

# 4. No runtime at all: one line, a notice over the dialog that says what is missing and offers
# Microsoft's page, and the dialog stays open until its close button ends it.
"$run" "$control" forget
: >"$work/err"
timeout 300 "$run" "$program" /c 2>"$work/err" &
dialog=$!
wait_for_line "$dialog" '^tetsumado: no installed WebView2 runtime was found' ||
  fail "the dialog without a runtime ended: $(cat "$work/err")"
diagnostic=$(grep -v '^wine:' "$work/err" | grep -v '^tetsumado: notice:' | tr -d '\r')
[ "$diagnostic" = "tetsumado: no installed WebView2 runtime was found" ] || fail "unexpected diagnostic: $diagnostic"
said=$(shown_text notice-text "$dialog")
case "$said" in
  "Kiriwa Line Tetsumado needs the Microsoft Edge WebView2 Runtime.\nInstall the Evergreen WebView2 Runtime"*"\n\nOpen Microsoft's WebView2 page now?\n\nDetails are in $local_app_data\TetsumadoSaver\tetsumado.log") ;;
  *) fail "the notice without a runtime says: $said (the probe read: $probe_saw; stderr: $(cat "$work/err"))" ;;
esac
close_open_dialog "$dialog" "without a runtime"

# 5. The sign-in screen's screen saver runs on the "Winlogon" desktop, where WebView2 does not run:
# the log names the desktop, and the show's windows say the screen saver cannot run there instead of
# asking for the runtime.
rm -f "$data/tetsumado.log"
"$run" "$control" on-desktop Winlogon "$(windows_path "$data/tetsumado.log")" "window shows: " \
  "$windows_program" /s || fail "the show on the Winlogon desktop showed no reason"
log=$(tr -d '\r' <"$data/tetsumado.log" 2>/dev/null | sed -n 's/^[0-9-]* [0-9:]* pid [0-9]* show: //p')
for expected in '; desktop Winlogon, input desktop ' '^running on the sign-in desktop, where WebView2 does not run$' \
  '^window shows: Kiriwa Line Tetsumado cannot run on the sign-in screen or under the system account: '; do
  grep -Eq "$expected" <<<"$log" || fail "the show on the Winlogon desktop logged no line like $expected: $log"
done

# ---- slow and troubled runtimes (the stand-in's modes say how)
"$run" "$control" register || { echo "cannot register the stand-in runtime again" >&2; exit 1; }
# Waits until the show ($1) has logged an event matching the pattern $2, while it runs.
wait_for_event() {
  while kill -0 "$1" 2>/dev/null; do
    grep -Eq "pid [0-9]+ show: $2" "$data/tetsumado.log" 2>/dev/null && return 0
    sleep 0.05
  done
  grep -Eq "pid [0-9]+ show: $2" "$data/tetsumado.log" 2>/dev/null
}
show_events() { sed -n 's/^[0-9-]* [0-9:]* pid [0-9]* show: //p' "$data/tetsumado.log" | tr -d '\r'; }
start_show() {  # mode
  : >"$work/calls.log"
  rm -f "$data/tetsumado.log"
  : >"$work/err"
  TETSUMADO_STAND_IN_MODE=$1 timeout 300 "$run" "$program" /s 2>"$work/err" &
  show=$!
}
end_show() {  # what
  "$run" "$control" close || fail "$1: cannot close the show"
  wait "$show"
  local status=$?
  [ "$status" -eq 0 ] || fail "$1: the show ended with $status, not 0"
}

# 6. While the runtime never completes the creation, a pointer move of more than 12 pixels ends
# the show (after the grace, measured from where the pointer then is), long before the view's
# deadline. The pointer goes 40 pixels to and fro until the show ends. A busy machine may hold one
# show up past the deadline (the pointer takes under 3 s of its 15 on two busy cores); a show whose
# input waits for the creation is held up every time.
for try in 1 2 3; do
  start_show never-completes
  wait_for_call 'CreateWebViewEnvironmentWithOptionsInternal(' 1 "$show" ||
    fail "the hanging show did not ask for an environment: $(cat "$work/calls.log")"
  moves=0 deadline=$((SECONDS + 120))
  while kill -0 "$show" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    xdotool mousemove $((300 + 40 * (moves % 2))) 300
    moves=$((moves + 1))
    sleep 0.1
  done
  wait "$show"
  status=$?
  events=$(show_events)
  { [ "$status" -eq 0 ] && grep -q 'no web view' <<<"$events"; } || break
  echo "try $try: the hanging show's deadline passed before the pointer ended it" >&2
done
[ "$status" -eq 0 ] || fail "the pointer did not end the hanging show with 0 but with $status"
grep -q '^ends with code 0$' <<<"$events" || fail "the hanging show's log has no end: $events"
grep -q 'no web view' <<<"$events" && fail "the hanging show gave up on its view before the pointer ended it: $events"
grep -q '^Environment\.' "$work/calls.log" && fail "the environment was completed after all: $(cat "$work/calls.log")"

# 7. A creation that fails once is tried again, each attempt logged with its code and time, and the
# page then draws.
for mode in busy-once environment-fails-once controller-fails-once; do
  start_show "$mode"
  wait_for_event "$show" 'window [0-9]+: the page drew its first frame$' ||
    fail "$mode: the page never drew: $(show_events)"
  events=$(show_events)
  grep -Eq '^WebView2 attempt 1 of 3: (environment|controller) failed after [0-9]+ ms \(0x[0-9A-F]{8}\)$' <<<"$events" ||
    fail "$mode: the failed attempt is not logged: $events"
  grep -Eq '^WebView2 attempt 2 of 3: controller ready in [0-9]+ ms$' <<<"$events" ||
    fail "$mode: the second attempt is not logged: $events"
  [ "$(grep -c '^CreateWebViewEnvironmentWithOptionsInternal(' "$work/calls.log")" -eq 2 ] ||
    fail "$mode: not two environments: $(cat "$work/calls.log")"
  grep -v '^wine:' "$work/err" | grep -q . && fail "$mode: standard error has: $(cat "$work/err")"
  end_show "$mode"
done

# 8. A runtime that is there but stays busy: every attempt fails, and the window says so, with the
# code, in other words than for a runtime that is missing.
start_show busy
said=$(shown_text label "$show")
case "$said" in
  "Kiriwa Line Tetsumado could not start its web view.\nThe Microsoft Edge WebView2 Runtime is installed but could not make a view (code 0x800700AA).\nStart the screen saver again. Details are in $local_app_data\TetsumadoSaver\tetsumado.log") ;;
  *) fail "the busy show's window says: $said" ;;
esac
[ "$(grep -c '^CreateWebViewEnvironmentWithOptionsInternal(' "$work/calls.log")" -eq 3 ] ||
  fail "the busy runtime was not tried three times: $(cat "$work/calls.log")"
[ "$(grep -v '^wine:' "$work/err" | tr -d '\r')" = "tetsumado: WebView2 could not create its environment (0x800700AA)" ] ||
  fail "the busy show's diagnostic: $(cat "$work/err")"
grep -q '^window [0-9]*: no web view: the runtime is installed but could not make a view (code 0x800700AA)$' <<<"$(show_events)" ||
  fail "the busy show's log: $(show_events)"
end_show busy

# 9. A creation that never completes: after the deadline the window says so, and the log too.
start_show never-completes
said=$(shown_text label "$show")
case "$said" in
  "Kiriwa Line Tetsumado could not start its web view.\nThe Microsoft Edge WebView2 Runtime is installed but had not made a view after 15 seconds.\nStart the screen saver again."*) ;;
  *) fail "the hanging show's window says: $said" ;;
esac
grep -q '^window [0-9]*: no web view after 15 s: the runtime is installed but had not made it$' <<<"$(show_events)" ||
  fail "the hanging show's log: $(show_events)"
end_show never-completes

# 10. A page that never tells that it drew is opened once more, then the window says why; one that
# draws once opened again is left to show.
start_show page-never-draws
said=$(shown_text label "$show")
[ "$said" = "Kiriwa Line Tetsumado could not show its page.\nIt did not draw within 10 seconds, nor when opened again." ] ||
  fail "the undrawn page's window says: $said"
grep -q '^CoreWebView2.Reload$' "$work/calls.log" || fail "the undrawn page was not opened again: $(cat "$work/calls.log")"
grep -q '^Controller.Close$' "$work/calls.log" || fail "the undrawn page's view was not closed: $(cat "$work/calls.log")"
events=$(show_events)
grep -q 'the page did not draw within 10 s; opening it again$' <<<"$events" || fail "no reload in the log: $events"
grep -q 'the page did not draw within 10 s after opening it again$' <<<"$events" || fail "no give-up in the log: $events"
end_show page-never-draws

start_show page-draws-after-reload
wait_for_event "$show" 'window [0-9]+: the page drew its first frame$' ||
  fail "the reloaded page never drew: $(show_events)"
grep -q 'opening it again$' <<<"$(show_events)" || fail "the page drew without being opened again: $(show_events)"
grep -q '^Controller.Close$' "$work/calls.log" && fail "the reloaded page's view was closed"
end_show page-draws-after-reload

exit $((failures > 0))
