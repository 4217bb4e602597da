#!/usr/bin/env bash
# Builds the Debian package in ./build-deb (or $BUILD_DIR) with Debian's build flags and checks
# it: lintian (errors fail, the rest is shown), the AppStream metadata and desktop entry it
# carries, and its file list, read from a scratch root it is unpacked into.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${BUILD_DIR:-build-deb}

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCORVANE_BUILD_TESTS=OFF "$@"
cmake --build "$build" --parallel
rm -f "$build"/corvane_*.deb
(cd "$build" && cpack -G DEB)
debs=("$build"/corvane_*.deb)
deb=${debs[0]}
echo "== $deb"
dpkg-deb --info "$deb"

echo "== lintian"
lintian --fail-on error --display-info --display-experimental --pedantic "$deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg -x "$deb" "$scratch"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$scratch/usr/share/metainfo/org.corvane.Corvane.metainfo.xml"
desktop-file-validate "$scratch/usr/share/applications/org.corvane.Corvane.desktop"

echo "== file list"
# What the package holds, nothing more (no mimeinfo.cache: the desktop-file-utils trigger
# makes it on the system the package lands on).
expected=(
  ./usr/bin/corvane
  ./usr/libexec/corvane/corvane-app
  ./usr/libexec/corvane/corvane-update.so
  ./usr/share/applications/org.corvane.Corvane.desktop
  ./usr/share/bash-completion/completions/corvane
  ./usr/share/dbus-1/services/org.corvane.Corvane.service
  ./usr/share/doc/corvane/changelog.Debian.gz
  ./usr/share/doc/corvane/copyright
  ./usr/share/icons/hicolor/scalable/apps/org.corvane.Corvane.svg
  ./usr/share/icons/hicolor/symbolic/apps/org.corvane.Corvane-symbolic.svg
  ./usr/share/lintian/overrides/corvane
  ./usr/share/man/man1/corvane.1.gz
  ./usr/share/metainfo/org.corvane.Corvane.metainfo.xml
)
actual=$(cd "$scratch" && find . \( -type f -o -type l \) | LC_ALL=C sort)
if ! diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(printf '%s\n' "$actual"); then
  echo "package.sh: the package's files differ from the list above" >&2
  exit 1
fi
service=$scratch/usr/share/dbus-1/services/org.corvane.Corvane.service
if ! grep -qx 'Exec=/usr/libexec/corvane/corvane-app --gapplication-service' "$service"; then
  echo "package.sh: the D-Bus activation file names another program:" >&2
  cat "$service" >&2
  exit 1
fi
echo "package.sh: $deb is sound"
