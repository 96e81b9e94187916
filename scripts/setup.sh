#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Cheap when
# they are there already: apt runs only for what is missing.
set -euo pipefail
packages=(cmake g++ make python3 googletest libgtest-dev zlib1g-dev libdeflate-dev
  g++-mingw-w64-i686-posix wine wine32:i386 xvfb xdotool imagemagick dosbox
  zip unzip p7zip-full libarchive-tools clang clang-format libclang-rt-14-dev
  libz-mingw-w64-dev osslsigncode openssl lintian dpkg-dev icoutils
  locales fonts-wqy-microhei)
# The Wine tests run the Windows stub under these locales (Wine takes the
# system code pages from them); a CJK font lets Wine draw Japanese text.
locales=(de_DE en_US ru_RU ja_JP pl_PL)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
make_locales() {
  local wanted=()
  for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l.utf8" || wanted+=("$l")
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  for l in "${wanted[@]}"; do
    grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen || echo "$l.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  done
  "${sudo_cmd[@]}" locale-gen >/dev/null
}
if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi
"${sudo_cmd[@]}" dpkg --add-architecture i386
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
make_locales
