#!/usr/bin/env bash
# Fresh machine to the demo: installs packages, builds, generates a stand-in recorder
# installation (a week of POS data, recordings, INI files, skin) and starts the demo
# host, which opens the POS Data Search window on it.
# With a display ($DISPLAY set, e.g. under xvfb-run) the window stays until closed;
# without one the demo plays a receipt and writes pictures of the window in each size to
# build/demo/captures/ (demo.png, demo_640.png, demo_640ex.png, demo_menu.png, demo_advsearch.png,
# demo_repeat.png).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TS_BUILD_DIR:-$root/build}
"$root/tools/setup.sh"
"$root/tools/build.sh"
# The demo has a prefix of its own: it installs INI files into the Windows folder and
# registers the codec, which the tests must not see.
export TS_WINEPREFIX="$build/demo-prefix"
source "$root/tools/wineenv.sh" "$build"
graphics=null
[ -n "${DISPLAY:-}" ] && graphics=x11
ts_wine_prefix "$graphics"
ts_wine_start

demo="$build/demo"
host="$demo/host"
rm -rf "$demo"
mkdir -p "$host" "$demo/captures"
for f in Tillscope.dll TalDBPlus.dll Sentrel.Dll Indexel.dll TalScaler.dll TalCodec.dll demohost.exe; do
  [ -f "$build/bin/$f" ] && cp "$build/bin/$f" "$host/"
done
from=$(date -d '-6 days' +%Y%m%d)
to=$(date +%Y%m%d)
winhost="$(winepath -w "$host")\\"
# A week of POS data, with a day in the middle whose clock goes back (its hour 02:00 is
# recorded twice, the second time on time line 2); recordings for the last two hours.
back=$(date -d '-3 days' +%Y%m%d)
wine "$build/bin/tsgen.exe" "$winhost" --from "$from" --to "$to" --cameras 4 --seed 7 --mode 1 --rec-hours 2 \
  --clock-back "$back"
# The recorder keeps these INI files in the Windows folder; the demo shows the advanced
# search window beside the quick search window from the start.
cp "$host/Windows/"* "$WINEPREFIX/drive_c/windows/"
sed -i 's/^ShowAdvSearch=0/ShowAdvSearch=1/' "$WINEPREFIX/drive_c/windows/Tillscope.ini"
# Exports go straight to build/demo/exports (no folder dialog).
mkdir -p "$demo/exports"
printf '[Export]\r\nFolder=%s\r\nAsk=0\r\n' "$(winepath -w "$demo/exports")" >> "$WINEPREFIX/drive_c/windows/Tillscope.ini"
cat > "$demo/codec.reg" <<REG
REGEDIT4

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32]
"vidc.TALV"="${winhost//\\/\\\\}TalCodec.dll"
REG
wine regedit /S "$demo/codec.reg" >/dev/null 2>&1 </dev/null
cd "$host"
if [ "$graphics" = null ]; then
  # Plays the last receipt of the last recording, then pictures each size.
  # Then searches the week for "VOID" in the advanced search window and pictures it.
  # Then exports the evidence of the last line found and the whole result as CSV.
  # Last, the receipt in the hour the clock went back over, on its second time line.
  wine ./demohost.exe --at-recording --png demo --adv-png demo_advsearch --export --repeat-png demo_repeat --seconds 240
  echo "Pictures of the window: $demo/captures/demo.png (320), demo_640.png, demo_640ex.png, demo_menu.png"
  echo "Picture of the advanced search over the week: $demo/captures/demo_advsearch.png"
  echo "Picture of the hour recorded twice, time line 2: $demo/captures/demo_repeat.png"
  for d in "$demo/exports"/*/; do
    [ -f "$d/manifest.sha256" ] || continue
    echo "Evidence folder: $d"
    ls -l "$d"
    grep -m1 -A1 "\"recordings\"" "$d/manifest.json"
    (cd "$d" && sha256sum -c manifest.sha256)
  done
  for f in "$demo/exports"/search_*.csv; do
    if [ -f "$f" ]; then echo "CSV of the advanced search result: $f"; fi
  done
else
  wine ./demohost.exe --at-recording
fi
