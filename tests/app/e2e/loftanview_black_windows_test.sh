#!/usr/bin/env bash
# Windows over windows, as the screen shows them (the server's framebuffer),
# on the bare X server or under the window manager E2E_WM names:
#   - the "UI Event Tracker", the "Component Tree Debugger" and the
#     "Undo/Redo Stack" opened one after the other, each cascaded over the
#     one before: the last is drawn whole (no black pixel; it has none of
#     its own) and the two below show their titles where they are not
#     covered. xwd's pictures of this state show the last window black and
#     the others black where they overlap, although the screen shows them
#     drawn: the screenshots no longer come from xwd (docs/design.md).
#   - the other windows of the "Windows" menu opened too (nine windows with
#     the main window), then all closed, the one in front first: the main
#     window shows its plain background where they were.
set -euo pipefail

program=${1:?usage: loftanview_black_windows_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_black_windows_test.sh <loftanview> <screenshot folder>}

E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin
install_program
mode=${E2E_WM:-bare}


# Drawing follows the mapping, later on a loaded machine: each check takes
# its picture again until it holds, within a deadline.
title_shown() {
  local raw w h
  read -r w h <<<"$(window_size "$1")"
  raw=$(screenshot "$1" "$2") && "$xwd_image" text "$raw" 4 0 $((w - 44)) 17 >/dev/null
}

start
main=$(main_window)

# The tracker, the debugger and the undo/redo stack: entries 2, 3 and 4.
opened=()
for entry in 2 3 4; do
  opened+=("$(open_window_entry "$main" "$entry")")
done
undo=${opened[2]}
poll 15 stray_below black "$undo" "$shots/loftanview-$mode-black-undo-redo-stack.png" 0 ||
  fail "the undo/redo stack window shows black on the screen: ${stray:-no screenshot}"
poll 15 title_shown "${opened[0]}" "$shots/loftanview-$mode-black-event-tracker.png" ||
  fail "the event tracker shows no title on the screen"
poll 15 title_shown "${opened[1]}" "$shots/loftanview-$mode-black-component-tree-debugger.png" ||
  fail "the component tree debugger shows no title on the screen"

# The rest of the menu: the replay script, the preferences, the computer
# information, a script console and the agreement.
for entry in 1 5 6 7 8; do
  opened+=("$(open_window_entry "$main" "$entry")")
done
kill -0 "$pid" 2>/dev/null || fail "the program ended while its windows opened"

# Closed from the front: the agreement by "I disagree!" (the left one of
# its two buttons; it has no close button), every other window by its close
# button at the right end of its title bar.
for ((i = ${#opened[@]} - 1; i >= 0; i--)); do
  id=${opened[$i]}
  read -r w h <<<"$(window_size "$id")"
  if [ "$i" = $((${#opened[@]} - 1)) ]; then
    click_at "$id" $((w / 4)) $((h - 16))
  else
    click_at "$id" $((w - 10)) 8
  fi
  poll 20 is_gone "$id" || fail "window $((i + 1)) of ${#opened[@]} (\"$(title_of "$id")\") did not close"
done

# Below the menu bar every pixel is the frame's background again: neither
# black nor what a window left where it was.
poll 15 stray_below plain "$main" "$shots/loftanview-$mode-black-main-after-closing.png" 40 ||
  fail "pixels of other colours left in the main window where the windows were: ${stray:-no screenshot}"
quit_and_check "$main"

if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "black windows ($mode): all steps pass"
