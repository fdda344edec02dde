#!/usr/bin/env bash
# check_deb.sh -- builds the Debian package in BUILD_DIR and checks it as a distribution would:
# lintian on the package, desktop-file-validate on its desktop entry and appstreamcli on its AppStream
# metadata, each failing the run on any error or warning. Then starts the game as the package holds
# it from its desktop entry's command, as a player in a throwaway home (in the terminal, without a
# display), in a mount namespace of its own that shows the package's files in place of the
# machine's: a copy of the game already installed on the machine is never touched.
# Needs dpkg-dev and file (for CPack's dependency list), lintian, desktop-file-utils and appstream
# (`scripts/setup.sh package` installs them); uses sudo when not root.
# Usage: tools/check_deb.sh BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
id=invalid.morvaltrek.morvaltrek   # the desktop entry's and the AppStream metadata's id

# Built as Debian builds its own packages: with the distribution's hardening flags, and the program
# in /usr/games.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# CMake's warnings show; there are none.
cmake --log-level=WARNING -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DMORVALTREK_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/morvaltrek_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/morvaltrek_*.deb)

dpkg-deb -I "$deb"
dpkg-deb -f "$deb" Depends | grep -q 'libsdl2-2.0-0 (>=' || { echo "no versioned SDL2 dependency" >&2; exit 1; }
listing=$(dpkg-deb -c "$deb")
echo "$listing"
for f in usr/games/morvaltrek usr/libexec/morvaltrek/morvaltrek-menu usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/icons/hicolor/32x32/apps/morvaltrek.png usr/share/icons/hicolor/512x512/apps/morvaltrek.png \
         usr/share/icons/hicolor/scalable/apps/morvaltrek.svg usr/share/man/man6/morvaltrek.6.gz \
         usr/share/doc/morvaltrek/copyright usr/share/doc/morvaltrek/changelog.gz; do
  grep -q " \./$f\$" <<< "$listing" || { echo "missing from the package: $f" >&2; exit 1; }
done
if command -v python3 > /dev/null; then "$src/tools/make_icon.py" --check; fi

tree=$(mktemp -d)
scratch=$(mktemp -d)   # lintian's temporary files: it leaves some behind
run=""
cleanup() {
  rm -rf "$tree" "$scratch" ${run:+"$run"}
}
trap cleanup EXIT

# The validators read the files as the package holds them.
dpkg-deb -x "$deb" "$tree"
echo "desktop-file-validate:"
report=$(desktop-file-validate "$tree/usr/share/applications/$id.desktop" 2>&1) || { echo "$report" >&2; exit 1; }
# It fails only on errors; its warnings (deprecated or misused keys) fail the run as well.
if grep -q 'warning:' <<< "$report"; then echo "$report" >&2; exit 1; fi
echo "${report:-  no findings}"
# Both fail on errors and warnings; --no-net because the screenshots' URLs are not reachable from
# here. validate-tree also checks the package's whole tree: that the desktop entry the metadata
# names is there.
appstreamcli validate --no-net "$tree/usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate-tree --no-net "$tree"
# Info and pedantic tags are shown too, but only errors and warnings fail. Every tag overridden in
# packaging/lintian-overrides says why beside it.
TMPDIR=$scratch lintian --fail-on error,warning --display-info --pedantic "$deb"
echo "lintian: no error, no warning"

# The desktop entry's command, as a menu starts it: on the PATH Debian gives its users
# (/etc/profile), in a home folder of its own, as the unprivileged user 65534. The package's
# /usr/games and /usr/libexec are mounted over the machine's in a namespace that ends with the
# run. Without a display the game runs in the terminal; ending by the timeout (124) is the expected
# way out, and the title text proves it got there. A score in the home folder, from a game the
# menu started before, is copied into the data folder the launcher plays in.
command=$(sed -n 's/^Exec=//p' "$tree/usr/share/applications/$id.desktop")
user_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
run=$(mktemp -d)
chmod 755 "$run"
mkdir "$run/home"
printf '4711\r\n' > "$run/home/highscore"
chown -R 65534:65534 "$run/home"
chmod -R a+rX "$tree"
status=0
# shellcheck disable=SC2016  # expanded by the inner shell
$sudo unshare --mount --propagation private sh -c '
  mount --bind "$1/usr/games" /usr/games && mount --bind "$1/usr/libexec" /usr/libexec || exit 99
  cd "$2/home" && exec setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i HOME="$2/home" PATH="$3" timeout 3 $4 < /dev/null > "$2/out" 2>&1' \
  sh "$tree" "$run" "$user_path" "$command" || status=$?
grep -q "Morvaltrek Release V1.0" "$run/out" || { echo "no title screen from '$command' (exit $status)" >&2; cat "$run/out" >&2; exit 1; }
[ "$status" -eq 0 ] || [ "$status" -eq 124 ] || { echo "'$command' exited with $status" >&2; exit 1; }
data=$run/home/.local/share/morvaltrek
cmp -s "$run/home/highscore" "$data/highscore" || { echo "the menu's game did not take the home folder's score into $data" >&2; exit 1; }
echo "the menu's command started the game in $data, with the home folder's score copied there"
echo "check_deb: $(basename "$deb") is fine"
