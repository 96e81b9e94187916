#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both release trees, runs
# the native suite (unit, end-to-end, DOSBox, Wine GUI tests) and the Windows
# suite under Wine, then the native suite again built with AddressSanitizer
# and UndefinedBehaviorSanitizer (build/asan), a short run of each fuzz
# target on its seeds (build/fuzz, clang), and checks that the sources keep
# their format. Exits non-zero when a test, a sanitizer, a fuzz target or the
# format check fails.
#
# KELVOR_JOBS: parallel jobs (default: every processor); KELVOR_FUZZ_SECONDS:
# how long each fuzz target makes new inputs (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
export KELVOR_JOBS=${KELVOR_JOBS:-$(nproc 2>/dev/null || echo 2)}
fuzz_seconds=${KELVOR_FUZZ_SECONDS:-60}
started=$SECONDS
stage() { echo "== $1 ($((SECONDS - started)) s)"; }

bash scripts/setup.sh
stage "release trees"
bash scripts/build.sh
status=0
# The Windows suite first: its ctest starts the Wine prefix that later tests reuse.
stage "Windows suite"
ctest --test-dir build/win32 --output-on-failure --timeout 600 || status=1
stage "native suite"
ctest --test-dir build/native --output-on-failure --timeout 900 -j "$KELVOR_JOBS" || status=1

# The native suite over sanitized programs: the tests of this tree run its own
# (sanitized) stub and mksfx. Left out are the tests of the cross tree's
# Windows stub (DOSBox, its resources, the Wine GUI tests), which the
# sanitizers do not reach. A report ends its program with an exit code of its
# own and goes to a file of reports, so that it fails the command even where
# a test expects the program to fail (the stub's exit code 1 is also the
# sanitizers' default).
stage "sanitizer tree"
# clang: its sanitizers also see a call through a pointer of the wrong
# function type, and write their reports where log_path says (GCC's
# UndefinedBehaviorSanitizer beside AddressSanitizer writes to standard error
# only). Its warnings are shown, not errors: the release trees hold the
# warnings to GCC's -Werror, and this tree is for what the programs do.
cmake -S . -B build/asan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DKELVOR_SANITIZE=ON -DKELVOR_WERROR=OFF >/dev/null
cmake --build build/asan -j "$KELVOR_JOBS"
stage "sanitizer suite"
reports=$(pwd)/build/asan/sanitizer-reports
rm -rf "$reports" && mkdir -p "$reports"
sanitizer_exit=86  # no program of ours ends with it
ASAN_OPTIONS="exitcode=$sanitizer_exit:log_path=$reports/asan" \
  UBSAN_OPTIONS="exitcode=$sanitizer_exit:print_stacktrace=1:log_path=$reports/ubsan" \
  ctest --test-dir build/asan --output-on-failure --timeout 900 -j "$KELVOR_JOBS" \
  -E '^(wine_.*|dos_notice|win32_resources)$' || status=1
if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitizer reports (build/asan/sanitizer-reports):"
  cat "$reports"/*
  status=1
fi

# Each fuzz target on every seed of fuzz/seeds, then new inputs for a while;
# a finding is left in build/fuzz/fuzz/findings.
stage "fuzz targets"
cmake -S . -B build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELVOR_FUZZ=ON \
  -DKELVOR_FUZZ_SECONDS="$fuzz_seconds" >/dev/null
cmake --build build/fuzz --target fuzz_targets -j "$KELVOR_JOBS"
stage "fuzz smoke"
ctest --test-dir build/fuzz -L fuzz --output-on-failure -j "$KELVOR_JOBS" || status=1

stage "format"
bash scripts/format.sh --check || status=1
stage "done, status $status"
exit $status
