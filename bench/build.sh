#!/usr/bin/env bash
# Times the building of an archive from a folder: mksfx -r (level 9, on every
# processor and on one) against zip -9 and 7z a -tzip -mx=9. Prints each
# maker's median wall time over RUNS runs, its ratio to mksfx on every
# processor, the size of what it wrote and of the archive in it (mksfx's
# file starts with the Linux stub and the settings block).
# The makers take turns in each round, so a noisy machine slows all alike.
#   bench/build.sh FOLDER [RUNS]     (default 5 runs)
# The bench corpus as a folder: bench/make_corpus.sh, then unzip it.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(cd "$1" && pwd)
runs=${2:-5}
mksfx=$(pwd)/dist/mksfx
stub=$(pwd)/dist/kelvorsfx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
parent=$(dirname "$source_dir")
name=$(basename "$source_dir")
declare -A commands=(
  [mksfx]="$mksfx -o $work/out --stub $stub -r $name"
  [mksfx-1-thread]="$mksfx -o $work/out --stub $stub --jobs 1 -r $name"
  [zip-9]="zip -q -r -X -9 $work/out $name"
  [7z-mx9]="7z a -tzip -mx=9 -bd -bb0 $work/out.zip $name"
)
makers=(mksfx mksfx-1-thread zip-9 7z-mx9)
declare -A times sizes archives
for ((r = 0; r < runs; r++)); do
  for m in "${makers[@]}"; do
    rm -f "$work/out" "$work/out.zip"
    start=$(date +%s.%N)
    (cd "$parent" && ${commands[$m]} >/dev/null)
    end=$(date +%s.%N)
    times[$m]+="$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') "
    sizes[$m]=$(stat -c %s "$work/out" 2>/dev/null || stat -c %s "$work/out.zip")
    archive=0
    [ -f "$work/out" ] && case $m in mksfx*) archive=$("$mksfx" --info "$work/out" | sed -n 's/^  ArchiveOffset *//p') ;; esac
    archives[$m]=$((sizes[$m] - archive))
  done
done
median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
base=$(echo "${times[mksfx]}" | median)
printf '%-16s %10s %8s %12s %14s\n' maker "median s" ratio "file bytes" "archive bytes"
for m in "${makers[@]}"; do
  t=$(echo "${times[$m]}" | median)
  printf '%-16s %10.3f %8.2f %12d %14d\n' "$m" "$t" "$(awk -v t="$t" -v b="$base" 'BEGIN {print t / b}')" "${sizes[$m]}" "${archives[$m]}"
done
echo "($(nproc) processors, $runs runs, $(find "$source_dir" -type f | wc -l) files, $(du -sb "$source_dir" | cut -f1) bytes)"
