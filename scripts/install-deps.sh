#!/usr/bin/env bash
# Installs the Debian 12 packages Corvane needs to build, run and test.
# Only missing packages are installed; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools openssl
  libqt6svg6 qt6-qpa-plugins libssl-dev
  libglib2.0-dev libglib2.0-bin libdbus-1-dev libsystemd-dev desktop-file-utils shared-mime-info
  dbus dbus-bin dbus-daemon xdg-utils xvfb trayer x11-utils libbenchmark-dev
  hicolor-icon-theme adwaita-icon-theme
  dpkg-dev file lintian appstream man-db bash-completion
  kde-cli-tools exo-utils python3-gi gir1.2-gtk-3.0 libgtk-3-bin xterm
  xdg-desktop-portal xdg-desktop-portal-gtk weston qt6-wayland
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
