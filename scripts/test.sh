#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both trees, runs the
# native suite (unit, end-to-end, DOSBox, Wine GUI tests) and the Windows
# suite under Wine, and checks that the sources keep their format. Exits
# non-zero when a test or the format check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
status=0
# The Windows suite first: its ctest starts the Wine prefix that later tests reuse.
ctest --test-dir build/win32 --output-on-failure --timeout 600 || status=1
ctest --test-dir build/native --output-on-failure --timeout 900 -j "$(nproc 2>/dev/null || echo 2)" || status=1
bash scripts/format.sh --check || status=1
exit $status
