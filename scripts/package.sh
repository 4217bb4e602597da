#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from debian/ (dpkg-buildpackage, Debian's build flags with every
# hardening feature) in a scratch copy of the committed and changed files, so the working tree's
# own build folders stay out of it, and puts the .deb files in ./build-deb (or $BUILD_DIR). Then
# checks them: lintian at --pedantic (errors and warnings fail, the rest is shown), the AppStream
# metadata and desktop entry the package carries, its file list, read from a scratch root it is
# unpacked into, and the hardening of its programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh package
out=${BUILD_DIR:-build-deb}
mkdir -p "$out"
out=$(cd "$out" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tree as git sees it (tracked and new files, ignored ones left out), as a clean checkout.
source=$scratch/corvane
mkdir "$source"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
  tar --null -T - -cf - | tar -xf - -C "$source"
# The upstream tarball a source package of format 3.0 (quilt) goes with: the tree without debian/,
# so that lintian sees the source package as well.
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
tar -C "$source" --exclude=./debian --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner \
  -cJf "$scratch/corvane_${version%-*}.orig.tar.xz" .
(cd "$source" && dpkg-buildpackage -us -uc)
rm -f "$out"/corvane[_-]*
find "$scratch" -maxdepth 1 -type f -name 'corvane[_-]*' -exec mv -t "$out" {} +
debs=("$out"/corvane_*.deb)
if ! compgen -G "$out/corvane-dbgsym_*.deb" >/dev/null; then
  echo "package.sh: no debug symbols package was built" >&2
  exit 1
fi
deb=${debs[0]}
changes=("$out"/corvane_*.changes)
echo "== $deb"
dpkg-deb --info "$deb"

echo "== lintian"
lintian --fail-on error,warning --display-info --display-experimental --pedantic \
  "${changes[0]}"

root=$scratch/root
dpkg -x "$deb" "$root"

echo "== appstreamcli validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/org.corvane.Corvane.metainfo.xml"
desktop-file-validate "$root/usr/share/applications/org.corvane.Corvane.desktop"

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
actual=$(cd "$root" && find . \( -type f -o -type l \) | LC_ALL=C sort)
if ! diff -u <(printf '%s\n' "${expected[@]}" | LC_ALL=C sort) <(printf '%s\n' "$actual"); then
  echo "package.sh: the package's files differ from the list above" >&2
  exit 1
fi
service=$root/usr/share/dbus-1/services/org.corvane.Corvane.service
if ! grep -qx 'Exec=/usr/libexec/corvane/corvane-app --gapplication-service' "$service"; then
  echo "package.sh: the D-Bus activation file names another program:" >&2
  cat "$service" >&2
  exit 1
fi

echo "== hardening"
# Every program is position independent, fully read-only after relocation, and fortified.
for program in usr/bin/corvane usr/libexec/corvane/corvane-app usr/libexec/corvane/corvane-update.so; do
  headers=$(readelf -W -d -l "$root/$program")
  grep -q 'GNU_RELRO' <<<"$headers" && grep -q 'BIND_NOW\|FLAGS_1.*NOW' <<<"$headers" || {
    echo "package.sh: $program is not linked with full RELRO" >&2
    exit 1
  }
done
symbols=$(readelf -W --dyn-syms "$root/usr/libexec/corvane/corvane-app")
if ! grep -q '__[a-z]*_chk@' <<<"$symbols"; then
  echo "package.sh: corvane-app calls no fortified function: built without _FORTIFY_SOURCE?" >&2
  exit 1
fi
echo "package.sh: $deb is sound"
