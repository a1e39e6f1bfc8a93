# The helpers of the end-to-end tests that drive the built program on an X
# server of their own (Xvfb, no window manager) with real X input (xdotool).
# Sourced by the test scripts; every wait polls against a deadline.
#
# The sourcing script sets `program` (the built loftanview) and calls
# e2e_begin, which makes the temporary folder `work` (HOME inside it) and
# starts the server; the exit trap stops the program and the server and
# removes the folder. The program runs with `-hostApp E2E`, so `prefs` is
# its auto-save preference file.

work=
pid=
xvfb=

e2e_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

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

e2e_begin() {
  work=$(mktemp -d)
  trap e2e_cleanup EXIT
  export HOME="$work/home"
  export LIBGL_ALWAYS_SOFTWARE=1
  mkdir -p "$HOME"
  data="$HOME/.local/share/Norvale/Tessaro/Datas_E2E"
  prefs="$data/auto-save-prefs.pref"
  # A server of its own: Xvfb chooses a free display and writes its number
  # once it accepts connections (no race with other servers on the machine).
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  poll 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
}

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }

main_window() { xdotool search --onlyvisible --name '^TessaroView$' 2>/dev/null | head -n1; }

has_main_window() { [ -n "$(main_window)" ]; }

# X Y of a window (the root's coordinates: no window manager reparents it).
geometry() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y"
}

# WIDTH HEIGHT of a window.
window_size() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$WIDTH $HEIGHT"
}

at() { [ "$(geometry "$1")" = "$2 $3" ]; }

# A window shown since the given list of windows was taken, not in it.
new_window_since() {
  comm -13 "$1" <(visible_windows) | head -n1
}

has_new_window() { [ -n "$(new_window_since "$1")" ]; }

# A new window with a title: a top window, not an open menu.
has_new_window_other_than_menu() {
  local id
  id=$(new_window_since "$1")
  [ -n "$id" ] && [ "$(xdotool getwindowname "$id" 2>/dev/null)" != "" ]
}

is_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1 || [ -z "$(visible_windows | grep -x "$1")" ]; }

# Opens the menu whose title lies at x in the main window's menu bar and
# takes its entry number n (1 the first) with the keyboard (the open menu
# holds the keyboard).
choose_entry() {
  local window=$1 x=$2 n=$3
  local before="$work/before-menu"
  visible_windows >"$before"
  xdotool mousemove --window "$window" "$x" 10 click 1
  poll 20 has_new_window "$before" || fail "the menu at x=$x did not open"
  local keys=() i
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
}

choose_first_entry() { choose_entry "$1" "$2" 1; }

# The menus' places in the main window's menu bar.
file_menu_x=18
windows_menu_x=75

start() {
  "$program" -hostApp E2E >>"$work/program.log" 2>&1 &
  pid=$!
  poll 60 has_main_window || fail "no main window"
}

quit_and_check() {
  choose_first_entry "$1" "$file_menu_x"
  local status=0
  poll 60 eval '! kill -0 "$pid" 2>/dev/null' || fail "still running after File > Quit"
  wait "$pid" || status=$?
  pid=
  [ "$status" = 0 ] || fail "exit status $status after File > Quit"
}

# Opens entry n of the "Windows" menu; the new window's id.
open_window_entry() {
  local main=$1 n=$2
  local before="$work/before-window"
  visible_windows >"$before"
  choose_entry "$main" "$windows_menu_x" "$n"
  poll 30 has_new_window_other_than_menu "$before" || fail "no window opened from entry $n of the Windows menu"
  new_window_since "$before"
}

open_top_window() { open_window_entry "$1" 1; }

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
