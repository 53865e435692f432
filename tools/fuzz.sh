#!/usr/bin/env bash
# Long randomised-input run: mutated recordings through the video player, random frames
# through the codec library, mutated skin descriptions through the skin reader.
# Usage: bash tools/fuzz.sh [inputs per run, default 100000] [seed, default 20261224]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TS_BUILD_DIR:-$root/build}
"$root/tools/build.sh" --target fuzz_test
source "$root/tools/wineenv.sh" "$build"
ts_wine_prefix null
ts_wine_start
cd "$build/bin"
TS_FUZZ_COUNT=${1:-100000} TS_FUZZ_SEED=${2:-20261224} wine ./fuzz_test.exe --gtest_color=no
