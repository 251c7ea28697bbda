#!/usr/bin/env bash
# Builds the packages a shop installs into dist-packages/ (made anew each run):
#   lumenvale_<version>_<arch>.deb     the Debian package, from the release build
#   lumenvale-<version>-x64.msi        the Windows installer, from the windows-release build
# and SHA256SUMS of both. Builds that are up to date are reused. Without the WebView2 SDK (no NuGet
# source) there is no lumenvale.exe and so no installer: the script says so and makes the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
source tools/ccache-env.sh
# The file times inside the packages, and their release dates: the last commit's.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
out=dist-packages
rm -rf "$out"
mkdir -p "$out"

echo "== Debian package (release build)"
cmake --preset release >/dev/null
cmake --build --preset release
bash packaging/linux/make-deb.sh build/release "$out"

echo "== Windows installer (windows-release build)"
if webview2_sdk=$(bash tools/webview2-sdk.sh); then
  bash tools/win-deps.sh
  cmake --preset windows-release -DLV_WEBVIEW2_SDK="$webview2_sdk" >/dev/null
  cmake --build --preset windows-release --target lumenvale_msi
  cp build/windows-release/lumenvale-*-x64.msi "$out/"
else
  echo "== no Windows installer: the WebView2 SDK could not be fetched (reason above), so lumenvale.exe cannot be built"
fi
(cd "$out" && sha256sum -- * >SHA256SUMS)
ls -l "$out"
