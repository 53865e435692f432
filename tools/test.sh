#!/usr/bin/env bash
# Fresh machine to test results: installs packages, builds, runs every test under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TS_BUILD_DIR:-$root/build}
"$root/tools/setup.sh"
"$root/tools/build.sh"
source "$root/tools/wineenv.sh" "$build"
ts_wine_prefix null
ts_wine_start
ts_wine_hold_desktop "$build/bin/desktop_hold.exe"
cd "$build"
ctest --output-on-failure -j "${TS_TEST_JOBS:-4}" "$@"
