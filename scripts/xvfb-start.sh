#!/usr/bin/env bash
# Starts Xvfb on a free display and prints "DISPLAY PID" (for example
# ":42 12345") once the server answers. The caller ends it with
# scripts/xvfb-stop.sh PID. Usage: xvfb-start.sh [WIDTHxHEIGHT]
set -euo pipefail
geometry=${1:-1024x768}
for n in $(seq 40 99); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 "${geometry}x24" -nolisten tcp >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then break; fi  # lost the race for :n, try the next
    if DISPLAY=":$n" xdotool getdisplaygeometry >/dev/null 2>&1; then
      echo ":$n $pid"
      exit 0
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
done
echo "xvfb-start: no free display between :40 and :99" >&2
exit 1
