#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Corvane needs, in one of two sets:
#   install-deps.sh run    what building and running Corvane need (scripts/run.sh)
#   install-deps.sh package that and what building and checking the Debian package need
#                          (scripts/package.sh)
#   install-deps.sh [test] that and what the tests, benchmarks, fuzzing, the format check and the
#                          Debian package need (scripts/test.sh, .ci/run)
# Only missing packages are installed; uses sudo when not run as root. When another install holds
# the package manager's lock, waits for it (up to five minutes) instead of failing.
set -euo pipefail

run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6svg6 qt6-qpa-plugins libssl-dev
  libglib2.0-dev libglib2.0-bin libdbus-1-dev libsystemd-dev libxcb1-dev desktop-file-utils shared-mime-info dbus
  hicolor-icon-theme adwaita-icon-theme
)
package_packages=(dpkg-dev debhelper file lintian appstream git)
test_packages=(
  clang clang-format libclang-rt-14-dev llvm libbenchmark-dev openssl xvfb trayer x11-utils
  libxcb-xtest0-dev
  dbus-bin dbus-daemon xdg-utils
  dpkg-dev debhelper file lintian appstream man-db bash-completion
  kde-cli-tools exo-utils python3-gi gir1.2-gtk-3.0 libgtk-3-bin xterm
  xdg-desktop-portal xdg-desktop-portal-gtk weston qt6-wayland
  at-spi2-core python3-pyatspi
)

case ${1:-test} in
  run) packages=("${run_packages[@]}") ;;
  package) packages=("${run_packages[@]}" "${package_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
apt=("${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300)
"${apt[@]}" update -q
"${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
