#!/usr/bin/env bash
# Makes the two packages from the build trees (built first unless --no-build):
#   dist/kelvorsfx_<version>_amd64.deb   mksfx in /usr/bin, both stubs in
#                                         /usr/lib/kelvorsfx, man page, guide
#   dist/kelvorsfx-<version>-win32.zip   mksfx.exe, kelvorsfx.exe, the guide
# Both trees are laid out by `cmake --install`; the version is the project's
# (CMakeLists.txt). The .deb is checked with lintian when it is installed;
# what lintian would only mention about the Linux stub is explained in the
# package's lintian overrides below.
# Usage: scripts/package.sh [--no-build] [--out DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=1
out=$root/dist
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=0 ;;
    --out) out=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    *) echo "usage: $0 [--no-build] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done
[ $build -eq 1 ] && bash scripts/build.sh
for product in dist/mksfx dist/kelvorsfx dist/kelvorsfx.exe dist/mksfx.exe; do
  [ -f "$product" ] || { echo "package: $product is missing; run scripts/build.sh" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/native/CMakeCache.txt)
[ -n "$version" ] || { echo "package: no project version in build/native" >&2; exit 1; }
# Dates inside the packages are the last commit's, so that the same sources
# give the same packages.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
export SOURCE_DATE_EPOCH
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

# --- the Debian package
deb=$stage/deb
maintainer="Kelvor Self-Extractor team <kelvorsfx@example.org>"
# The Windows stub in the native tree's install rule comes from dist/,
# where the cross tree puts it.
DESTDIR=$deb cmake --install build/native --prefix /usr --strip >/dev/null
doc=$deb/usr/share/doc/kelvorsfx
gzip -9n "$deb/usr/share/man/man1/mksfx.1"
objcopy --remove-section=.comment "$deb/usr/bin/mksfx"  # the compiler's version notes
# The Linux stub is installed exactly as built: mksfx copies its image into
# every file it makes, and its build (size first) is the stub's own.
mkdir -p "$deb/usr/share/lintian/overrides"
cat > "$deb/usr/share/lintian/overrides/kelvorsfx" <<TEXT
# The Linux stub is an image that mksfx copies into each self-extracting
# file, built for size by the stub's own rules and installed unchanged.
kelvorsfx: binary-has-unneeded-section .comment [usr/lib/kelvorsfx/kelvorsfx]
kelvorsfx: hardening-no-bindnow [usr/lib/kelvorsfx/kelvorsfx]
kelvorsfx: hardening-no-fortify-functions [usr/lib/kelvorsfx/kelvorsfx]
TEXT
cat > "$doc/copyright" <<TEXT
Kelvor Self-Extractor $version

Copyright 2026 the Kelvor Self-Extractor team.
Every source file of this package is the team's own work; it contains no
code of other projects. mksfx links the system's libdeflate and C++ runtime.
TEXT
{
  echo "kelvorsfx ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version of the Kelvor Self-Extractor and its builder mksfx."
  echo
  echo " -- $maintainer  $(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"
chmod 0644 "$doc/copyright" "$doc/changelog.gz"
# dpkg-shlibdeps wants to stand in a source tree: a control file that names
# the package is enough.
mkdir -p "$stage/src/debian" "$deb/DEBIAN"
printf 'Source: kelvorsfx\n\nPackage: kelvorsfx\nArchitecture: amd64\n' > "$stage/src/debian/control"
depends=$(cd "$stage/src" && dpkg-shlibdeps -O "$deb/usr/bin/mksfx" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
cat > "$deb/DEBIAN/control" <<TEXT
Package: kelvorsfx
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$deb" | cut -f1)
Depends: $depends
Section: utils
Priority: optional
Description: builder of self-extracting ZIP files for Windows and Linux
 mksfx turns a ZIP archive, or files and folders, into a self-extracting
 file: the Kelvor Self-Extractor stub with the archive appended. Whoever
 runs the file gets a German dialog that unpacks every member into a folder
 of their choice and can start a command afterwards. The Windows stub makes
 files for Windows (and Wine); the Linux stub shows the same dialog on a
 terminal. Every such file is an ordinary ZIP archive as well.
TEXT
(cd "$deb" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$deb/DEBIAN/md5sums"
chmod 0644 "$deb/DEBIAN/md5sums" "$deb/DEBIAN/control" "$deb/usr/share/lintian/overrides/kelvorsfx"
find "$deb" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
debfile=$out/kelvorsfx_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$deb" "$debfile" >/dev/null
echo "package: $debfile"
if command -v lintian >/dev/null; then
  lintian --info "$debfile" || {
    echo "package: lintian reports errors" >&2; exit 1; }
fi

# --- the Windows zip
name=kelvorsfx-$version-win32
cmake --install build/win32 --prefix "$stage/win32/$name" >/dev/null
find "$stage/win32" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
zipfile=$out/$name.zip
rm -f "$zipfile"
(cd "$stage/win32" && zip -q -X -r "$zipfile" "$name")
echo "package: $zipfile"
