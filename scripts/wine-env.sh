# Sourced by the Wine scripts: the environment of the project's Wine prefix
# and wine_prefix_ready, which creates the prefix on first use (once, under
# a lock, since ctest may start several Wine tests at the same time).
: "${WINEPREFIX:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
export WINEARCH=win32
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer dialogs

wine_prefix_ready() {
  local parent
  parent=$(dirname "$WINEPREFIX")
  mkdir -p "$parent"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine-env: creating the Wine prefix $WINEPREFIX (once, about 20 s)" >&2
      mkdir -p "$WINEPREFIX"
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w || true
    fi
    if ! grep -q '"Graphics"="x11,null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1 || true
      wineserver -w || true
    fi
  ) 9>"$parent/.wineprefix.lock"
}
