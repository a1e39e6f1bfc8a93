#!/usr/bin/env bash
# Two copies of the program at once, on one X server of their own (Xvfb, no
# window manager) with real X input, sharing HOME and the program's folder:
# one gives "I agree!" in the License Agreement window, the other moves its
# Replay Script window; they quit in one order, then (from fresh
# preferences) in the other. Each time the auto-saved preferences keep both
# effects, and the user log keeps the lines of both starts (the second start
# does not empty the log the first is writing). A main window moved again is
# saved once the move ends, while its copy runs, and the copy that did not
# move its own since leaves that place as it quits.
set -euo pipefail

program=${1:?usage: loftanview_two_copies_test.sh <loftanview>}

# Room for the two main windows side by side: a click goes to the window on
# top at its place, so the copies must not cover each other.
E2E_SCREEN=2560x1440x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin

install_program
user_log="$work/app/_UserLog_Loftanview.txt"

first=
second=
stop_copies() {
  local p
  for p in $first $second; do kill "$p" 2>/dev/null || true; done
}
trap 'stop_copies; e2e_cleanup' EXIT

# Each copy's main window, found by its process when the copy starts (its
# tool windows are named alike).
declare -A main_of
main_window_of() { echo "${main_of[$1]}"; }
find_main_window_of() { xdotool search --all --onlyvisible --pid "$1" --name '^TessaroView$' 2>/dev/null | head -n1; }
has_main_window_of() { [ -n "$(find_main_window_of "$1")" ]; }

# In the copy: its main window moved to x y, then the pointer goes over it
# (a move ends as the pointer next moves over the program's windows); the
# place is saved while the copy runs.
move_main_window_in() {
  local main
  main=$(main_window_of "$1")
  move_to "$main" "$2" "$3" || fail "copy $1: the main window did not move: $(geometry "$main")"
  xdotool mousemove --window "$main" 200 200
  poll 20 stored_at "$2" "$3" || fail "copy $1: the main window's place is not saved when its move ends"
}

# Starts a copy (a child of this shell, so that its status can be waited
# for) and puts its main window at x 0; its process id in `started`.
start_copy() {
  "$program" -hostApp E2E >>"$work/program.log" 2>&1 &
  started=$!
  poll 60 has_main_window_of "$started" || fail "copy $started: no main window"
  main_of[$started]=$(find_main_window_of "$started")
  move_main_window_in "$started" "$1" 0
}

quit_copy() {
  local p=$1 status=0
  choose_first_entry "$(main_window_of "$p")" "$file_menu_x"
  poll 60 eval '! kill -0 "$p" 2>/dev/null' || fail "copy $p still runs after File > Quit"
  wait "$p" || status=$?
  [ "$status" = 0 ] || fail "copy $p: exit status $status after File > Quit"
}

agreed() {
  od -An -tx1 -v "$prefs" 2>/dev/null | tr -d ' \n' | grep -q "$(printf 'EULA-agreed' | od -An -tx1 | tr -d ' \n')01"
}

# In the copy: "Windows" > "License Agreement" (the menu's 8th entry), then
# "I agree!", the right one of its two buttons; the agreement is saved at
# once.
agree_in() {
  local main eula width height
  main=$(main_window_of "$1")
  eula=$(open_window_entry "$main" 8)
  read -r width height <<<"$(window_size "$eula")"
  xdotool mousemove --window "$eula" $((width * 3 / 4)) $((height - 16)) click 1
  poll 20 is_gone "$eula" || fail "the agreement window did not close at 'I agree!'"
  poll 20 agreed || fail "EULA-agreed is not stored after 'I agree!'"
}

# In the copy: "Windows" > "Replay Script" (the first entry), moved to x y.
move_replay_window_in() {
  local main replay
  main=$(main_window_of "$1")
  replay=$(open_window_entry "$main" 1)
  move_to "$replay" "$2" "$3" || fail "the replay script window did not move: $(geometry "$replay")"
}

# Each start logs "load preferences..." once (and "load auto-save
# preferences..." beside it): both starts are in the log.
starts_logged() { [ "$(grep -cxF 'load preferences...' <(sed 's/^[0-9.]*s: //' "$user_log"))" -ge 2 ]; }

# ---- The copy that agreed quits last ----
start_copy 0
first=$started
start_copy 1280
second=$started
poll 20 starts_logged || fail "the second start emptied the user log: $(cat "$user_log")"
agree_in "$first"
move_replay_window_in "$second" 733 311
move_main_window_in "$first" 40 20
quit_copy "$second"
second=
stored_at 733 311 || fail "the replay script window's place is not stored by the copy that moved it"
stored_at 40 20 || fail "a copy that did not move its main window since overwrote the other's place"
agreed || fail "the copy that quit first dropped the other's agreement"
quit_copy "$first"
first=
agreed || fail "the agreement is not kept after both quit"
stored_at 733 311 || fail "the copy that quit last dropped the other's window place"
stored_at 40 20 || fail "the main window's place is not kept after both quit"

# ---- From fresh preferences, the copy that agreed quits first ----
rm -f "$prefs"
start_copy 0
first=$started
start_copy 1280
second=$started
agree_in "$first"
move_replay_window_in "$second" 755 333
quit_copy "$first"
first=
agreed || fail "the agreement is not stored by the copy that quit"
quit_copy "$second"
second=
agreed || fail "the copy that quit last dropped the other's agreement"
stored_at 755 333 || fail "the replay script window's place is not stored"

if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "two copies: both agreements' effects kept in either order"
