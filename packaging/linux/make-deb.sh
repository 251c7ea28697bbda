#!/usr/bin/env bash
# Makes the Debian package of a configured and built Linux build from its install rules:
#   make-deb.sh <build folder> <output folder>
# Prints the package's path. The dependencies are computed from the programs (dpkg-shlibdeps),
# with the libraries they load when first needed (libcups2, libcurl4) and the programs they run
# (cups-client, xdg-utils);
# file times are the sources' date (SOURCE_DATE_EPOCH, else the last commit's), so two builds of
# one commit give the same package.
set -euo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
generated=$build/packaging/linux
[[ -f $generated/control ]] || { echo "make-deb.sh: $build has no packaging files (not a Linux build?)" >&2; exit 1; }

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct)}
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

DESTDIR=$root cmake --install "$build" --prefix /usr --component lumenvale --strip >/dev/null
install -d -m 0755 "$root/DEBIAN"
gzip -9n <"$generated/changelog" >"$root/usr/share/doc/lumenvale/changelog.gz"
gzip -9n "$root/usr/share/man/man1/"*.1

# dpkg-shlibdeps reads the package name from a debian/control of the folder it runs in.
mkdir -p "$work/src/debian"
printf 'Source: lumenvale\n\nPackage: lumenvale\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "-e$root/usr/bin/lumenvale" "-e$root/usr/bin/lvctl" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[[ -n $depends ]] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# The libraries loaded when the print service or a logo's address is first needed, which
# dpkg-shlibdeps cannot see: the versions are the newest any function the programs call needs
# (httpConnect2; curl_multi_poll).
depends="$depends, libcups2 (>= 1.7.0), libcurl4 (>= 7.66.0)"
# The programs the app runs besides its libraries: lp prints documents, lpstat describes the
# printers for lvctl diagnose, xdg-open opens the print preview.
depends="$depends, cups-client, xdg-utils"

architecture=$(dpkg --print-architecture)
installed_size=$(du -s -k --apparent-size "$root/usr" | cut -f1)
sed -e "s|\${Architecture}|$architecture|" -e "s|\${Installed-Size}|$installed_size|" -e "s|\${Depends}|$depends|" \
  "$generated/control" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"

chmod -R u=rwX,go=rX "$root"
chmod 0755 "$root/usr/bin/"*
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
version=$(sed -n 's/^Version: //p' "$root/DEBIAN/control")
package=$out/lumenvale_${version}_${architecture}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
echo "$package"
