#!/usr/bin/env bash
# Installs what is needed, builds the release build and runs the product.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
./build/release/src/cli/lvctl invoke lv_app_info
./build/release/src/cli/lvctl invoke lv_list_printers
