# The helpers of the end-to-end tests that drive the built program on an X
# server of their own (Xvfb) with real X input (xdotool), on the bare server
# or under a real window manager. Sourced by the test scripts; every wait
# polls against a deadline.
#
# The sourcing script sets `program` (the built loftanview) and calls
# e2e_begin, which makes the temporary folder `work` (HOME inside it) and
# starts the server; the exit trap stops the program, the window manager and
# the server and removes the folder. The program runs with `-hostApp E2E`, so
# `prefs` is its auto-save preference file.
#
# E2E_WM chooses the window manager: empty (the default) for none, "openbox"
# for Debian's openbox, which decorates the main window, keeps transient
# windows above their parent and publishes the stacking order of the windows
# it manages. Any test script runs under it unchanged:
#     E2E_WM=openbox tests/app/e2e/<case>.sh <arguments>
# E2E_SCREEN sets the server's screen (1280x1024x24).

work=
pid=
xvfb=
wm=

e2e_cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  if [ -n "$wm" ]; then kill "$wm" 2>/dev/null || true; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}

fail() {
  echo "FAIL: $*" >&2
  if [ -s "$work/program.log" ]; then tail -n 40 "$work/program.log" >&2; fi
  # Qt's fatal messages go to the program's user log, beside the program,
  # not to its standard error: a program that aborts says why there. The
  # program runs from this run's own copy (install_program), so the log is
  # this run's alone, never another test's that runs at the same time.
  local user_log
  user_log="$(dirname "$program")/_UserLog_Loftanview.txt"
  if [ -s "$user_log" ]; then tail -n 20 "$user_log" >&2; fi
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
  # It keeps its screen in a file (the screenshots read it) and draws no
  # pointer into it. It never resets: by default an X server starts afresh
  # each time its last client leaves and refuses the clients that connect
  # meanwhile, so a start of the program that met the end of a poll's
  # xdotool found no display and aborted, the more often the more loaded
  # the machine.
  mkdir -p "$work/screen"
  Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024x24}" -nolisten tcp -noreset -nocursor -fbdir "$work/screen" \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  poll 30 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
  if [ -n "${E2E_WM:-}" ]; then start_window_manager; fi
}

# The program's folder as installed: the program, its resources and its
# agreement text, copied from beside $program into $work/app; $program then
# names the copy (the user log is written beside it, so each run has its
# own). The program itself, which no test changes, is a hard link where the
# file system allows one: as quick as running it in place.
install_program() {
  mkdir -p "$work/app"
  ln "$program" "$work/app/loftanview" 2>/dev/null || cp "$program" "$work/app/loftanview"
  cp -r "$(dirname "$program")/resources" "$(dirname "$program")/Tessaro_EULA.txt" "$work/app/"
  program="$work/app/loftanview"
}

# A left click at (x, y) inside the window.
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Whether the window has been given its size (a mapped window starts 1x1).
has_size() { [ "$(window_size "$1")" != "1 1" ]; }

has_window_manager() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The window manager on the server, with its own default settings (click to
# focus and raise, a program's own placement honoured); ready once it has
# announced itself on the root window.
start_window_manager() {
  case "$E2E_WM" in
  openbox) ;;
  *) fail "unknown window manager E2E_WM=$E2E_WM" ;;
  esac
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps installs it)"
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  wm=$!
  poll 30 has_window_manager || fail "openbox did not start: $(cat "$work/wm.log")"
}

visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | sort || true; }

main_window() { xdotool search --onlyvisible --name '^TessaroView$' 2>/dev/null | head -n1; }

has_main_window() { [ -n "$(main_window)" ]; }

# X Y of the inside of a window on the screen (xdotool's position of a
# window in a window manager's frame counts the frame twice).
geometry() {
  local rect
  read -r -a rect <<<"$(screen_rect "$1")"
  echo "${rect[0]:-} ${rect[1]:-}"
}

# WIDTH HEIGHT of a window.
window_size() {
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$WIDTH $HEIGHT"
}

at() { [ "$(geometry "$1")" = "$2 $3" ]; }

# The widths of the left and the top side of the frame a window manager put
# around the window ("0 0" without one).
frame_left_top() {
  local sides
  sides=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = \([0-9]*\), [0-9]*, \([0-9]*\), [0-9]*$/\1 \2/p')
  echo "${sides:-0 0}"
}

# Moves the window as a program asks a window manager to (its frame's
# corner, the window's own without a frame, goes to x y) and waits until it
# is there.
move_to() {
  local id=$1 x=$2 y=$3 left top
  read -r left top <<<"$(frame_left_top "$id")"
  xdotool windowmove "$id" "$x" "$y"
  poll 20 at "$id" $((x + left)) $((y + top))
}

# A window shown since the given list of windows was taken, not in it.
new_window_since() {
  comm -13 "$1" <(visible_windows) | head -n1
}

has_new_window() { [ -n "$(new_window_since "$1")" ]; }

is_override_redirect() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }

# A window of its own on the screen: one the window manager manages, or
# without one a child of the root window.
is_top_level() {
  if has_window_manager; then
    stacking_order | grep -qx "$1"
  else
    xwininfo -id "$1" -tree 2>/dev/null | grep -q '^  Parent window id: .*(the root window)'
  fi
}

# The first new top-level window with a title: a top window, not an open
# menu (Qt titles its menus after the program, but a menu bypasses the
# window manager) nor a piece of a window manager's decoration.
new_titled_window_since() {
  local id
  for id in $(comm -13 "$1" <(visible_windows)); do
    if [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] && ! is_override_redirect "$id" && is_top_level "$id"; then
      echo "$id"
      return
    fi
  done
}

has_new_window_other_than_menu() { [ -n "$(new_titled_window_since "$1")" ]; }

