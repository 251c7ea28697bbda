#!/usr/bin/env bash
# Development: the front end from the Vite development server on http://localhost:5173 (hot reload:
# saved changes under web/src show at once) in the window of the development build (the `dev`
# preset), which loads its pages from there and lets them call the native commands. Closing the
# window or Ctrl-C stops both. Without a display the window opens on a virtual one (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/ccache-env.sh
cmake --preset dev >/dev/null
cmake --build --preset dev   # installs the front end's packages too

if (exec 3<>/dev/tcp/127.0.0.1/5173) 2>/dev/null; then
  echo "port 5173 is taken: stop what listens there first" >&2
  exit 1
fi
# The pages may connect where the built app's pages may (LV_CONNECT_* of the build).
connect=$(sed -n 's/^LV_CONNECT_[A-Z_]*:STRING=//p' build/dev/CMakeCache.txt | tr '\n' ' ')
(cd web && LV_CONNECT_SOURCES="$connect" exec node_modules/.bin/vite) &
vite=$!
trap 'kill $vite 2>/dev/null || true' EXIT
until (exec 3<>/dev/tcp/127.0.0.1/5173) 2>/dev/null; do
  kill -0 $vite 2>/dev/null || { echo "the development server did not start" >&2; exit 1; }
  sleep 0.2
done

app=./build/dev/src/app/lumenvale
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  "$app"
else
  xvfb-run -a -s "-screen 0 1600x1000x24" "$app"
fi
