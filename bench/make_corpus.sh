#!/usr/bin/env bash
# Builds the mixed benchmark corpus and zips it with Info-ZIP zip:
# text, source code, binaries, incompressible data and long runs.
#   [LEVEL=N] bench/make_corpus.sh [OUTPUT.zip]   (default build/bench/corpus.zip, zip -6)
# Beside OUTPUT.zip it leaves one archive per kind (OUTPUT-text.zip,
# OUTPUT-source.zip, OUTPUT-binaries.zip), for the decoder's figures by kind.
set -euo pipefail
level=${LEVEL:-6}  # zip's compression level: 6 is its default, 9 its smallest output
cd "$(dirname "$0")/.."
out=${1:-build/bench/corpus.zip}
mkdir -p "$(dirname "$out")"
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"/{text,source,binaries,random,runs} "$(dirname "$out")"

# Text: the project's documents and the system's plain-text documentation.
cp /work/shared/*.md "$work/corpus/text/" 2>/dev/null || true
find /usr/share/common-licenses -type f -size -200k | sed -n '1,20p' | xargs -r cp -t "$work/corpus/text/"
# Source code: C and C++ headers.
find /usr/include -maxdepth 2 -name '*.h' -size -300k | sort | sed -n '1,400p' | \
  while read -r f; do cp "$f" "$work/corpus/source/$(echo "${f#/usr/include/}" | tr / _)"; done
cp -r src "$work/corpus/source/kelvor"
# Binaries: executables and libraries.
for f in /usr/bin/bash /usr/bin/ls /usr/bin/zip /usr/bin/unzip /usr/bin/python3 /usr/lib/x86_64-linux-gnu/libz.so.1; do
  [ -f "$f" ] && cp -L "$f" "$work/corpus/binaries/"
done
# Incompressible data (a fixed seed, so every run zips the same bytes), and long runs.
python3 - "$work/corpus" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(20261221)
for i, size in enumerate([100_000, 1_000_000, 3_000_000]):
    with open(os.path.join(root, "random", f"random{i}.bin"), "wb") as f:
        f.write(rng.randbytes(size))
with open(os.path.join(root, "runs", "zeros.bin"), "wb") as f:
    f.write(bytes(4_000_000))
with open(os.path.join(root, "runs", "stripes.bin"), "wb") as f:
    f.write(b"".join(bytes([i % 7]) * (1000 + i * 37) for i in range(1500)))
with open(os.path.join(root, "runs", "table.csv"), "w") as f:
    for i in range(60000):
        f.write(f"{i:08d};0;0;0;{'x' * (i % 13)};Kelvor\n")
PY
rm -f "$out"
(cd "$work" && zip -q -r -X "-$level" "$out" corpus)
ls -l "$out"
for kind in text source binaries; do
  rm -f "${out%.zip}-$kind.zip"
  (cd "$work/corpus" && zip -q -r -X "-$level" "${out%.zip}-$kind.zip" "$kind")
  ls -l "${out%.zip}-$kind.zip"
done
