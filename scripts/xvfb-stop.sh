#!/usr/bin/env bash
# Ends the Xvfb that scripts/xvfb-start.sh started, by its process id.
set -euo pipefail
pid=$1
kill "$pid" 2>/dev/null || exit 0
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.1
done
kill -9 "$pid" 2>/dev/null || true
