#!/usr/bin/env bash
# The main job: installs what is missing, builds everything, makes a demo
# self-extracting file from the project's own docs and runs it on Linux,
# unattended, into out/demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
mkdir -p out
rm -rf out/demo out/demo.sfx out/demo.exe
dist/mksfx -o out/demo.sfx --stub dist/kelvorsfx --banner "Kelvor Self-Extractor demo" -r README.md docs src
dist/mksfx -o out/demo.exe --stub dist/kelvorsfx.exe --banner "Kelvor Self-Extractor demo" -r README.md docs src
dist/mksfx --info out/demo.sfx
echo "--- running out/demo.sfx /AUTO out/demo"
out/demo.sfx /AUTO "$(pwd)/out/demo" </dev/null
echo "--- extracted:"
find out/demo -type f | sort | head -20
echo "($(find out/demo -type f | wc -l) files; out/demo.exe is the same for Windows)"
