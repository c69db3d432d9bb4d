#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the client needs.
# Idempotent: refreshes the package lists at most once and installs only what is missing.
set -euo pipefail

packages=(
  build-essential clang cmake ninja-build ccache mold lld bc pkg-config git curl
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-httpserver-dev qt6-websockets-dev
  qt6-l10n-tools qt6-translations-l10n qt6-image-formats-plugins qcoro-qt6-dev qtkeychain-qt6-dev libgl-dev
  libssl-dev openssl libsqlite3-dev libqrencode-dev libzxing-dev nlohmann-json3-dev libicu-dev
  libgtest-dev libgmock-dev googletest
  xvfb xauth xdotool x11-utils imagemagick fonts-noto-cjk
  fonts-noto-color-emoji
  dbus dbus-x11 gnome-keyring libsecret-tools dunst
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
