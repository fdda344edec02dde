#!/usr/bin/env bash
# windows_sdl_test.sh -- what tools/windows_sdl.sh asks apt for: the version of the native
# architecture's libsdl2-dev, also where a second architecture's is installed beside it, and a
# source line for each package line of the machine, in both of apt's formats; and that a build
# kept in the cache serves the next clone without asking apt again. apt, dpkg and the build are
# stand-ins that write down what they were asked.
# Usage: windows_sdl_test.sh SCRIPT
set -uo pipefail

script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $case_name: $*" >&2; failures=$((failures + 1)); }

# The stand-ins. dpkg-query answers as dpkg does for a package installed for amd64 and, when the
# case says so, for arm64 too: asked without an architecture it prints every version, run together.
mkdir "$work/bin"
cat > "$work/bin/dpkg" <<'EOF'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
EOF
cat > "$work/bin/dpkg-query" <<'EOF'
#!/bin/sh
for last; do :; done
case "$last" in
  libsdl2-dev:amd64) printf '2.26.5+dfsg-1' ;;
  libsdl2-dev:arm64) [ -n "$SECOND_ARCH" ] && printf '2.26.5+dfsg-1' ;;
  libsdl2-dev) printf '2.26.5+dfsg-1'; [ -n "$SECOND_ARCH" ] && printf '2.26.5+dfsg-1' ;;
esac
exit 0
EOF
cat > "$work/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >> "$LOG/apt-get"
for a; do
  case "$a" in
    Dir::Etc::SourceList=*) cp "${a#*=}" "$LOG/sources.list" ;;
    Dir::Etc::SourceParts=*) cp -r "${a#*=}" "$LOG/sources.list.d" ;;
  esac
done
case " $* " in *" source "*) touch libsdl2_2.26.5+dfsg-1.dsc ;; esac
EOF
printf '#!/bin/sh\nexit 0\n' > "$work/bin/dpkg-source"
# The build's stand-in installs an empty library where it was told to, as the real one would.
cat > "$work/bin/cmake" <<'EOF'
#!/bin/sh
for a; do
  case "$a" in -DCMAKE_INSTALL_PREFIX=*) echo "${a#*=}" > "$LOG/prefix" ;; esac
done
if [ "$1" = --install ]; then
  mkdir -p "$(cat "$LOG/prefix")/lib" && touch "$(cat "$LOG/prefix")/lib/libSDL2.a"
fi
exit 0
EOF
chmod 755 "$work"/bin/*

# Each case: the machine's apt folder and how many architectures have libsdl2-dev; what the script
# must ask apt for, and the source lists it must hand apt (file name, then its whole text).
run_case() {
  case_name=$1 second_arch=$2
  local etc=$work/$case_name/etc log=$work/$case_name/log
  mkdir -p "$log"
  (
    cd "$work/$case_name" || exit 1
    PATH=$work/bin:$PATH LOG=$log SECOND_ARCH=$second_arch WINDOWS_SDL_APT_ETC=$etc MORVALTREK_CACHE= \
      bash "$script" "$work/$case_name/out" > /dev/null 2> "$log/errors"
  ) || fail "the script failed: $(cat "$log/errors")"
  grep -qx '.* source --download-only libsdl2=2.26.5+dfsg-1' "$log/apt-get" ||
    fail "apt was not asked for libsdl2=2.26.5+dfsg-1: $(grep source "$log/apt-get")"
}
expect_list() {
  local got
  got=$(cat "$work/$case_name/log/$1" 2> /dev/null)
  [ "$got" = "$2" ] || fail "$1 holds [$got], not [$2]"
}

case_name=one-line-format
mkdir -p "$work/$case_name/etc/sources.list.d"
cat > "$work/$case_name/etc/sources.list" <<'EOF'
# a comment, and a source line already there
deb http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm main
deb [arch=amd64,arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
echo 'deb http://mirror.example/debian bookworm-updates main' > "$work/$case_name/etc/sources.list.d/extra.list"
run_case "$case_name" ""
expect_list sources.list 'deb-src http://deb.debian.org/debian bookworm main
deb-src [arch=amd64,arm64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main'
expect_list sources.list.d/extra.list 'deb-src http://mirror.example/debian bookworm-updates main'

case_name=deb822-format-two-architectures
mkdir -p "$work/$case_name/etc/sources.list.d"
cat > "$work/$case_name/etc/sources.list.d/debian.sources" <<'EOF'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
run_case "$case_name" yes
expect_list sources.list ''
expect_list sources.list.d/debian.sources 'Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg'

# Kept in the cache: the first clone builds it there and links to it; the second clone finds it,
# asks apt for nothing and links to the same folder.
case_name=kept-in-the-cache
cache=$work/cache
mkdir -p "$work/$case_name/etc" "$work/$case_name/log"
echo 'deb http://deb.debian.org/debian bookworm main' > "$work/$case_name/etc/sources.list"
for clone in first second; do
  (
    cd "$work/$case_name" || exit 1
    PATH=$work/bin:$PATH LOG=$work/$case_name/log SECOND_ARCH= WINDOWS_SDL_APT_ETC=$work/$case_name/etc \
      MORVALTREK_CACHE=$cache bash "$script" "$work/$case_name/$clone/build-windows/sdl" > /dev/null 2>&1
  ) || fail "the $clone clone's run failed"
done
kept=$(find "$cache" -mindepth 1 -maxdepth 1)
case "$kept" in
  "$cache"/windows-sdl-2.26.5+dfsg-1-*) ;;
  *) fail "the cache holds [$kept], not one folder named by SDL's version" ;;
esac
[ -f "$kept/prefix/lib/libSDL2.a" ] || fail "the kept folder holds no library"
for clone in first second; do
  [ "$(readlink "$work/$case_name/$clone/build-windows/sdl")" = "$kept" ] ||
    fail "the $clone clone's folder does not link to the kept build"
done
[ "$(grep -c ' update$' "$work/$case_name/log/apt-get")" = 1 ] ||
  fail "apt was asked $(grep -c ' update$' "$work/$case_name/log/apt-get") times, not once"

[ "$failures" -eq 0 ] || exit 1
echo "windows_sdl.sh: both formats, two architectures and the cache: ok"
