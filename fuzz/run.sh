#!/usr/bin/env bash
# run.sh -- builds the fuzz targets with clang and runs each for a while on its seed corpus.
#
#   fuzz/run.sh [seconds per target, default 30]
#
# Needs clang, libclang-rt-14-dev, cmake and libsdl2-dev. The build goes to build/clang-fuzz (or
# $FUZZ_BUILD); each target grows a copy of its committed corpus there, so the repository stays as
# it is, and a crash input lands in artifacts/ there. Fails when any target finds a crash.
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build/clang-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DMORVALTREK_FUZZ=ON -DMORVALTREK_TESTS=OFF -DMORVALTREK_WERROR=ON
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_highscore fuzz_text fuzz_keys

failed=()
for target in highscore text keys; do
  corpus=$build/corpus/$target
  mkdir -p "$corpus" "$build/artifacts"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  echo "== fuzz_$target for ${seconds}s"
  "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" || failed+=("$target")
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Crashes found by: ${failed[*]} (inputs in $build/artifacts)" >&2
  exit 1
fi
echo "No crashes."
