#!/usr/bin/env bash
# Takes the README's pictures of the Windows stub under Wine: the dialog
# before a run, the cancel question, the meter during a long run and the
# dialog under Japanese and Russian locales with names of many scripts. They
# come from the same scenarios that the Wine tests run, into docs/.
# Needs dist/mksfx and dist/kelvorsfx.exe (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=build/wine-screenshots
for scenario in unzip cancel locales; do
  python3 tests/wine/wine_gui.py "$scenario" --mksfx dist/mksfx --stub dist/kelvorsfx.exe \
    --work "$work" --shots docs
done
ls -l docs/wine-*.png
