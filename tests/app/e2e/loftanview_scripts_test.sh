#!/usr/bin/env bash
# The program's script tools as a developer uses them, on an X server of its
# own (Xvfb, no window manager) with real X input:
# - the Replay Script window switches recording on ("Recording"); the
#   "Windows" menu's switch of the UI Event Tracker is recorded; with
#   recording off and the tracker closed, "Play" opens it again and says so
#   (text appears in its message area);
# - its command edit answers Return: with recording off it says why nothing
#   ran (text appears in its message area);
# - a script console says what a run did in its own message area, and
#   kr.ExecCmd('TWpopup-KREULAWindow') run from it leaves the agreement
#   window open, as the menu's switch does; what it holds at the end is
#   kept for the next start ("script-console-1.py" of the data folder).
set -euo pipefail

program=${1:?usage: loftanview_scripts_test.sh <loftanview>}

E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program
replay_file="$data/replay-script.py"

# Pixels of text (the light grey the edits write in) in a rectangle of a
# window's screenshot.
text_pixels() {
  local window=$1 x=$2 y=$3 w=$4 h=$5
  shoot_window "$window" "$work/shot.xwd"
  "$xwd_image" bright "$work/shot.xwd" "$x" "$y" "$w" "$h" 170
}

recorded() { grep -qxF "$1" "$replay_file" 2>/dev/null; }

start
main=$(main_window)
move_to "$main" 0 0 || fail "the main window did not move: $(geometry "$main")"

# ---- Recording and playback ----
replay=$(open_window_entry "$main" 1)
move_to "$replay" 1100 0 || fail "the replay script window did not move"
read -r width height <<<"$(window_size "$replay")"
# The rows keep their heights at the bottom of the window: "Recording" and
# "Play" lead the first row, the command edit and "Run" follow, then the
# message area.
row_y=$((height - 152))
edit_y=$((height - 100))
messages_y=$((height - 56))

click_at "$replay" 38 "$row_y"
poll 20 recorded "kr.ReinitApplication()" || fail "\"Recording\" did not start a replay script"
# A new window opens cascaded over the one in front, here the replay
# window: the tracker goes beside it, where it covers none of its buttons.
tracker=$(open_window_entry "$main" 2)
move_to "$tracker" 1530 0 || fail "the tracker did not move"
poll 20 recorded "kr.SetParamValue('evt-tracker', 1)" || fail "opening the tracker from the menu was not recorded: $(cat "$replay_file")"
click_at "$replay" 38 "$row_y"
poll 20 recorded "kr.SetParamValue('replay-is-recording', 0)" || fail "\"Recording\" did not switch off"
choose_entry "$main" "$windows_menu_x" 2
poll 20 is_gone "$tracker" || fail "the tracker did not close from the menu"
before="$work/before-play"
visible_windows >"$before"
click_at "$replay" 92 "$row_y"
poll 20 has_new_window "$before" || fail "\"Play\" did not open the recorded window again"

said() { [ "$(text_pixels "$1" "$2" "$3" "$4" "$5")" -gt 20 ]; }
poll 20 said "$replay" 8 "$messages_y" $((width - 16)) 48 || fail "\"Play\" said nothing"

# ---- The command edit says why nothing ran ----
after_play=$(text_pixels "$replay" 8 "$messages_y" $((width - 16)) 48)
click_at "$replay" 100 "$edit_y"
xdotool key ctrl+a
xdotool type --delay 5 "print('hello')"
xdotool key Return
said_else() { local n; n=$(text_pixels "$replay" 8 "$messages_y" $((width - 16)) 48); [ "$n" -gt 20 ] && [ "$n" != "$after_play" ]; }
poll 20 said_else || fail "Return in the command edit said nothing"

# ---- A script console ----
console=$(open_window_entry "$main" 7)
move_to "$console" 1100 520 || fail "the console did not move"
read -r width height <<<"$(window_size "$console")"
# The message area lies between the text and the row of buttons.
console_messages_y=$((height - 88))
click_at "$console" $((width / 2)) $((height / 3))
xdotool type --delay 5 "print('hello')"
click_at "$console" 25 $((height - 16))
poll 20 said "$console" 8 "$console_messages_y" $((width - 16)) 48 || fail "the console did not say what its run did"

click_at "$console" $((width / 2)) $((height / 3))
xdotool key ctrl+a
xdotool type --delay 5 "kr.ExecCmd('TWpopup-KREULAWindow')"
visible_windows >"$before"
click_at "$console" 25 $((height - 16))
poll 20 has_new_window "$before" || fail "the console's line opened no agreement window"
eula=$(new_window_since "$before")
sleep 1
is_gone "$eula" && fail "the agreement window the console opened did not stay open"

quit_and_check "$main"
# What the console held at the end waits for the next start.
grep -qxF "kr.ExecCmd('TWpopup-KREULAWindow')" "$data/script-console-1.py" 2>/dev/null ||
  fail "the console's text was not kept at the end: $(cat "$data/script-console-1.py" 2>&1)"
if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "script tools: recording, playback, messages, the console's window and its kept text all pass"
