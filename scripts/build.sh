#!/usr/bin/env bash
# Builds everything: the release trees, native (build/native: Linux stub,
# mksfx, tests, benchmarks) and cross (build/win32: Windows stub and its
# tests), warnings as errors in both. These two trees alone put their
# products into dist/; any other tree keeps them in its own build/<tree>/dist.
# KELVOR_JOBS sets the parallel jobs (default: every processor).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${KELVOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DKELVOR_WERROR=ON -DKELVOR_DIST_DIR="$root/dist" >/dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win32 -DCMAKE_BUILD_TYPE=Release -DKELVOR_WERROR=ON -DKELVOR_DIST_DIR="$root/dist" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j "$jobs"
