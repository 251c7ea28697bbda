#!/usr/bin/env bash
# Installs what is needed, builds the release build (front end included) and starts the app.
# Without a display the window opens on a virtual one (Xvfb); stop it with Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
./build/release/src/cli/lvctl invoke lv_app_info
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec ./build/release/src/app/lumenvale
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/release/src/app/lumenvale
