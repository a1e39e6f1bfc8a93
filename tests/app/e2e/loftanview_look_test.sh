#!/usr/bin/env bash
# The program's own look, checked by pixels, on an X server of its own
# (Xvfb, no window manager): the program runs from a copy of its folder as
# it ships (the program, its "resources" folder and its agreement text).
# Every window of the "Windows" menu is opened and a screenshot of it kept
# in the build folder (loftanview-look-<bare|window manager>-<window>.xwd
# and .png: the cases of the two window managers run side by side); in each:
# - the title bar is drawn from the skin;
# - its close and minimise buttons are drawn (the light glyphs of the skin
#   images at their places at the right end of the title bar), except in
#   the License Agreement window, which has neither;
# - the capsule's outline runs down the left and the right edge, also
#   beside the title bar (the polylines of the Qt paint driver);
# and the License Agreement window shows its text.
set -euo pipefail

program=${1:?usage: loftanview_look_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_look_test.sh <loftanview> <screenshot folder>}

E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin

install_program

windows=(replay-script event-tracker component-tree-debugger undo-redo-stack
  preferences computer-information script-console license-agreement)
places=("1000 0" "1450 0" "1000 420" "1450 420" "1000 840" "1450 840" "0 700" "480 700")

# The skin's button glyph is near white (232, 234, 242); nothing else of a
# title bar's right end is that light.
glyph_pixels() { "$xwd_image" bright "$1" "$2" 3 11 11 215; }
# The outline's colour: white at alpha 64 over the back colour (36, 36, 36).
outline_pixels() { "$xwd_image" count "$1" "$2" "$3" 1 "$4" 90 90 90 3; }

# What is missing from the window's screenshot, in `missing`; false then.
check_window() {
  local name=$1 shot=$2 width height
  missing=
  read -r width height <<<"$("$xwd_image" size "$shot")"
  # The bar's blue-grey at its left end, where neither title nor button is.
  [ "$("$xwd_image" count "$shot" 4 12 6 3 105 110 128 12)" -gt 0 ] || missing="a skinned title bar"
  if [ "$name" = license-agreement ]; then
    [ "$(glyph_pixels "$shot" $((width - 16)))" -eq 0 ] || missing="no close button (it has one)"
    [ "$("$xwd_image" bright "$shot" 10 30 $((width - 40)) $((height - 70)) 170)" -gt 500 ] ||
      missing="the agreement text"
  else
    [ "$(glyph_pixels "$shot" $((width - 16)))" -ge 6 ] || missing="the close button"
    [ "$(glyph_pixels "$shot" $((width - 32)))" -ge 6 ] || missing="the minimise button"
  fi
  local side=$((height - 20))
  [ "$(outline_pixels "$shot" 0 8 "$side")" -ge $((side * 9 / 10)) ] || missing="the outline down the left edge"
  [ "$(outline_pixels "$shot" $((width - 1)) 8 "$side")" -ge $((side * 9 / 10)) ] ||
    missing="the outline down the right edge"
  [ -z "$missing" ]
}

# Drawing follows the mapping and the move: the screenshot is taken again
# until it shows everything, within the deadline.
shot_shows_all() {
  shoot_window "$1" "$2" && check_window "$3" "$2"
}


start
main=$(main_window)
move_to "$main" 0 0 || fail "the main window did not move: $(geometry "$main")"

for i in "${!windows[@]}"; do
  name=${windows[$i]}
  id=$(open_window_entry "$main" $((i + 1)))
  poll 20 has_size "$id" || fail "$name: the window has no size"
  read -r x y <<<"${places[$i]}"
  move_to "$id" "$x" "$y" || fail "$name: the window did not move: $(geometry "$id")"
  shot="$shots/loftanview-look-${E2E_WM:-bare}-$name.xwd"
  poll 30 shot_shows_all "$id" "$shot" "$name" || true
  [ -s "$shot" ] || fail "$name: no screenshot"
  "$xwd_image" png "$shot" "${shot%.xwd}.png"
  check_window "$name" "$shot" || fail "$name: not drawn: $missing (see ${shot%.xwd}.png)"
done

quit_and_check "$main"
if grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/program.log" >&2; then
  fail "a sanitizer reported an error"
fi
echo "the program's look: every window's title bar, buttons and outline are drawn"