is_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1 || [ -z "$(visible_windows | grep -x "$1")" ]; }

# Opens the menu whose title lies at x in the main window's menu bar and
# takes its entry number n (1 the first) with the keyboard (the open menu
# holds the keyboard).
choose_entry() {
  local window=$1 x=$2 n=$3
  local before="$work/before-menu"
  visible_windows >"$before"
  # On a loaded machine a click can come before the menu bar takes input
  # and be lost: the click is given again while no menu has opened.
  local attempt
  for attempt in 1 2 3 4; do
    xdotool mousemove --window "$window" "$x" 10 click 1
    poll 5 has_new_window "$before" && break
    [ "$attempt" -lt 4 ] || fail "the menu at x=$x did not open"
  done
  local keys=() i
  for ((i = 0; i < n; i++)); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
}

choose_first_entry() { choose_entry "$1" "$2" 1; }

# The menus' places in the main window's menu bar.
file_menu_x=18
windows_menu_x=75

is_running() { kill -0 "$pid" 2>/dev/null; }

main_window_or_ended() { has_main_window || ! is_running; }

# Starts the program and waits for its main window; a program that ends
# first fails the test at once, with its exit status, instead of at the
# deadline.
start() {
  "$program" -hostApp E2E >>"$work/program.log" 2>&1 &
  pid=$!
  poll 60 main_window_or_ended || fail "no main window"
  has_main_window && return
  local status=0
  wait "$pid" || status=$?
  pid=
  fail "no main window: the program ended with exit status $status"
}

quit_and_check() {
  choose_first_entry "$1" "$file_menu_x"
  local status=0
  poll 60 eval '! is_running' || fail "still running after File > Quit"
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
  new_titled_window_since "$before"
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

# ---- What the X server knows of a window ----

title_of() { xdotool getwindowname "$1" 2>/dev/null; }

# The window the window is transient for (decimal), empty when none.
transient_for() {
  local hex
  hex=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-fA-F]*\).*/\1/p')
  [ -z "$hex" ] || printf '%d\n' "$hex"
}

# The EWMH states of the window, one atom name a line.
net_wm_states() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/^_NET_WM_STATE(ATOM) = //p' | tr -d ' ' | tr ',' '\n'; }

# WIDTH HEIGHT of the minimum size the window gave the X server, empty when
# it gave none.
min_size_hint() {
  xprop -id "$1" WM_NORMAL_HINTS 2>/dev/null | sed -n 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'
}

# The managed windows from the bottom of the stack to its top (decimal ids;
# a window manager publishes it).
stacking_order() {
  local ids id
  ids=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*window id # //p' | tr -d ',')
  for id in $ids; do printf '%d\n' "$id"; done
}

# The root's children from the bottom of the stack to its top (decimal
# ids): the stacking order on a server without a window manager.
root_children_order() {
  xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-fA-F]*\) .*/\1/p' | tac | while read -r id; do
    printf '%d\n' "$id"
  done
}

# Whether the first window lies below the second in the given order.
is_below() {
  local order=$1 lower=$2 upper=$3 a b
  a=$(grep -nx "$lower" <<<"$order" | cut -d: -f1)
  b=$(grep -nx "$upper" <<<"$order" | cut -d: -f1)
  [ -n "$a" ] && [ -n "$b" ] && [ "$a" -lt "$b" ]
}

# ---- Screenshots ----

# Screenshots are what the screen shows: the server's framebuffer, which
# Xvfb keeps in an xwd file, cut to a window's rectangle. xwd's own reading
# of a window is no such picture: where windows overlap it returns black for
# windows the program has drawn (docs/design.md).
xwd_image=$(dirname "${BASH_SOURCE[0]}")/xwd_image.py

# X Y WIDTH HEIGHT of the inside of a window on the screen (under a window
# manager, without its frame).
screen_rect() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /^ *Width:/ { w = $2 } /^ *Height:/ { h = $2 } END { if (w) print x, y, w, h }'
}

# Writes what the screen shows of the window as an xwd file.
shoot_window() {
  local id=$1 out=$2 rect
  read -r -a rect <<<"$(screen_rect "$id")"
  [ ${#rect[@]} = 4 ] || return 1
  "$xwd_image" cut "$work/screen/Xvfb_screen0" "${rect[@]}" "$out"
}

# Takes a screenshot of the window and keeps it as a PNG (name.png in the
# given folder); the xwd file stays beside it in the temporary folder.
screenshot() {
  local id=$1 png=$2
  local raw="$work/$(basename "$png" .png).xwd"
  shoot_window "$id" "$raw" || return 1
  "$xwd_image" png "$raw" "$png" || return 1
  echo "$raw"
}

# The frames' background colour, R G B.
frame_background="36 36 36"

# Counts in a screenshot of the window (kept as the given PNG), below its
# first rows (a number), the pixels that should not be there: `stray` holds
# the count; true when there are none. "black" counts pure black, "plain"
# every pixel that is not the frames' background. Drawing follows a mapping
# or an unmapping, later on a loaded machine: poll it.
stray_below() {
  local what=$1 id=$2 png=$3 top=$4 raw w h background
  read -r w h <<<"$(window_size "$id")"
  stray=
  raw=$(screenshot "$id" "$png") || return 1
  if [ "$what" = black ]; then
    stray=$("$xwd_image" black "$raw" 0 "$top" "$w" $((h - top))) || return 1
  else
    read -r -a background <<<"$frame_background"
    background=$("$xwd_image" count "$raw" 0 "$top" "$w" $((h - top)) "${background[@]}" 2) || return 1
    stray=$((w * (h - top) - background))
  fi
  [ "$stray" = 0 ]
}
