# Sourced by the build scripts: a project-local Wine prefix with the null display
# driver, real fonts, no crash debugger, and a persistent wineserver.
# Usage: source tools/wineenv.sh <build-dir>; ts_wine_start; ...; (exit trap stops it)
ts_build_dir=$(cd "$1" && pwd)
export WINEPREFIX="${TS_WINEPREFIX:-$ts_build_dir/wineprefix}"
export WINEDEBUG=-all
export WINEARCH=win32
# winedbg disabled: a crash ends the process instead of waiting in the debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"

ts_wine_prefix() {
  local graphics="${1:-null}"
  local stamp="$WINEPREFIX/.tillscope-$graphics"
  if [ -f "$stamp" ]; then return 0; fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >/dev/null 2>&1 </dev/null || true
    wineserver -w || true
  fi
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  mkdir -p "$fonts"
  cp -f /usr/share/wine/fonts/* "$fonts/" 2>/dev/null || true
  cp -f /usr/share/fonts/truetype/liberation/*.ttf "$fonts/" 2>/dev/null || true
  local reg="$ts_build_dir/tillscope-wine.reg"
  cat > "$reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]
"Graphics"="$graphics"

[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]
"Managed"="N"
"Decorated"="N"

[-HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]
"Arial"="Liberation Sans"
"Times New Roman"="Liberation Serif"
"Courier New"="Liberation Mono"
"MS Sans Serif"="Liberation Sans"
"MS Shell Dlg"="Tahoma"
"MS Shell Dlg 2"="Tahoma"
REG
  wine regedit /S "$reg" >/dev/null 2>&1 </dev/null
  wineserver -w || true
  rm -f "$WINEPREFIX"/.tillscope-*
  touch "$stamp"
}

ts_wine_start() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  wineserver -p
  wine wineboot </dev/null >/dev/null 2>&1 || true
  trap ts_wine_stop EXIT
}

# Starts the desktop from a holder program without output before any test makes a window:
# otherwise the desktop process inherits the first test's output and CTest waits for it
# until every window-making test of the run has ended.
ts_wine_hold_desktop() {
  local exe="$1"
  [ -f "$exe" ] || return 0
  wine "$exe" </dev/null >/dev/null 2>&1 &
  local i p
  for i in $(seq 1 100); do
    for p in $(pgrep -f 'explorer.exe /desktop'); do
      if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then return 0; fi
    done
    sleep 0.1
  done
}

ts_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
