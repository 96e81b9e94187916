#!/usr/bin/env bash
# Builds everything: the native tree (Linux stub, mksfx, tests, benchmarks)
# and the cross tree (Windows stub and its tests), warnings as errors in both.
# Products land in dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DKELVOR_WERROR=ON >/dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win32 -DCMAKE_BUILD_TYPE=Release -DKELVOR_WERROR=ON -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j "$jobs"
