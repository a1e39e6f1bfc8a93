#!/usr/bin/env bash
# A window that the X server shows black although the program draws it
# (Qt's own rendering of it, QWidget::grab, shows its content): on the bare
# server, open the "UI Event Tracker", then the "Component Tree Debugger",
# then the "Undo/Redo Stack"; the last one, never covered, stays black, and
# so does the event tracker once the debugger no longer covers it. Moving
# windows around can bring the content back. Not mended yet: the test is
# registered disabled, to be run by hand
#     tests/app/e2e/loftanview_black_windows_test.sh <loftanview> <folder>
# Ruled out so far: the OpenGL paint path (no context is made), translucent
# windows (none), Qt's shared-memory images (QT_XCB_NO_MITSHM=1 changes
# nothing), X errors (none), the debugger's content (an empty debugger
# window does the same), the tracker's updates; the same happens on the
# program before its top windows became tool windows.
set -euo pipefail

program=${1:?usage: loftanview_black_windows_test.sh <loftanview> <screenshot folder>}
shots=${2:?usage: loftanview_black_windows_test.sh <loftanview> <screenshot folder>}

E2E_SCREEN=1920x1200x24
. "$(dirname "$0")/loftanview_x11.sh"
e2e_begin

start
main=$(main_window)
for entry in 2 3 4; do
  last=$(open_window_entry "$main" "$entry")
done
sleep 1
raw=$(screenshot "$last" "$shots/loftanview-black-window.png") || fail "no screenshot"
black=$("$xwd_image" black "$raw" 0 0 300 300)
[ "$black" = 0 ] || fail "the undo/redo stack window shows $black black pixels of 90000"
quit_and_check "$main"
echo "black windows: all steps pass"
