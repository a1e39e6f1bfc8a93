#!/usr/bin/env bash
# The whole program tried as a new user would, on an X server of its own
# with real X input: HOME in a temporary folder; every window of the
# "Windows" menu opened one after the other (a screenshot of each kept in
# the build folder); a line typed into the script console and run; the undo
# hot key pressed over the undo/redo stack window; "I agree!" in the
# agreement window; "File" > "Quit". The exit status is 0, the agreement is
# in the auto-save preferences, and neither a sanitizer nor Qt reported an
# error.
#
# The program runs from a copy in the temporary folder, so that its user log
# (written beside the program) is this run's alone, with an agreement text
# beside it.
set -euo pipefail

program=${1:?usage: loftanview_windows_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_windows_test.sh <loftanview> <screenshot folder>}

# Room for the main window and the eight windows side by side.
E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin

mkdir -p "$work/app"
cp "$program" "$work/app/loftanview"
program="$work/app/loftanview"
echo "The agreement of the end-to-end test." >"$work/app/Tessaro_EULA.txt"
user_log="$work/app/_UserLog_Loftanview.txt"

# The "Windows" menu in its order; each window's screenshot is named so.
windows=(replay-script event-tracker component-tree-debugger undo-redo-stack
  preferences computer-information script-console license-agreement)
# Where each one goes once it is open (a new window opens over the middle of
# the main window), so that none hides another or the menu bar.
places=("1000 0" "1400 0" "1000 400" "1400 400" "1000 800" "1400 800" "0 750" "450 750")
declare -A window_of


start
main=$(main_window)
move_to "$main" 0 0 || fail "the main window did not move: $(geometry "$main")"

for i in "${!windows[@]}"; do
  name=${windows[$i]}
  id=$(open_window_entry "$main" $((i + 1)))
  [ "$id" != "$main" ] || fail "$name: no window of its own"
  poll 20 has_size "$id" || fail "$name: the window has no size"
  # Drawing follows the mapping: give it a moment, it is what the picture is for.
  sleep 0.5
  shoot_window "$id" "$shots/loftanview-window-$name.xwd" || fail "$name: no screenshot"
  read -r x y <<<"${places[$i]}"
  move_to "$id" "$x" "$y" || fail "$name: the window did not move: $(geometry "$id")"
  window_of[$name]=$id
done
kill -0 "$pid" 2>/dev/null || fail "the program ended while its windows opened"

# The script console: a framework command line through the command grammar,
# typed into the edit and run by "Run All" (the first button of the row at
# the bottom); it closes the component tree debugger through its switch
# param.
console=${window_of[script-console]}
debugger=${window_of[component-tree-debugger]}
read -r width height <<<"$(window_size "$console")"
xdotool mousemove --window "$console" $((width / 2)) $((height / 2)) click 1
xdotool type --delay 10 "kr.ExecCmd('SetParamValue', 'ui-comp-debugger', 0)"
xdotool mousemove --window "$console" 25 $((height - 16)) click 1
poll 20 is_gone "$debugger" || fail "the script line did not close the component tree debugger"

# The undo/redo stack window has no button of its own: the undo hot key
# (Ctrl+Z) over it. The program keeps no undo history (there is no document
# and no window's param is undo-sensitive), so it must simply go on.
undo=${window_of[undo-redo-stack]}
read -r width height <<<"$(window_size "$undo")"
xdotool mousemove --window "$undo" $((width / 2)) $((height / 2)) click 1
xdotool key ctrl+z
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the program ended at the undo hot key"
shoot_window "$undo" "$shots/loftanview-window-undo-redo-stack-after-undo.xwd" || fail "no screenshot after undo"

# The agreement: "I agree!" is the right one of the two buttons at the
# bottom; it stores the agreement at once and closes the window.
eula=${window_of[license-agreement]}
read -r width height <<<"$(window_size "$eula")"
xdotool mousemove --window "$eula" $((width * 3 / 4)) $((height - 16)) click 1
poll 20 is_gone "$eula" || fail "the agreement window did not close at 'I agree!'"
agreed() { od -An -tx1 -v "$prefs" 2>/dev/null | tr -d ' \n' | grep -q "$(printf 'EULA-agreed' | od -An -tx1 | tr -d ' \n')01"; }
poll 20 agreed || fail "EULA-agreed is not stored as true in $prefs"

quit_and_check "$main"

if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
[ -s "$user_log" ] || fail "no user log at $user_log"
if grep -E 'Qt>(Critical|Fatal)' "$user_log" >&2; then fail "Qt reported a critical message"; fi
echo "desktop program, every window: all steps pass"
