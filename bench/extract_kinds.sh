#!/usr/bin/env bash
# Whole extractions of every kind of archive: the mixed bench corpus and the
# archives of bench/make_kinds.sh (source, binaries, many small files), each
# timed by bench/extract.sh against unzip, unzipsfx, bsdtar and 7z. Prints
# each table and, at the end, our time as a share of the fastest peer's and
# our peak memory as a share of unzipsfx's, one line per archive.
#   bench/extract_kinds.sh [RUNS]   (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
[ -f build/bench/corpus.zip ] || bench/make_corpus.sh build/bench/corpus.zip >/dev/null
bench/make_kinds.sh build/bench/kinds >/dev/null
summary=()
for archive in build/bench/corpus.zip build/bench/kinds/{source,binaries,small}.zip; do
  table=$(bench/extract.sh "$archive" "$runs")
  echo "$table"
  echo
  summary+=("$(printf '%-14s %s' "$(basename "$archive")" "$(tail -1 <<< "$table")")")
done
printf '%s\n' "${summary[@]}"
