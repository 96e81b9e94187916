#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix
# (build/wineprefix, or $WINEPREFIX), creating the prefix on first use.
# ctest uses this as the emulator of the cross build; the Wine GUI tests use
# the same prefix through scripts/wine-env.sh.
#
# The prefix's graphics drivers are "x11,null": with a DISPLAY (Xvfb in the
# GUI tests) windows go to X; without one they go to Wine's null driver, so
# that tests which create dialogs run headless without an X server.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
wine_prefix_ready
exec wine "$@"
