#!/usr/bin/env bash
# windows_sdl.sh -- builds SDL2 for Windows, once, from Debian's own signed source package of the
# version the desktop build uses, with Debian's MinGW-w64 compiler.
#
#   tools/windows_sdl.sh FOLDER     leaves FOLDER/prefix (include/, lib/libSDL2.a, lib/cmake/SDL2)
#
# apt fetches the source through a private list of the machine's own Debian (or Ubuntu) mirrors,
# turned into source lines, with its state in FOLDER/apt: the system's apt configuration is not
# touched. A second run finds the library built and does nothing. (WINDOWS_SDL_APT_ETC names
# another folder than /etc/apt to read the machine's sources from, for the script's own test.)
set -euo pipefail

out=$(realpath -m "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$out/prefix/lib/libSDL2.a" ] && exit 0
echo "Building SDL for Windows from Debian's source (about 5 minutes, once; log in $out/build.log)"

# The native architecture's package: a machine with SDL for a second architecture beside it (32-bit
# Wine, Steam) has libsdl2-dev twice, and dpkg-query would print both versions run together.
version=$(dpkg-query -W -f='${Version}' "libsdl2-dev:$(dpkg --print-architecture)")
etc=${WINDOWS_SDL_APT_ETC:-/etc/apt}
apt_dir=$out/apt
rm -rf "$apt_dir" "$out/src" "$out/build"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources.list.d" "$out/src"

# The machine's package sources, as source sources: "deb" lines and "Types: deb" stanzas alike.
touch "$apt_dir/sources.list"
[ -f "$etc/sources.list" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$etc/sources.list" > "$apt_dir/sources.list"
for f in "$etc"/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
for f in "$etc"/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
done
private=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
         -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1
         -o APT::Sandbox::User=root -qq)
apt-get "${private[@]}" update
(cd "$out/src" && apt-get "${private[@]}" source --download-only "libsdl2=$version")
# apt checked every file against the archive's signed index; dpkg-source checks them against the
# description and applies Debian's patches.
(cd "$out/src" && dpkg-source -x libsdl2_*.dsc sdl2 > /dev/null 2>&1)

cmake -S "$out/src/sdl2" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
  -DCMAKE_INSTALL_PREFIX="$out/prefix" > "$out/configure.log"
cmake --build "$out/build" -j "$(nproc)" > "$out/build.log"
cmake --install "$out/build" > /dev/null
echo "SDL2 $version for Windows is in $out/prefix"
