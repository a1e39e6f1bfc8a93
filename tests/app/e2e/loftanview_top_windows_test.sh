#!/usr/bin/env bash
# The top windows as a user handles them, on the bare X server or under the
# window manager E2E_WM names (see loftanview_x11.sh), with real X input:
#   - every window of the "Windows" menu opens with its own title as its X
#     title, transient for the main window and out of the task bar, at a
#     size no smaller than the minimum it gives the X server; a screenshot of
#     each (PNG in the build folder) shows its title drawn in its title bar;
#     each is closed again before the next opens (many open at once are
#     loftanview_black_windows_test.sh's case);
#   - a click on the main window leaves the tool windows above it;
#   - a press on the title bar of a window below another raises it;
#   - choosing a covered window in the "Windows" menu brings it to the
#     front, choosing it again in plain sight closes it;
#   - "File" > "Quit", and a second start opens the window open at quit
#     again where it was;
#   - dragged over the main window and closed, it leaves nothing there.
set -euo pipefail

program=${1:?usage: loftanview_top_windows_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_top_windows_test.sh <loftanview> <screenshot folder>}

E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program
mode=${E2E_WM:-bare}

# The "Windows" menu in its order: each window's screenshot name and its title.
names=(replay-script event-tracker component-tree-debugger undo-redo-stack
  preferences computer-information script-console license-agreement)
titles=("Replay Script" "UI Event Tracker" "Component Tree Debugger" "Undo/Redo Stack"
  "Preferences" "Computer Information" "Script Console" ".*License Agreement")

order() { if has_window_manager; then stacking_order; else root_children_order; fi; }

above() { is_below "$(order)" "$1" "$2"; }

# Presses and releases the left button at (x, y) of the window.

# Drags the window by its title bar, in small steps as a hand would.
drag_by_title_bar() {
  local window=$1 dx=$2 dy=$3 step
  xdotool mousemove --window "$window" 60 10 mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove_relative -- $((dx / 10)) $((dy / 10))
    sleep 0.05
  done
  xdotool mouseup 1
}

check_window() {
  local id=$1 i=$2 main=$3
  local name=${names[$i]} title
  title=$(title_of "$id")
  [[ "$title" =~ ^${titles[$i]}$ ]] || fail "$name: the X title is \"$title\""
  [ "$(transient_for "$id")" = "$main" ] || fail "$name: not transient for the main window"
  net_wm_states "$id" | grep -qx _NET_WM_STATE_SKIP_TASKBAR || fail "$name: not out of the task bar"
  local minimum x y w h
  minimum=$(min_size_hint "$id")
  [ -n "$minimum" ] || fail "$name: no minimum size given to the X server"
  read -r x y w h <<<"$(screen_rect "$id")"
  read -r mw mh <<<"$minimum"
  [ "$mw" -gt 0 ] && [ "$mh" -gt 0 ] || fail "$name: a minimum size of $mw x $mh"
  [ "$w" -ge "$mw" ] && [ "$h" -ge "$mh" ] || fail "$name: $w x $h, below its minimum $mw x $mh"
  # Drawing follows the mapping, later on a loaded machine: the picture is
  # taken again until the title shows, within a deadline. The title's text
  # lies left of the title bar's buttons.
  shoot_title() {
    raw=$(screenshot "$id" "$shots/loftanview-$mode-$name.png") &&
      "$xwd_image" text "$raw" 4 0 $((w - 44)) 17 >"$work/text.txt"
  }
  local raw
  poll 15 shoot_title || fail "$name: no title drawn in its title bar ($(cat "$work/text.txt" 2>/dev/null))"
}

# ---- First start ----
start
main=$(main_window)
[ "$(title_of "$main")" = "TessaroView" ] || fail "the main window's X title is \"$(title_of "$main")\""
read -r mw mh <<<"$(min_size_hint "$main")"
[ "${mw:-0}" -ge 320 ] && [ "${mh:-0}" -ge 240 ] || fail "the main window's minimum size is ${mw:-none} x ${mh:-none}"

