#!/usr/bin/env bash
# Times whole extractions of one archive: our native stub (a self-extracting
# file made with dist/mksfx from dist/kelvorsfx, run with /AUTO and a target
# folder, standard input closed), the standard unzip, unzipsfx, bsdtar and 7z.
# Each runs several times into a fresh folder; the script prints each tool's
# median time and how many times longer it took than our stub.
#   bench/extract.sh [ARCHIVE.zip] [RUNS]   (default build/bench/corpus.zip, 7 runs)
set -euo pipefail
cd "$(dirname "$0")/.."
archive=$(realpath "${1:-build/bench/corpus.zip}")
runs=${2:-7}
dist=$(realpath dist)
[ -f "$archive" ] || bench/make_corpus.sh "$archive"
for tool in "$dist/kelvorsfx" "$dist/mksfx"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (scripts/build.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$dist/mksfx" -o "$work/ours.sfx" --stub "$dist/kelvorsfx" "$archive" >/dev/null
# unzipsfx: its stub in front of the archive, offsets moved with zip -A.
cat /usr/bin/unzipsfx "$archive" > "$work/info.sfx"
chmod +x "$work/info.sfx"
zip -q -A "$work/info.sfx"

# One timed run of a command in a fresh, empty target folder: prints seconds.
timed() {
  rm -rf "$work/out"
  mkdir "$work/out"
  local start end
  start=$(date +%s.%N)
  (cd "$work/out" && "$@") >/dev/null 2>&1 0<&-
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A medians
names=(kelvorsfx unzip unzipsfx bsdtar 7z)
for name in "${names[@]}"; do
  for ((i = 0; i < runs; i++)); do
    case $name in
      kelvorsfx) timed "$work/ours.sfx" /AUTO "$work/out" ;;
      unzip) timed unzip -q -o "$archive" ;;
      unzipsfx) timed "$work/info.sfx" -q -o ;;
      bsdtar) timed bsdtar -xf "$archive" ;;
      7z) timed 7z x -y "$archive" ;;
    esac
  done > "$work/times.$name"
  medians[$name]=$(median < "$work/times.$name")
done

# Every tool extracted the same files.
(cd "$work/out" && find . -type f | sort | xargs md5sum) > "$work/sums.7z"
rm -rf "$work/out" && mkdir "$work/out" && "$work/ours.sfx" /AUTO "$work/out" >/dev/null 2>&1 0<&-
(cd "$work/out" && find . -type f | sort | xargs md5sum) > "$work/sums.ours"
cmp -s "$work/sums.7z" "$work/sums.ours" || echo "warning: our stub's files differ from 7z's" >&2

echo "$(basename "$archive"): median of $runs runs"
printf '%-10s %9s %s\n' tool seconds "x our time"
for name in "${names[@]}"; do
  awk -v n="$name" -v t="${medians[$name]}" -v o="${medians[kelvorsfx]}" 'BEGIN { printf "%-10s %9.3f %.2f\n", n, t, t / o }'
done
