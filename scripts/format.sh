#!/usr/bin/env bash
# Formats the C++ sources of the tree with clang-format and .clang-format:
#   scripts/format.sh           rewrites every file that is not formatted
#   scripts/format.sh --check   changes nothing; lists the files that are not
#                               formatted and exits 1 when there is one
# Generated files keep the layout of their generators (tools/gen_*.py).
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format) || {
  echo "clang-format is missing (scripts/setup.sh installs it)" >&2
  exit 2
}
generated='^src/startup/catalogue_data\.cpp$'
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -Ev "$generated")

if [ "${1:-}" = "--check" ]; then
  status=0
  for f in "${files[@]}"; do
    if ! "$formatter" --style=file "$f" | cmp -s - "$f"; then
      echo "not formatted: $f"
      status=1
    fi
  done
  exit $status
fi
"$formatter" --style=file -i "${files[@]}"
