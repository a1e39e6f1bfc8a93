#!/usr/bin/env bash
# The program from the keyboard and on the screen it is given (E2E_SCREEN,
# 1280x1024x24 unless set; the cases run on a 640x480 screen too), on the
# bare X server or under the window manager E2E_WM names:
#   - every window of the "Windows" menu opens wholly on the screen,
#     decorations included, no larger than it, with a minimum size no larger
#     than it; a screenshot of each, the main window's too, is kept in the
#     build folder (loftanview-screens-<bare|window manager>-<width>-
#     <window>.png), and Escape closes each tool window;
#   - the License Agreement opens at its top (its first line, which runs
#     across the window, shows), and is answered from the keyboard: Tab
#     reaches "I disagree!" then "I agree!", which shows the focus mark, and
#     Space agrees (the agreement is stored) and closes it;
#   - Computer Information shows what the OpenGL driver says (Mesa's
#     software renderer): the values of the graphics card's lines are drawn;
#     on the small screen its groups scroll (a bar; Tab, then PageDown to
#     the end, where the last line shows; the wheel back to the top), on the
#     large one they all show without a bar and PageDown moves nothing; a
#     screenshot of the end is kept (...-computer-information-end.png);
#   - the menus' letters open them: Alt+W then S opens a script console, which
#     has the keyboard: what is typed shows in it; F6 goes round the
#     program's windows (to the main window and back);
#   - kr.ExecCmd('TWpopup-computer-info-window') run from a console at the
#     screen's bottom right corner opens a pop-up wholly on the screen,
#     titled with its window's title;
#   - under a window manager, Alt+F4 closes a tool window as its close
#     button does: a console keeps what was typed into it, and the undo/redo
#     stack opens again from its menu entry;
#   - a window left mostly off the screen at quit comes back wholly on it at
#     the next start.
set -euo pipefail

program=${1:?usage: loftanview_keyboard_screens_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_keyboard_screens_test.sh <loftanview> <screenshot folder>}

. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program
mode=${E2E_WM:-bare}
read -r screen_w screen_h <<<"$(echo "${E2E_SCREEN:-1280x1024x24}" | tr 'x' ' ' | cut -d' ' -f1,2)"
shot_prefix="$shots/loftanview-screens-$mode-$screen_w"

# The four sides of a window manager's frame around the window: left right
# top bottom ("0 0 0 0" without one).
frame_sides() {
  local sides
  sides=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p')
  echo "${sides:-0 0 0 0}"
}

# Whether the window, with its frame, lies wholly on the screen; `where`
# tells where it is.
wholly_on_screen() {
  local x y w h left right top bottom
  read -r x y w h <<<"$(screen_rect "$1")"
  read -r left right top bottom <<<"$(frame_sides "$1")"
  where="$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom)) on ${screen_w}x$screen_h"
  [ -n "$h" ] && [ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] &&
    [ $((x + w + right)) -le "$screen_w" ] && [ $((y + h + bottom)) -le "$screen_h" ]
}

min_within_screen() {
  local mw mh
  read -r mw mh <<<"$(min_size_hint "$1")"
  [ -z "$mw" ] || { [ "$mw" -le "$screen_w" ] && [ "$mh" -le "$screen_h" ]; }
}

bright_in() { "$xwd_image" bright "$1" "$2" "$3" "$4" "$5" 170; }

# The window's picture as it shows now, in $work/now.xwd.
shoot_now() { shoot_window "$1" "$work/now.xwd"; }

# The agreement's first line runs across the window: text right of its
# middle in the first row of the text.
agreement_at_top() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  shoot_now "$1" && [ "$(bright_in "$work/now.xwd" $((w / 2)) 24 $((w / 2 - 24)) 18)" -gt 20 ]
}

# The graphics card's lines, the last of the window: their values stand
# right of its middle.
gl_values_drawn() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  shoot_now "$1" && [ "$(bright_in "$work/now.xwd" $((w / 2)) $((h - 80)) $((w / 2 - 12)) 70)" -gt 150 ]
}

# Light pixels of the "I agree!" button (the right half of the bottom row).
agree_button_light() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  shoot_now "$1" && bright_in "$work/now.xwd" $((w / 2 + 2)) $((h - 22)) $((w / 2 - 6)) 20
}

is_stored() { grep -q "$1" "$prefs" 2>/dev/null; }

# Light pixels of the scroll bar's column at the window's right edge.
bar_light() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  bright_in "$2" $((w - 18)) 40 10 $((h - 80))
}

# The first lines of the view, below the title bar: light pixels of their
# text.
top_lines_light() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  bright_in "$2" 8 40 $((w - 30)) 100
}

