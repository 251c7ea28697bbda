#!/usr/bin/env bash
# Installs what is needed, builds every build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The release build (the product and the benchmarks) must build too; it has no tests of its own.
echo "== release build"
cmake --preset release
cmake --build --preset release
for preset in debug asan; do
  echo "== $preset build"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  echo "== $preset tests"
  ctest --preset "$preset"
done
