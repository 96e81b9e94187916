#!/usr/bin/env bash
# Times whole extractions of one archive: our native stub (a self-extracting
# file made with dist/mksfx from dist/kelvorsfx, run with /AUTO and a target
# folder, standard input closed), the standard unzip, unzipsfx, bsdtar and 7z.
# Each runs several times into a fresh folder, the tools taking turns; the
# script prints each tool's median time, how many times longer it took than
# our stub, its peak memory (one more run under /usr/bin/time), and our time
# as a share of the fastest peer's.
#   bench/extract.sh [ARCHIVE.zip] [RUNS]   (default build/bench/corpus.zip, 7 runs)
# EARLIER=STUB adds another build of the Linux stub (tool "earlier", not a
# peer) to the same rounds, so that a change is measured beside the peers.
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
[ -n "${EARLIER:-}" ] && "$dist/mksfx" -o "$work/earlier.sfx" --stub "$EARLIER" "$archive" >/dev/null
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

# The command line of a tool by name, into the array `cmd`; each runs in
# the fresh folder that timed() prepares.
command_of() {
  case $1 in
    kelvorsfx) cmd=("$work/ours.sfx" /AUTO "$work/out") ;;
    earlier) cmd=("$work/earlier.sfx" /AUTO "$work/out") ;;
    unzip) cmd=(unzip -q -o "$archive") ;;
    unzipsfx) cmd=("$work/info.sfx" -q -o) ;;
    bsdtar) cmd=(bsdtar -xf "$archive") ;;
    7z) cmd=(7z x -y "$archive") ;;
  esac
}

# Peak memory (maximum resident set, KiB) of one run of a tool.
peak_memory() {
  command_of "$1"
  rm -rf "$work/out"
  mkdir "$work/out"
  (cd "$work/out" && /usr/bin/time -f %M -o "$work/peak" "${cmd[@]}") >/dev/null 2>&1 0<&-
  cat "$work/peak"
}

declare -A medians peaks
names=(kelvorsfx unzip unzipsfx bsdtar 7z)
[ -n "${EARLIER:-}" ] && names=(kelvorsfx earlier unzip unzipsfx bsdtar 7z)
# The tools take turns in every round, so that the machine's load falls on
# all of them alike.
for ((i = 0; i < runs; i++)); do
  for name in "${names[@]}"; do
    command_of "$name"
    timed "${cmd[@]}" >> "$work/times.$name"
  done
done
for name in "${names[@]}"; do
  medians[$name]=$(median < "$work/times.$name")
  peaks[$name]=$(peak_memory "$name")
done

# Every tool extracted the same files.
(cd "$work/out" && find . -type f | sort | xargs md5sum) > "$work/sums.7z"
rm -rf "$work/out" && mkdir "$work/out" && "$work/ours.sfx" /AUTO "$work/out" >/dev/null 2>&1 0<&-
(cd "$work/out" && find . -type f | sort | xargs md5sum) > "$work/sums.ours"
cmp -s "$work/sums.7z" "$work/sums.ours" || echo "warning: our stub's files differ from 7z's" >&2

echo "$(basename "$archive"): median of $runs runs"
printf '%-10s %9s %10s %10s\n' tool seconds "x our time" "peak KiB"
fastest=
for name in "${names[@]}"; do
  awk -v n="$name" -v t="${medians[$name]}" -v o="${medians[kelvorsfx]}" -v m="${peaks[$name]}" \
    'BEGIN { printf "%-10s %9.3f %10.2f %10d\n", n, t, t / o, m }'
  [ "$name" = kelvorsfx ] || [ "$name" = earlier ] && continue
  if [ -z "$fastest" ] || awk -v a="${medians[$name]}" -v b="${medians[$fastest]}" 'BEGIN { exit !(a < b) }'; then
    fastest=$name
  fi
done
awk -v f="$fastest" -v t="${medians[$fastest]}" -v o="${medians[kelvorsfx]}" -v m="${peaks[kelvorsfx]}" -v u="${peaks[unzipsfx]}" \
  'BEGIN { printf "ours / fastest peer (%s): %.2f   peak memory ours / unzipsfx: %.2f\n", f, o / t, m / u }'