# The view's last row holds a value (the shading language version, the
# groups' last line, once the view is at its end).
last_line_drawn() {
  local w h
  read -r w h <<<"$(window_size "$1")"
  shoot_now "$1" && [ "$(bright_in "$work/now.xwd" $((w / 2)) $((h - 30)) $((w / 2 - 12)) 22)" -gt 20 ]
}

# Computer Information's groups on the screen it is given: on a screen
# shorter than they are the window keeps to the screen and its groups
# scroll, with a bar, from the keyboard (Tab gives the view the keyboard,
# PageDown goes to the end, where the last line shows) and with the wheel
# (back to the top); on a large screen all of them show at once, without
# a bar, and PageDown moves nothing. A screenshot of the end is kept.
groups_scroll() {
  local w h top bar
  read -r w h <<<"$(window_size "$1")"
  shoot_now "$1"
  cp "$work/now.xwd" "$work/groups-top.xwd"
  top=$(top_lines_light "$1" "$work/groups-top.xwd")
  bar=$(bar_light "$1" "$work/groups-top.xwd")
  xdotool key Tab Next Next Next
  if [ "$screen_h" -lt 600 ]; then
    [ "$bar" -gt 1000 ] || fail "$name: no scroll bar on the ${screen_w}x$screen_h screen ($bar light pixels)"
    scrolled() { shoot_now "$1" && [ "$(top_lines_light "$1" "$work/now.xwd")" != "$top" ]; }
    poll 20 scrolled "$1" || fail "$name: PageDown did not scroll its groups"
  else
    [ "$bar" -lt 100 ] || fail "$name: a scroll bar although its groups fit ($bar light pixels)"
    sleep 0.5
    shoot_now "$1"
    [ "$(top_lines_light "$1" "$work/now.xwd")" = "$top" ] || fail "$name: PageDown moved groups that fit"
  fi
  poll 20 last_line_drawn "$1" || fail "$name: its last line does not show at the end of its view"
  screenshot "$1" "$shot_prefix-$name-end.png" >/dev/null || fail "$name: no screenshot of its end"
  xdotool mousemove --window "$1" $((w / 2)) $((h / 2)) click --repeat 6 --delay 40 4
  at_top() { shoot_now "$1" && [ "$(top_lines_light "$1" "$work/now.xwd")" = "$top" ]; }
  poll 20 at_top "$1" || fail "$name: the wheel did not bring its groups back to the top"
}

start
main=$(main_window)
poll 20 wholly_on_screen "$main" || fail "the main window is not wholly on the screen: $where"
sleep 0.3
screenshot "$main" "$shot_prefix-main.png" >/dev/null || fail "main: no screenshot"

names=(replay-script event-tracker component-tree-debugger undo-redo-stack preferences computer-information
  script-console license-agreement)
for i in "${!names[@]}"; do
  name=${names[$i]}
  id=$(open_window_entry "$main" $((i + 1)))
  poll 20 has_size "$id" || fail "$name: the window has no size"
  poll 20 wholly_on_screen "$id" || fail "$name: not wholly on the screen: $where"
  min_within_screen "$id" || fail "$name: its minimum size $(min_size_hint "$id") exceeds the screen"
  case $name in
  computer-information)
    poll 20 gl_values_drawn "$id" || fail "$name: the OpenGL lines show no values"
    groups_scroll "$id"
    ;;
  license-agreement)
    poll 20 agreement_at_top "$id" || fail "$name: it does not open at its top"
    ;;
  esac
  sleep 0.3
  screenshot "$id" "$shot_prefix-$name.png" >/dev/null || fail "$name: no screenshot"
  if [ "$name" = license-agreement ]; then
    # Answered from the keyboard: the text has the focus, Tab goes to
    # "I disagree!", which Space presses.
    xdotool key Tab space
  else
    xdotool key Escape
  fi
  poll 20 is_gone "$id" || fail "$name: the keyboard did not close it"
done

# Opens the entry of the "Windows" menu with the letter from the keyboard
# (the main window has it once pressed); the new window's id.
open_by_letter() {
  click_at "$main" 40 60
  visible_windows >"$before"
  xdotool key alt+w
  sleep 0.5
  xdotool key "$1"
  poll 20 has_new_window_other_than_menu "$before" || fail "Alt+W, $1 opened no window"
  new_titled_window_since "$before"
}

# ---- The menus' letters, and a window that opens has the keyboard ----
before="$work/before-keys"
console=$(open_by_letter s)
read -r cw ch <<<"$(window_size "$console")"
sleep 0.5
shoot_now "$console"
typed_before=$(bright_in "$work/now.xwd" 8 24 $((cw - 16)) 40)
xdotool type --delay 10 "print('typed')"
typed() { shoot_now "$console" && [ "$(bright_in "$work/now.xwd" 8 24 $((cw - 16)) 40)" -gt $((typed_before + 30)) ]; }
poll 20 typed || fail "what was typed did not reach the console"

