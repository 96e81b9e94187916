#!/usr/bin/env bash
# Builds one archive per kind of content, each zipped with Info-ZIP zip at its
# default level, for whole-extraction benchmarks beside the mixed corpus:
#   source.zip   C and C++ headers: /usr/include/c++, linux and the machine's
#   binaries.zip executables of /usr/bin under 4 MB (the first 400 by name)
#   small.zip    20,000 files of about 150 bytes in 1,400 folders (fixed seed)
#   bench/make_kinds.sh [FOLDER]   (default build/bench/kinds)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/bench/kinds}")
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

zip_folder() {  # zip_folder NAME: zips $work/NAME into $out/NAME.zip
  rm -f "$out/$1.zip"
  (cd "$work" && zip -q -r -X "$out/$1.zip" "$1")
}

if [ ! -f "$out/source.zip" ]; then
  mkdir -p "$work/source"
  for folder in c++ linux x86_64-linux-gnu; do
    [ -d "/usr/include/$folder" ] && cp -r "/usr/include/$folder" "$work/source/"
  done
  zip_folder source
fi

if [ ! -f "$out/binaries.zip" ]; then
  mkdir -p "$work/binaries"
  find /usr/bin -maxdepth 1 -type f -size -4M | sort | sed -n '1,400p' | xargs cp -t "$work/binaries/"
  zip_folder binaries
fi

if [ ! -f "$out/small.zip" ]; then
  python3 - "$work/small" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20261221)
words = ["Kelvor", "Datei", "Ordner", "extract", "member", "block", "window", "struct", "return", "0x7F02"]
folders = []
for i in range(1400):  # 1,400 folders, up to three levels deep
    parent = rng.choice(folders) if folders and rng.random() < 0.6 and folders[-1].count(os.sep) < 3 else root
    folders.append(os.path.join(parent, f"d{i:04d}"))
for folder in folders:
    os.makedirs(folder, exist_ok=True)
for i in range(20000):
    text = " ".join(rng.choice(words) for _ in range(rng.randint(14, 26)))
    with open(os.path.join(rng.choice(folders), f"f{i:05d}.txt"), "w") as f:
        f.write(text[:150] + "\n")
PY
  zip_folder small
fi
ls -l "$out"/*.zip
