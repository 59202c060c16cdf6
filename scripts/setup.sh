#!/usr/bin/env bash
# Installs everything the build, the application and the tests need on Debian 12:
# system packages (only the missing ones) and the pinned npm packages, then copies
# the vendored front-end libraries into frontend/vendor.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev libqt6webenginecore6-bin
  qtkeychain-qt6-dev libqt6keychain1 libgl-dev
  nlohmann-json3-dev libgtest-dev libgmock-dev
  libcurl4-openssl-dev libgit2-dev libcpp-httplib-dev libsodium-dev dpkg-dev
  qt6-translations-l10n qt6-xdgdesktopportal-platformtheme
  clang libclang-rt-14-dev clang-format
  xvfb xauth xdotool dbus dbus-x11 gnome-keyring libsecret-tools libglib2.0-bin xdg-utils fonts-dejavu-core xclip chromium
  openssh-server openssh-client rsync
  espeak-ng
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from elsewhere than Debian (with its own npm); Debian's is the fallback.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
node scripts/vendor.mjs