# F6 goes to the program's next window (round to the main window) and on.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
poll 10 has_keyboard "$console" || fail "the console does not have the keyboard"
xdotool key F6
poll 10 has_keyboard "$main" || fail "F6 did not reach the main window"
xdotool key F6
poll 10 has_keyboard "$console" || fail "F6 did not come back to the console"

# ---- A pop-up opened where the pointer is near the screen's corner ----
move_to "$console" $((screen_w - cw - 2)) $((screen_h - ch - 2)) || true
read -r cx cy <<<"$(geometry "$console")"
xdotool key ctrl+a
xdotool type --delay 10 "kr.ExecCmd('TWpopup-computer-info-window')"
visible_windows >"$before"
click_at "$console" 25 $((ch - 16))
# Under a window manager its frame's windows are new too: the pop-up is the
# new window with a title.
new_named_window() {
  local id
  for id in $(comm -13 "$before" <(visible_windows)); do
    if [ -n "$(title_of "$id")" ]; then
      echo "$id"
      return
    fi
  done
}
has_new_named_window() { [ -n "$(new_named_window)" ]; }
poll 20 has_new_named_window || fail "the pop-up did not open"
popup=$(new_named_window)
poll 20 has_size "$popup" || fail "the pop-up has no size"
poll 20 wholly_on_screen "$popup" || fail "the pop-up is not wholly on the screen: $where"
screenshot "$popup" "$shot_prefix-pop-up.png" >/dev/null || true
[ "$(title_of "$popup")" = "Computer Information" ] || fail "the pop-up is titled \"$(title_of "$popup")\""
xdotool key Escape
poll 20 is_gone "$popup" || fail "Escape did not close the pop-up"
click_at "$console" $((cw / 2)) $((ch / 3))
xdotool key Escape
poll 20 is_gone "$console" || fail "Escape did not close the console"

# ---- The window manager's close (Alt+F4) closes as the close button does ----
# The console keeps what was typed into it; a closed window opens again from
# its menu entry, whose check mark followed the close.
if [ -n "${E2E_WM:-}" ]; then
  console=$(open_by_letter s)
  sleep 0.3
  xdotool key ctrl+End
  xdotool type --delay 10 "# closed by alt+F4"
  sleep 0.3
  xdotool key alt+F4
  poll 20 is_gone "$console" || fail "Alt+F4 did not close the console"
  poll 20 grep -qF "# closed by alt+F4" "$data/script-console-1.py" ||
    fail "the console closed by Alt+F4 did not keep its text: $(cat "$data/script-console-1.py" 2>&1)"
  undo=$(open_window_entry "$main" 4)
  sleep 0.3
  xdotool key alt+F4
  poll 20 is_gone "$undo" || fail "Alt+F4 did not close the undo/redo stack"
  undo=$(open_window_entry "$main" 4)
  xdotool key Escape
  poll 20 is_gone "$undo" || fail "the undo/redo stack opened again did not close"
fi

# ---- The agreement from the keyboard ----
eula=$(open_by_letter l)
sleep 0.5
xdotool key Tab
sleep 0.3
agree_before=$(agree_button_light "$eula")
xdotool key Tab
marked() { [ "$(agree_button_light "$eula")" -gt $((agree_before + 40)) ]; }
poll 20 marked || fail "\"I agree!\" shows no focus mark"
screenshot "$eula" "$shot_prefix-agreement-focus.png" >/dev/null || true
is_stored EULA-agreed && fail "agreed before \"I agree!\" was pressed"
xdotool key space
poll 20 is_gone "$eula" || fail "Space on \"I agree!\" did not close the agreement"
poll 20 is_stored EULA-agreed || fail "the agreement was not stored"

# ---- A window left off the screen comes back on it ----
undo=$(open_window_entry "$main" 4)
poll 20 has_size "$undo" || fail "the undo/redo stack has no size"
xdotool windowmove "$undo" $((screen_w - 60)) $((screen_h - 40))
sleep 1
quit_and_check "$main"
start
main=$(main_window)
poll 30 eval '[ -n "$(xdotool search --onlyvisible --name "^Undo/Redo Stack$" 2>/dev/null)" ]' ||
  fail "the undo/redo stack did not open again"
undo=$(xdotool search --onlyvisible --name '^Undo/Redo Stack$' | head -n1)
poll 20 wholly_on_screen "$undo" || fail "the undo/redo stack came back off the screen: $where"
screenshot "$undo" "$shot_prefix-undo-redo-stack-back.png" >/dev/null || true
quit_and_check "$main"

if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "keyboard and screens ($mode, ${screen_w}x$screen_h): all steps pass"
