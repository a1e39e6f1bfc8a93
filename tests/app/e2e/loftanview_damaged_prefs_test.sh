#!/usr/bin/env bash
# A damaged preference file, end to end, on an X server of its own (Xvfb,
# bare or under the window manager E2E_WM, on the screen E2E_SCREEN): the
# preferences file is 4 bytes of its start. The program
# starts, copies it to "preferences.pref.damaged" (the same 4 bytes), names
# both files in the user log and in a message box titled "Preferences" (a
# screenshot of it is kept); the box answered with Return, the program runs
# and quits with status 0, and the copy is still as it was.
set -euo pipefail

program=${1:?usage: loftanview_damaged_prefs_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_damaged_prefs_test.sh <loftanview> <screenshot folder>}

. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program
user_log="$work/app/_UserLog_Loftanview.txt"
damaged="$data/preferences.pref"
mkdir -p "$data"
printf 'pref' >"$damaged"

"$program" -hostApp E2E >>"$work/program.log" 2>&1 &
pid=$!
box() { xdotool search --onlyvisible --name '^Preferences$' 2>/dev/null | head -n1; }
has_box() { [ -n "$(box)" ]; }
poll 60 has_box || fail "no message box about the damaged preference file"
[ "$(cat "$damaged.damaged" 2>/dev/null)" = "pref" ] || fail "the damaged file was not kept beside it"
grep -qF "'$damaged' is kept as '$damaged.damaged'" "$user_log" ||
  fail "the user log does not name both files: $(cat "$user_log")"
screenshot "$(box)" "$shots/loftanview-damaged-preferences-${E2E_WM:-bare}-${E2E_SCREEN:-1280x1024x24}.png" >/dev/null || fail "no screenshot of the box"

xdotool windowfocus --sync "$(box)"
xdotool key Return
poll 30 eval '! has_box' || fail "the message box did not close on Return"
poll 60 has_main_window || fail "no main window after the message box"
quit_and_check "$(main_window)"
[ "$(cat "$damaged.damaged")" = "pref" ] || fail "the kept copy changed"
if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "damaged preferences: kept beside, named in the log and a box, the program runs on"
