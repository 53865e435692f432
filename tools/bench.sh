#!/usr/bin/env bash
# Builds and runs every benchmark under Wine; each prints its figures as ratios against
# a baseline measured in the same run. Optional argument: a name filter (e.g. video).
# window_bench opens the real quick search window over a year of days (written on its first
# run, shared with find_bench --year) on the Wine desktop started here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TS_BUILD_DIR:-$root/build}
"$root/tools/build.sh"
source "$root/tools/wineenv.sh" "$build"
ts_wine_prefix null
ts_wine_start
cd "$build/bin"
for b in *_bench.exe; do
  [ -n "${1:-}" ] && [[ "$b" != *"$1"* ]] && continue
  echo "== $b"
  wine "./$b"
done
