#!/usr/bin/env bash
# Times the Windows stub under Wine against the bare Win32 program
# (bench/wine_bare) that lays down the same folders and files. Both run on
# an Xvfb display in a Wine prefix of the benchmark's own, whose server is
# kept running for the whole measurement so that every start costs the same;
# they take turns, each run into a fresh folder. Per archive the script
# prints both medians and the ratio stub / bare.
#
# The archives (made once in build/bench/wine):
#   small   3,000 files of 1 KB in 30 folders, deflated
#   large   one file of 300 MB of zeros, deflated: the dialog shows its meter
#           when the first 500 ms of the run write less than a third of it,
#           which a fast run no longer does every time
#   huge    one file of 1 GB of zeros, deflated: the meter shows in any case
#   corpus  the mixed corpus of bench/make_corpus.sh
#
#   bench/wine_extract.sh [RUNS] [ARCHIVE...]   (default 5 runs; small, large,
#                                                huge and corpus)
#
# STUB=IMAGE measures another build of the Windows stub (an older one, say)
# against the same bare program; MKSFX=PATH is the builder that matches it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${1:-5}
shift || true
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(small large huge corpus)

stub=${STUB:-$root/dist/kelvorsfx.exe}
bare=$root/build/win32/bench/wine_bare/wine_bare.exe
keeper=$root/build/win32/bench/wine_bare/desktop_keeper.exe
mksfx=${MKSFX:-$root/dist/mksfx}
for tool in "$stub" "$bare" "$keeper" "$mksfx"; do
  [ -f "$tool" ] || { echo "missing $tool: build first (scripts/build.sh)" >&2; exit 1; }
done

data=$root/build/bench/wine
mkdir -p "$data"
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-bench}
. scripts/wine-env.sh

# The archives, the self-extracting files and the bare program's manifests.
python3 - "$data" <<'PY'
import os, random, sys, zipfile
data = sys.argv[1]

def small(path):
    rng = random.Random(3000)
    words = [b"Kelvor", b"Ordner", b"Datei", b"Zeile", b"entpackt", b"Stub", b"1994"]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(3000):
            text = b" ".join(rng.choice(words) for _ in range(200))[:1024]
            z.writestr("ordner%02d/datei%04d.txt" % (i % 30, i), text)

def zeros(megabytes):
    def make(path):
        chunk = bytes(1 << 20)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            with z.open("nullen.bin", "w", force_zip64=False) as member:
                for _ in range(megabytes):
                    member.write(chunk)
    return make

for name, make in (("small", small), ("large", zeros(300)), ("huge", zeros(1000))):
    path = os.path.join(data, name + ".zip")
    if not os.path.exists(path):
        make(path + ".part")
        os.rename(path + ".part", path)
PY
# (make_corpus.sh takes its output path relative to the tree)
[ -f "$data/corpus.zip" ] || bench/make_corpus.sh build/bench/wine/corpus.zip >/dev/null

for name in "${cases[@]}"; do
  [ -f "$data/$name.zip" ] || { echo "unknown archive $name (small, large, huge, corpus)" >&2; exit 1; }
  "$mksfx" -o "$data/$name.exe" --stub "$stub" "$data/$name.zip" >/dev/null
  # "D folder" for each folder the first time a member needs it, "F size name"
  # for each file member, in archive order.
  python3 - "$data/$name.zip" > "$data/$name.manifest" <<'PY'
import sys, zipfile
made = set()
for info in zipfile.ZipFile(sys.argv[1]).infolist():
    if info.is_dir():
        continue
    parts = info.filename.split("/")
    for depth in range(1, len(parts)):
        folder = "/".join(parts[:depth])
        if folder not in made:
            made.add(folder)
            print("D " + folder)
    print("F %d %s" % (info.file_size, info.filename))
PY
done

