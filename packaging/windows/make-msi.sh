#!/usr/bin/env bash
# Builds one installer with wixl, run in the folder that holds the files the WiX source names:
#   make-msi.sh <folder> <wxs> <output> <version> <product code> <upgrade code> <help link> <epoch>
# The same inputs give the same bytes: the files' times and wixl's clock are the sources' date
# (<epoch>, seconds; the clock held still, as a running one passes a second on a busy machine before
# wixl writes the creation time), and the package code, which wixl would draw at random, is
# derived from everything that goes into the package.
set -euo pipefail
folder=$1 wxs=$2 out=$3 version=$4 product=$5 upgrade=$6 help=$7 epoch=$8
cd "$folder"
files=(lumenvale.exe lvctl.exe WebView2Loader.dll icon.ico)
touch -d "@$epoch" "${files[@]}"
when=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
TZ=UTC FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "$when" \
  wixl --arch x64 -D "Version=$version" -D "ProductCode=$product" -D "UpgradeCode=$upgrade" \
  -D "HelpLink=$help" -o "$out" "$wxs"
hash=$({ cat "${files[@]}" "$wxs"; echo "$version $product $upgrade $help"; } | sha256sum | tr a-f A-F)
package_code="{${hash:0:8}-${hash:8:4}-5${hash:13:3}-A${hash:17:3}-${hash:20:12}}"
# Summary information: the values wixl wrote, with that package code.
msibuild "$out" -s "Lumenvale $version" Lumenvale "x64;1033" "$package_code"