# Each window alone: checked, then closed from the menu (in plain sight, the
# choice closes it), the script console (one more at each choice) by its
# close button, the right one of the two at the right of its title bar.
for i in "${!names[@]}"; do
  id=$(open_window_entry "$main" $((i + 1)))
  check_window "$id" "$i" "$main"
  if [ "${names[$i]}" = script-console ]; then
    read -r x y w h <<<"$(screen_rect "$id")"
    click_at "$id" $((w - 10)) 8
  else
    choose_entry "$main" "$windows_menu_x" $((i + 1))
  fi
  poll 20 is_gone "$id" || fail "${names[$i]} did not close"
done
kill -0 "$pid" 2>/dev/null || fail "the program ended while its windows opened"

# The replay window and the event tracker, cascaded over it: both open over
# the middle of the main window and leave its left side free, where a
# click goes.
replay=$(open_window_entry "$main" 1)
tracker=$(open_window_entry "$main" 2)
read -r mx my mwidth mheight <<<"$(screen_rect "$main")"
click_at "$main" 40 $((mheight / 2))
main_is_active() {
  local active
  active=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -n "$active" ] && [ "$(printf '%d' "$active")" = "$main" ]
}
if has_window_manager; then
  poll 10 main_is_active || fail "the click did not activate the main window"
else
  # Nothing to wait for without a window manager: give a wrong restacking
  # the time to happen.
  sleep 0.5
fi
above "$main" "$replay" || fail "the replay window went below the main window after a click on it"
above "$main" "$tracker" || fail "the event tracker went below the main window after a click on it"

# The replay window lies below the event tracker; its title bar still shows
# above it. A press there raises it.
above "$replay" "$tracker" || fail "the event tracker did not open above the replay window"
click_at "$replay" 60 10
poll 10 above "$tracker" "$replay" || fail "a press on its title bar did not raise the replay window"

# The event tracker is covered now: its menu entry brings it back...
choose_entry "$main" "$windows_menu_x" 2
poll 10 above "$replay" "$tracker" || fail "the menu did not bring the covered event tracker to the front"
sleep 0.5
if is_gone "$tracker"; then fail "the menu closed the covered event tracker"; fi
# ...and in plain sight closes it.
choose_entry "$main" "$windows_menu_x" 2
poll 20 is_gone "$tracker" || fail "the menu did not close the event tracker in plain sight"

read -r x y w h <<<"$(screen_rect "$replay")"
replay_at="$x $y"
quit_and_check "$main"

# ---- Second start: the replay window, open at quit, is back where it was;
# the event tracker, closed, is not.
start
main=$(main_window)
window_titled() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
has_window_titled() { [ -n "$(window_titled "$1")" ]; }
poll 30 has_window_titled "Replay Script" || fail "second start: the replay window did not open again"
replay=$(window_titled "Replay Script")
read -r x y w h <<<"$(screen_rect "$replay")"
[ "$x $y" = "$replay_at" ] || fail "second start: the replay window at $x $y, not at $replay_at"
[ -z "$(window_titled "UI Event Tracker")" ] || fail "second start: the closed event tracker opened again"

# Dragged over the main window and back, then closed by its close button:
# the main window shows its plain background where it was.
drag_by_title_bar "$replay" -300 -100
drag_by_title_bar "$replay" 300 100
read -r x y w h <<<"$(screen_rect "$replay")"
click_at "$replay" $((w - 10)) 8
poll 20 is_gone "$replay" || fail "the close button did not close the replay window"
# Below the menu bar every pixel is the frame's background again.
poll 15 stray_below plain "$main" "$shots/loftanview-$mode-main-after-closing.png" 40 ||
  fail "pixels of other colours left in the main window: ${stray:-no screenshot}"
quit_and_check "$main"

if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "top windows ($mode): all steps pass"
