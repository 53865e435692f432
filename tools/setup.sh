#!/usr/bin/env bash
# Installs what building and running Tillscope needs on a fresh Debian machine.
set -euo pipefail
pkgs=(g++-mingw-w64-i686 cmake make wine wine32:i386 xvfb xauth unixodbc libodbc2:i386 libodbcinst2:i386
      libsqliteodbc:i386 sqlite3 fonts-wine fonts-liberation imagemagick googletest ffmpeg python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
