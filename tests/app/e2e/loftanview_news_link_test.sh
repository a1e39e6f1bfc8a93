#!/usr/bin/env bash
# The news-link mode of the built program ("loftanview -cn"), end to end: a
# temporary HOME, and a recording "xdg-open" first on PATH that writes the
# link it is given to a file. Runs: an https link (CR-LF lines and a valid
# date), the same with no opener on PATH (the item stays) and again with
# one, a file: link with an invalid date, no news file at all, and a host
# name that would climb out of the data folder.
set -euo pipefail

program=${1:?usage: loftanview_news_link_test.sh <loftanview>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export HOME="$work/home"
data="$HOME/.local/share/Norvale/Tessaro/Datas_NewsTest"
news="$data/ServerNews.txt"
prefs="$data/auto-save-prefs.pref"
opened="$work/opened.txt"
mkdir -p "$HOME" "$work/bin"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
printf '%s\n' "\$@" >"$opened.part" && mv "$opened.part" "$opened"
SCRIPT
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

fail() { echo "FAIL: $*" >&2; exit 1; }

run() {
  local status=0
  "$program" -cn -hostApp NewsTest >&2 || status=$?
  echo "$status"
}

# The recorder runs detached: wait for its file, within a deadline.
wait_for_file() {
  local deadline=$((SECONDS + 20))
  while [ ! -s "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# The date as the preference stores it: year (32 bits), month and day
# (16 bits each), little-endian.
date_2026_12_01=ea0700000c000100

mkdir -p "$data"
printf 'A news item\r\nhttps://example.com/news?id=3&lang=en\r\ninfo\r\n2026-12-01\r\n' >"$news"
status=$(run)
[ "$status" = 0 ] || fail "https link: exit status $status, expected 0"
[ ! -e "$news" ] || fail "https link: the news file is still there"
grep -aq SkipNewsDate "$prefs" || fail "https link: no SkipNewsDate in $prefs"
hex "$prefs" | grep -q "$date_2026_12_01" || fail "https link: the item's date was not stored"
wait_for_file "$opened" || fail "https link: xdg-open was not run"
[ "$(cat "$opened")" = 'https://example.com/news?id=3&lang=en' ] || fail "https link: opened '$(cat "$opened")'"

rm -f "$opened" "$prefs"

# No opener to hand the link to (no xdg-open on PATH): the failure is
# logged and the item stays for the next try, unrecorded.
printf 'A news item\nhttps://example.com/news?id=4\ninfo\n2026-12-01\n' >"$news"
mkdir -p "$work/no-opener"
status=0
PATH="$work/no-opener" "$program" -cn -hostApp NewsTest >&2 || status=$?
[ "$status" = 2 ] || fail "no opener: exit status $status, expected 2"
[ -e "$news" ] || fail "no opener: the news item was deleted before its link was handed over"
[ ! -e "$prefs" ] || fail "no opener: the item was recorded as seen"
grep -q 'Link not opened (the desktop.s opener, xdg-open, did not take it): https://example.com/news?id=4' \
  "$(dirname "$program")/_UserLog_Loftanview_cn.txt" || fail "no opener: the failure is not in the user log"
status=$(run)
[ "$status" = 0 ] || fail "no opener, then an opener: exit status $status, expected 0"
[ ! -e "$news" ] || fail "no opener, then an opener: the news file is still there"
wait_for_file "$opened" || fail "no opener, then an opener: xdg-open was not run"
rm -f "$opened" "$prefs"

printf 'Another item\nfile:///etc/passwd\ninfo\n2026-13-45\n' >"$news"
status=$(run)
[ "$status" = 2 ] || fail "file: link: exit status $status, expected 2 (link refused)"
[ ! -e "$news" ] || fail "file: link: the news file is still there"
grep -aq SkipNewsDate "$prefs" || fail "file: link: no SkipNewsDate in $prefs"
if hex "$prefs" | grep -q "$date_2026_12_01"; then fail "file: link: a date was stored"; fi
sleep 1
[ ! -e "$opened" ] || fail "file: link: xdg-open was run with '$(cat "$opened")'"

rm -f "$prefs"
status=$(run)
[ "$status" = 1 ] || fail "no news file: exit status $status, expected 1"
[ ! -e "$prefs" ] || fail "no news file: the auto-save preferences were written"
[ ! -e "$opened" ] || fail "no news file: xdg-open was run"
# A host name that is no plain folder name part becomes "Unknown".
status=0
"$program" -cn -hostApp ../../Escaped >&2 || status=$?
[ "$status" = 1 ] || fail "refused host name: exit status $status, expected 1"
[ -d "$HOME/.local/share/Norvale/Tessaro/Datas_Unknown" ] || fail "refused host name: no Datas_Unknown folder"
[ ! -e "$HOME/.local/share/Norvale/Escaped" ] || fail "refused host name: a folder was made outside the data folder"
echo "news link mode: all cases pass"
