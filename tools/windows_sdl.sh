#!/usr/bin/env bash
# windows_sdl.sh -- builds SDL2 for Windows, once, from Debian's own signed source package of the
# version the desktop build uses, with Debian's MinGW-w64 compiler.
#
#   tools/windows_sdl.sh FOLDER     leaves FOLDER/prefix (include/, lib/libSDL2.a, lib/cmake/SDL2)
#                                   and FOLDER/src/sdl2 (the source, whose licences the zip carries)
#
# apt fetches the source through a private list of the machine's own Debian (or Ubuntu) mirrors,
# turned into source lines, with its state in the build's folder: the system's apt configuration is
# not touched. The build is kept in the user's cache (${XDG_CACHE_HOME:-~/.cache}/morvaltrek), in a
# folder named by SDL's version and a digest of this script, the toolchain file and the compiler's
# version, and FOLDER becomes a link to it: a second clone on the same machine, or a second run,
# finds it built and does nothing. A change to any of those builds it anew under a new name.
# MORVALTREK_CACHE names another cache folder; set empty, the build goes into FOLDER itself.
# (WINDOWS_SDL_APT_ETC names another folder than /etc/apt to read the machine's sources from, for
# the script's own test.)
set -euo pipefail

folder=$(realpath -m "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$folder/prefix/lib/libSDL2.a" ] && exit 0

# The native architecture's package: a machine with SDL for a second architecture beside it (32-bit
# Wine, Steam) has libsdl2-dev twice, and dpkg-query would print both versions run together.
version=$(dpkg-query -W -f='${Version}' "libsdl2-dev:$(dpkg --print-architecture)")

cache=${MORVALTREK_CACHE-${XDG_CACHE_HOME:-$HOME/.cache}/morvaltrek}
if [ -n "$cache" ]; then
  toolchain=$root/cmake/mingw-w64-x86_64.cmake
  key=$( { cat "$0" "$toolchain"; x86_64-w64-mingw32-gcc-posix -dumpfullversion 2> /dev/null || true; } |
         sha256sum | cut -c1-16)
  kept=$cache/windows-sdl-$version-$key
  link_kept() { rm -rf "$folder" && mkdir -p "$(dirname "$folder")" && ln -s "$kept" "$folder"; }
  if [ -f "$kept/prefix/lib/libSDL2.a" ]; then
    link_kept
    echo "SDL2 $version for Windows, built before, is in $kept"
    exit 0
  fi
  # Built beside the kept folder and renamed into place when whole, so that a build cut short, or
  # two at once, never leave a half-built SDL under the name.
  mkdir -p "$cache"
  partial=$(mktemp -d "$kept.partial-XXXXXX")
  trap 'rm -rf "$partial"' EXIT
  out=$partial
else
  out=$folder
fi
echo "Building SDL for Windows from Debian's source (about 5 minutes, once; log in $out/build.log)"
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
if [ -n "$cache" ]; then
  # The objects are not needed again; the log, the source and the library are.
  rm -rf "$out/build" "$out/apt"
  # Another build that finished first keeps the name; this one is then thrown away.
  mv -T "$out" "$kept" 2> /dev/null || true
  link_kept
  out=$kept
fi
echo "SDL2 $version for Windows is in $out/prefix"
