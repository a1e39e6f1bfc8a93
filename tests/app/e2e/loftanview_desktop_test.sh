#!/usr/bin/env bash
# The program a person starts, end to end, on an X server of its own (Xvfb,
# no window manager) with real X input (xdotool): HOME in a temporary
# folder; wait for the main window; move it; open a top window from the
# "Windows" menu and drag it by its title bar; keep a screenshot of the main
# window; quit through "File" > "Quit". The exit status is 0 and the
# auto-saved preferences hold both places; a second start puts both windows
# back there, the top window open again by itself as it was at the quit.
# Every wait polls against a deadline.
set -euo pipefail

program=${1:?usage: loftanview_desktop_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_desktop_test.sh <loftanview> <screenshot folder>}

. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program

# ---- First start ----
start
main=$(main_window)
move_to "$main" 150 120 || fail "the main window did not move: $(geometry "$main")"

top=$(open_top_window "$main")
[ "$top" != "$main" ] || fail "no top window of its own"
top_title=$(title_of "$top")
read -r top_x top_y <<<"$(geometry "$top")"
drag_title_bar "$top" 200 100
moved_x=$((top_x + 200))
moved_y=$((top_y + 100))
poll 20 at "$top" "$moved_x" "$moved_y" || fail "the top window did not follow its title bar: $(geometry "$top")"

shoot_window "$main" "$shots/loftanview-main-window.xwd" || fail "no screenshot"
quit_and_check "$main"

[ -s "$prefs" ] || fail "no auto-saved preferences at $prefs"
grep -aq main-window-pos "$prefs" || fail "the main window's place is not in the preferences"
stored_at 150 120 || fail "the preferences do not hold the main window at (150, 120)"
stored_at "$moved_x" "$moved_y" || fail "the preferences do not hold the top window at ($moved_x, $moved_y)"

# ---- Second start: both windows come back where they were ----
start
main=$(main_window)
poll 20 at "$main" 150 120 || fail "second start: the main window is at $(geometry "$main")"
reopened() { xdotool search --onlyvisible --name "^$top_title\$" 2>/dev/null | head -n1; }
has_reopened() { [ -n "$(reopened)" ]; }
poll 30 has_reopened || fail "second start: \"$top_title\" did not open again"
top=$(reopened)
poll 20 at "$top" "$moved_x" "$moved_y" || fail "second start: the top window is at $(geometry "$top")"
quit_and_check "$main"
echo "desktop program: all steps pass"
