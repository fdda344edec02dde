#!/usr/bin/env bash
# shellcheck disable=SC2016  # the player's own shells expand their arguments: single quotes on purpose
# menu_launcher_test.sh -- the menu's launcher, run as a player in a throwaway home: the folder it
# plays in, and the one copy of a score the home folder kept from before.
# Run as root, it plays as the unprivileged user 65534 (setpriv); otherwise as whoever runs it.
# Usage: menu_launcher_test.sh LAUNCHER_TEMPLATE
set -uo pipefail

template=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The game's stand-in says where it was started and with what.
sed 's|@MORVALTREK_PROGRAM@|/bin/pwd|' "$template" > "$work/launcher"
chmod 755 "$work/launcher"
as_player=()
owner=$(id -u):$(id -g)
if [ "$(id -u)" -eq 0 ]; then
  as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  owner=65534:65534
fi

failures=0
fail() { echo "FAIL: $case_name: $*" >&2; failures=$((failures + 1)); }

# Each case: a fresh home owned by the player, set up as the case says, then one start.
new_home() {
  home=$work/$1
  mkdir -p "$home"
  chown "$owner" "$home"
}
start() {  # start [VAR=value ...]: the launcher in the home folder, as the menu starts it
  (cd "$home" && env -i PATH=/usr/bin:/bin HOME="$home" "$@" "${as_player[@]}" "$work/launcher" 2> "$home.err")
}
as_owner() { "${as_player[@]}" "$@"; }

case_name="a fresh home: the game plays in the data folder, and nothing lands in the home folder"
new_home fresh
out=$(start) || fail "exit $?"
[ "$out" = "$home/.local/share/morvaltrek" ] || fail "played in '$out'"
[ "$(ls -A "$home")" = ".local" ] || fail "home holds: $(ls -A "$home")"
[ -z "$(ls -A "$home/.local/share/morvaltrek")" ] || fail "data folder holds: $(ls -A "$home/.local/share/morvaltrek")"

case_name="a score in the home folder is copied once, and stays where it was"
new_home old_score
as_owner sh -c 'printf "4711\r\n" > "$0/highscore" && chmod 640 "$0/highscore"' "$home"
start > /dev/null || fail "exit $?"
data=$home/.local/share/morvaltrek
cmp -s "$home/highscore" "$data/highscore" || fail "the copy differs from the home folder's score"
[ "$(stat -c %a "$data/highscore")" = 640 ] || fail "copy's mode $(stat -c %a "$data/highscore")"
[ "$(printf '4711\r\n')" = "$(cat "$home/highscore")" ] || fail "the home folder's score changed"
[ "$(ls -A "$data")" = highscore ] || fail "data folder holds: $(ls -A "$data")"
# A later game's score is not overwritten by the old one on the next start.
as_owner sh -c 'printf "9000\r\n" > "$0"' "$data/highscore"
start > /dev/null || fail "exit $?"
[ "$(cat "$data/highscore")" = "$(printf '9000\r\n')" ] || fail "the data folder's score was written over"

case_name="anything named highscore in the data folder is left alone: a dangling link, a folder"
for kind in link folder; do
  new_home "taken_$kind"
  data=$home/.local/share/morvaltrek
  as_owner sh -c 'printf "4711\r\n" > "$0/highscore"; mkdir -p "$1"' "$home" "$data"
  if [ $kind = link ]; then as_owner ln -s "$work/nowhere" "$data/highscore"; else as_owner mkdir "$data/highscore"; fi
  start > /dev/null || fail "$kind: exit $?"
  [ ! -e "$work/nowhere" ] || fail "$kind: the link's target was created"
  [ "$(ls -A "$data")" = highscore ] || fail "$kind: data folder holds: $(ls -A "$data")"
done

case_name="a home folder's highscore that is no regular file is not copied"
new_home not_a_file
as_owner mkdir "$home/highscore"
start > /dev/null || fail "exit $?"
[ ! -e "$home/.local/share/morvaltrek/highscore" ] || fail "something was copied"

case_name="XDG_DATA_HOME, when absolute, names the data folder; a relative one is ignored"
new_home xdg
as_owner mkdir "$home/data"
out=$(start XDG_DATA_HOME="$home/data") || fail "exit $?"
[ "$out" = "$home/data/morvaltrek" ] || fail "absolute: played in '$out'"
out=$(start XDG_DATA_HOME=data) || fail "exit $?"
[ "$out" = "$home/.local/share/morvaltrek" ] || fail "relative: played in '$out'"

case_name="a home the player can't write to: the game still starts, where the menu started it"
new_home read_only
chmod 555 "$home"
out=$(start) || fail "exit $?"
[ "$out" = "$home" ] || fail "played in '$out'"
grep -q "no data folder" "$home.err" || fail "no word of it on standard error"

[ $failures -eq 0 ] && echo "menu launcher: all cases passed"
exit $((failures > 0))