read -r display xvfb < <(bash scripts/xvfb-start.sh)
export DISPLAY=$display
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true  # gone before another measurement starts its own
  bash scripts/xvfb-stop.sh "$xvfb"
  [ -z "${out:-}" ] || rm -rf "$out"
}
trap cleanup EXIT
wine_prefix_ready
# No window manager runs on the display: Wine then waits 2 s for the end of
# every managed window that closes (the withdrawn state that a manager would
# confirm). Unmanaged windows, as in the GUI tests, spare the stub that wait,
# which a desktop would not impose.
if ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg"; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
fi
wineserver -p  # kept for the whole measurement, ended by cleanup

winpath() { echo "Z:$1" | tr / '\\'; }  # a Linux path as Wine's drive Z: shows it

# Wine's desktop process comes up with the first window of a program and goes
# a second after the last one; on a person's Windows the desktop is always
# there. A program holding a hidden window keeps it up for the measurement
# (ended with the server by cleanup), so that no run of the stub pays for
# starting the desktop. KEEP_DESKTOP=0 measures without it.
if [ "${KEEP_DESKTOP:-1}" != 0 ]; then
  ready=$data/desktop.ready
  rm -f "$ready"
  wine "$keeper" "$(winpath "$ready")" >/dev/null 2>&1 0<&- &
  for ((wait = 0; wait < 300; wait++)); do
    [ ! -e "$ready" ] || break
    sleep 0.1
  done
  [ -e "$ready" ] || { echo "the desktop keeper did not start" >&2; exit 1; }
fi

# The target lies on the prefix's drive C:, two folders below its root as a
# person's target would (C:\kelvor\ziel): the stub asks for every folder of
# a member's path whether it exists, so the depth of the target is part of
# the work, and a folder deep inside this tree (Z:\...) would weigh on the
# stub alone. TARGET=a Windows path measures another one.
out=$WINEPREFIX/drive_c/kelvor/ziel
target=${TARGET:-'C:\kelvor\ziel'}
if [ -n "${TARGET:-}" ]; then
  out=$(WINEDEBUG=-all winepath -u "$TARGET" 2>/dev/null)
  [ -n "$out" ] || { echo "TARGET $TARGET has no Linux path" >&2; exit 1; }
fi

# One timed run in a fresh, empty target: prints seconds, fails on a
# non-zero exit code or when the files laid down differ from the manifest.
timed() {
  local manifest=$1
  shift
  rm -rf "$out"
  mkdir -p "$(dirname "$out")"  # the target's parent is there, the target is made
  local start end
  start=$(date +%s.%N)
  wine "$@" >/dev/null 2>&1 0<&- || { echo "failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  local want got
  want=$(awk '$1 == "F" { n++; b += $2 } END { print n + 0, b + 0 }' "$manifest")
  got=$(find "$out" -type f -printf '%s\n' | awk '{ n++; b += $1 } END { print n + 0, b + 0 }')
  [ "$want" = "$got" ] || { echo "wrong output of $*: $got files/bytes, wanted $want" >&2; return 1; }
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first start of each, untimed: the prefix's caches are warm for both.
timed "$data/${cases[0]}.manifest" "$bare" "$(winpath "$data/${cases[0]}.manifest")" "$target" >/dev/null

printf '%-8s %5s %10s %10s %7s\n' archive runs "stub s" "bare s" ratio
for name in "${cases[@]}"; do
  manifest=$data/$name.manifest
  : > "$data/times.stub"
  : > "$data/times.bare"
  for ((i = 0; i < runs; i++)); do
    # Alternate which goes first, so that neither always meets the other's
    # leftovers (dirty pages, a busy server).
    if ((i % 2 == 0)); then order=(stub bare); else order=(bare stub); fi
    for who in "${order[@]}"; do
      if [ "$who" = stub ]; then
        timed "$manifest" "$data/$name.exe" /AUTO "$target" >> "$data/times.stub"
      else
        timed "$manifest" "$bare" "$(winpath "$manifest")" "$target" >> "$data/times.bare"
      fi
    done
  done
  s=$(median < "$data/times.stub")
  b=$(median < "$data/times.bare")
  awk -v n="$name" -v r="$runs" -v s="$s" -v b="$b" \
    'BEGIN { printf "%-8s %5d %10.3f %10.3f %7.2f\n", n, r, s, b, s / b }'
done
