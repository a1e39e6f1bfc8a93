#!/usr/bin/env bash
# The program a person starts, end to end, on an X server of its own (Xvfb,
# no window manager) with real X input (xdotool): HOME in a temporary
# folder; wait for the main window; move it; open a top window from the
# "Windows" menu and drag it by its title bar; keep a screenshot of the main
# window; quit through "File" > "Quit". The exit status is 0 and the
# auto-saved preferences hold both places; a second start puts both windows
# back there.
# Every wait polls against a deadline.
set -euo pipefail

program=${1:?usage: loftanview_desktop_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_desktop_test.sh <loftanview> <screenshot folder>}

work=$(mktemp -d)
pid=
xvfb=
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home"
export LIBGL_ALWAYS_SOFTWARE=1
mkdir -p "$HOME"
prefs="$HOME/.local/share/Norvale/Tessaro/Datas_E2E/auto-save-prefs.pref"

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/program.log" ]; then tail -n 40 "$work/program.log" >&2; fi
  exit 1
}

# Runs the command until it succeeds, within a deadline in seconds.
poll() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A server of its own: Xvfb chooses a free display and writes its number
# once it accepts connections (no race with other servers on the machine).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
poll 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }

main_window() { xdotool search --onlyvisible --name '^TessaroView$' 2>/dev/null | head -n1; }

has_main_window() { [ -n "$(main_window)" ]; }

# X, Y, WIDTH, HEIGHT of a window (the root's coordinates: no window
# manager reparents it).
geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y"
}

at() { [ "$(geometry "$1")" = "$2 $3" ]; }

# A window shown since the given list of windows was taken, not in it.
new_window_since() {
  comm -13 "$1" <(visible_windows) | head -n1
}

has_new_window() { [ -n "$(new_window_since "$1")" ]; }

# Opens the menu whose title lies at x in the main window's menu bar and
# takes its first entry with the keyboard (the open menu holds the
# keyboard).
choose_first_entry() {
  local window=$1 x=$2
  local before="$work/before-menu"
  visible_windows >"$before"
  xdotool mousemove --window "$window" "$x" 10 click 1
  poll 20 has_new_window "$before" || fail "the menu at x=$x did not open"
  xdotool key Down Return
}

start() {
  "$program" -hostApp E2E >>"$work/program.log" 2>&1 &
  pid=$!
  poll 60 has_main_window || fail "no main window"
}

quit_and_check() {
  choose_first_entry "$1" 18
  local status=0
  poll 60 eval '! kill -0 "$pid" 2>/dev/null' || fail "still running after File > Quit"
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "exit status $status after File > Quit"
}

# Opens the first class of the "Windows" menu; the new window's id.
open_top_window() {
  local main=$1
  local before="$work/before-window"
  visible_windows >"$before"
  choose_first_entry "$main" 75
  poll 30 has_new_window_other_than_menu "$before" || fail "no top window opened from the Windows menu"
  new_window_since "$before"
}

has_new_window_other_than_menu() {
  local id
  id=$(new_window_since "$1")
  [ -n "$id" ] && [ "$(xdotool getwindowname "$id" 2>/dev/null)" != "" ]
}

# Drags the window by its container's title bar (below the top edge, which
# resizes), in small steps as a hand would.
drag_title_bar() {
  local window=$1 dx=$2 dy=$3
  xdotool mousemove --window "$window" 80 12 mousedown 1
  local step
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove_relative -- $((dx / 10)) $((dy / 10))
    sleep 0.05
  done
  xdotool mouseup 1
}

le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }

stored_at() {
  od -An -tx1 -v "$prefs" | tr -d ' \n' | grep -q "$(le32 "$1")$(le32 "$2")"
}

# ---- First start ----
start
main=$(main_window)
xdotool windowmove "$main" 150 120
poll 20 at "$main" 150 120 || fail "the main window did not move: $(geometry "$main")"

top=$(open_top_window "$main")
[ "$top" != "$main" ] || fail "no top window of its own"
read -r top_x top_y <<<"$(geometry "$top")"
drag_title_bar "$top" 200 100
moved_x=$((top_x + 200))
moved_y=$((top_y + 100))
poll 20 at "$top" "$moved_x" "$moved_y" || fail "the top window did not follow its title bar: $(geometry "$top")"

xwd -id "$main" -silent -out "$shots/loftanview-main-window.xwd" || fail "no screenshot"
quit_and_check "$main"

[ -s "$prefs" ] || fail "no auto-saved preferences at $prefs"
grep -aq main-window-pos "$prefs" || fail "the main window's place is not in the preferences"
stored_at 150 120 || fail "the preferences do not hold the main window at (150, 120)"
stored_at "$moved_x" "$moved_y" || fail "the preferences do not hold the top window at ($moved_x, $moved_y)"

# ---- Second start: both windows come back where they were ----
start
main=$(main_window)
poll 20 at "$main" 150 120 || fail "second start: the main window is at $(geometry "$main")"
top=$(open_top_window "$main")
poll 20 at "$top" "$moved_x" "$moved_y" || fail "second start: the top window is at $(geometry "$top")"
quit_and_check "$main"
echo "desktop program: all steps pass"
