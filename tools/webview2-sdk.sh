#!/usr/bin/env bash
# Fetches the WebView2 SDK, the NuGet package Microsoft.Web.WebView2 at a pinned version, with the
# machine's own NuGet client (`dotnet restore` of a throw-away project) into a cache folder, and
# prints the package's folder for LV_WEBVIEW2_SDK. Nothing of it enters the source tree.
# Exits with 1 and one line on standard error when it cannot be had (no dotnet, no NuGet source).
set -euo pipefail
version=1.0.3719.77
cache=${LV_WEBVIEW2_CACHE:-/var/cache/lumenvale/webview2}
package=$cache/microsoft.web.webview2/$version

if [[ ! -f $package/build/native/include/WebView2.h ]]; then
  if ! command -v dotnet >/dev/null; then
    echo "webview2-sdk.sh: no dotnet on PATH to fetch Microsoft.Web.WebView2 $version" >&2
    exit 1
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cat >"$work/fetch.csproj" <<PROJECT
<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup><TargetFramework>net$(dotnet --version | cut -d. -f1).0</TargetFramework></PropertyGroup>
  <ItemGroup><PackageReference Include="Microsoft.Web.WebView2" Version="[$version]" /></ItemGroup>
</Project>
PROJECT
  export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
  if ! timeout 300 dotnet restore "$work/fetch.csproj" --packages "$cache" >"$work/restore.log" 2>&1 ||
     [[ ! -f $package/build/native/include/WebView2.h ]]; then
    echo "webview2-sdk.sh: no NuGet source gave Microsoft.Web.WebView2 $version ($(grep -m1 -E 'error|warn' "$work/restore.log" || echo 'restore failed'))" >&2
    exit 1
  fi
fi
echo "$package"
