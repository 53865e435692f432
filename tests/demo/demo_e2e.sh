#!/usr/bin/env bash
# Runs the demo host on a freshly generated installation without a display and checks
# that the window opened and was pictured. Expects the Wine environment of tools/test.sh.
set -euo pipefail
build=$1
work="$build/e2e"
host="$work/host"
rm -rf "$work"
mkdir -p "$host" "$work/captures"
for f in Tillscope.dll TalDBPlus.dll Sentrel.Dll Indexel.dll TalScaler.dll TalCodec.dll demohost.exe; do
  [ -f "$build/bin/$f" ] && cp "$build/bin/$f" "$host/"
done
# One camera recorded for the last hour: the last recording holds a receipt of register 1.
wine "$build/bin/tsgen.exe" "$(winepath -w "$host")\\" --from "$(date -d '-2 days' +%Y%m%d)" --to "$(date +%Y%m%d)" \
  --cameras 1 --seed 3 --mode 1 --rec-hours 1
cd "$host"
rc=0
# Exit code 4: the record list showed no POS line or the video area no picture.
timeout 120 wine ./demohost.exe --cameras 1 --at-recording --png e2e --seconds 60 || rc=$?
if [ "$rc" -ne 0 ]; then
  echo "demohost exited with $rc"
  exit 1
fi
for name in e2e e2e_640 e2e_640ex e2e_menu; do
  if [ ! -s "$work/captures/$name.png" ]; then
    echo "no picture $work/captures/$name.png"
    exit 1
  fi
done
png="$work/captures/e2e.png"
# A real picture of a dialog has more than one colour.
colours=$(/usr/bin/convert "$png" -format '%k' info: 2>/dev/null || echo 0)
echo "picture $png: $colours colours"
[ "$colours" -gt 4 ]
