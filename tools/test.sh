#!/usr/bin/env bash
# Installs what is needed, builds every build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/ccache-env.sh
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
# Every parser of outside input under libFuzzer: the seeds, then a short bounded run each.
echo "== fuzz build and short fuzzing pass"
bash tools/fuzz.sh --check 10
# The Windows executables, cross-built, their tests run under Wine in a fresh prefix.
echo "== windows build"
bash tools/win-deps.sh
if webview2_sdk=$(bash tools/webview2-sdk.sh); then
  cmake --preset windows -DLV_WEBVIEW2_SDK="$webview2_sdk"
else
  echo "== windows build without lumenvale.exe: the WebView2 SDK could not be fetched (reason above), so the WebView2 engine, lumenvale.exe and their tests are skipped"
  cmake --preset windows -DLV_WEBVIEW2_SDK=
fi
cmake --build --preset windows
echo "== windows tests (Wine)"
WINEPREFIX="$PWD/build/windows/wine-prefix" wineserver -k 2>/dev/null || true
rm -rf build/windows/wine-prefix
ctest --preset windows
# The release executables for Windows and their installer; then the packages (tools/package.sh
# reuses the release and windows-release builds), the Debian package tried on this machine, and the
# Windows release tests under Wine in fresh prefixes: the app's start and resources, the installer.
if [[ -n $webview2_sdk ]]; then
  echo "== windows-release build"
  cmake --preset windows-release -DLV_WEBVIEW2_SDK="$webview2_sdk"
  cmake --build --preset windows-release
fi
echo "== packages"
bash tools/package.sh
# What the programs in both packages are built with, and that none names a folder of this machine.
echo "== packaged programs: hardening, no build folders"
msi=()
if [[ -n $webview2_sdk ]]; then
  msi=(--msi dist-packages/lumenvale-*-x64.msi)
fi
/usr/bin/python3 tests/packaging/hardening_test.py --deb dist-packages/lumenvale_*.deb "${msi[@]}" \
  --folder "$PWD" --folder "${TMPDIR:-/tmp}" --folder /var/cache/lumenvale \
  --folder "${LV_WIN_DEPS:-/var/cache/lumenvale/win-deps}"
echo "== Debian package tests (lintian, install, run, remove)"
/usr/bin/python3 tests/packaging/deb_install_test.py --deb dist-packages/lumenvale_*.deb
if [[ -n $webview2_sdk ]]; then
  echo "== windows-release tests (Wine)"
  WINEPREFIX="$PWD/build/windows-release/wine-prefix" wineserver -k 2>/dev/null || true
  rm -rf build/windows-release/wine-prefix
  ctest --preset windows-release
fi
