#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Cheap when
# they are there already: apt runs only for what is missing.
set -euo pipefail
packages=(cmake g++ make python3 googletest libgtest-dev zlib1g-dev libdeflate-dev
  g++-mingw-w64-i686-posix wine wine32:i386 xvfb xdotool imagemagick dosbox
  zip unzip p7zip-full libarchive-tools clang clang-format libclang-rt-14-dev
  libz-mingw-w64-dev osslsigncode openssl lintian dpkg-dev icoutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" dpkg --add-architecture i386
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
