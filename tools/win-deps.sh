#!/usr/bin/env bash
# Builds the third-party libraries of the Windows cross-build from Debian 12's source packages,
# as static libraries, into a cache folder outside the source tree. A build whose stamp (pinned
# versions and build recipe) matches is reused as it is.
#
# The sources are unpacked into a temporary folder; their file names reach the programs (__FILE__
# in the libraries' messages), so that folder is mapped away as the project's own builds map theirs:
# curl's lib/easy.c is named "curl-7.88.1/lib/easy.c", whichever machine or folder built it. The
# other compiler flags (the stack protector) come from the toolchain file, as for the programs.
#   LV_WIN_DEPS   the cache folder (default /var/cache/lumenvale/win-deps)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=${LV_WIN_DEPS:-/var/cache/lumenvale/win-deps}
toolchain=$(cd "$here/../cmake/toolchains" && pwd)/mingw-w64-x86_64.cmake
triplet=x86_64-w64-mingw32
jobs=$(nproc)

# Source packages as Debian 12 ships them (zlib comes ready-built: libz-mingw-w64-dev).
pins=(
  libpng1.6=1.6.39-2+deb12u5
  libjpeg-turbo=1:2.1.5-2
  giflib=5.2.1-2.5+deb12u1
  libwebp=1.2.4-0.2+deb12u1
  brotli=1.0.9-2
  curl=7.88.1-10+deb12u15
)
stamp="$(printf '%s\n' "${pins[@]}")
recipe $(cat "$0" "$toolchain" | sha256sum | cut -d' ' -f1)"
if [[ -f $prefix/.stamp && $(cat "$prefix/.stamp") == "$stamp" ]]; then
  echo "win-deps: $prefix is up to date"
  exit 0
fi

# apt-get source needs a deb-src entry for Debian 12.
if ! apt-get source --print-uris curl >/dev/null 2>&1; then
  # The same archives the machine installs binary packages from, as source entries.
  {
    echo "# Debian 12 source packages for the Windows libraries (added by tools/win-deps.sh)."
    for f in /etc/apt/sources.list.d/*.sources; do
      if [[ $f != */lumenvale-deb-src.sources ]] && grep -q debian-archive-keyring "$f"; then
        sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f"
        echo
      fi
    done
  } >/etc/apt/sources.list.d/lumenvale-deb-src.sources
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >/etc/apt/sources.list.d/lumenvale-deb-src.list
  fi
  apt-get update
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lv-win-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
# -ffile-prefix-map is -fdebug-prefix-map and -fmacro-prefix-map together.
map_sources="-ffile-prefix-map=$work/="
stage=$prefix.new
rm -rf "$stage"
mkdir -p "$stage/include" "$stage/lib/pkgconfig"

cd "$work"
for pin in "${pins[@]}"; do
  apt-get source -qq --only-source "$pin" >/dev/null
done
srcdir() { find "$work" -maxdepth 1 -type d -name "$1-*" | head -n1; }

cmake_lib() {  # cmake_lib <source dir> [cmake options...]
  local src=$1
  shift
  # CFLAGS comes before the toolchain file's flags; -DCMAKE_C_FLAGS would replace them.
  CFLAGS=$map_sources cmake -S "$src" -B "$src/_build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DLV_WIN_DEPS="$stage" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR="$stage/lib" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$src/_build" -j "$jobs" >/dev/null
  cmake --install "$src/_build" >/dev/null
}

# Compiles every C file given into one static library: for sources without a usable build of
# their own for this purpose, with the toolchain file's stack protector.
c_lib() {  # c_lib <library name> <cflags> <c files...>
  local name=$1 cflags=$2
  shift 2
  local objs=() f
  mkdir -p "$work/obj-$name"
  for f in "$@"; do
    # shellcheck disable=SC2086
    $triplet-gcc-posix -O2 -fstack-protector-strong $map_sources $cflags -c "$f" -o "$work/obj-$name/$(basename "${f%.c}").o"
    objs+=("$work/obj-$name/$(basename "${f%.c}").o")
  done
  $triplet-ar rcs "$stage/lib/lib$name.a" "${objs[@]}"
}

pc_file() {  # pc_file <name> <version> <libs> [requires]
  cat >"$stage/lib/pkgconfig/$1.pc" <<PC
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $1
Description: $1 (static, for Windows)
Version: $2
Requires: ${4:-}
Libs: -L\${libdir} $3
Cflags: -I\${includedir}
PC
}

echo "win-deps: libpng"
cmake_lib "$(srcdir libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_EXECUTABLES=ON -DSKIP_INSTALL_FILES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=ON

echo "win-deps: libjpeg-turbo"
# No SIMD: it would need the nasm assembler, and logos are small.
cmake_lib "$(srcdir libjpeg-turbo)" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF

echo "win-deps: giflib"
gif=$(srcdir giflib)
c_lib gif "-I$gif" "$gif"/{dgif_lib,egif_lib,gifalloc,gif_err,gif_font,gif_hash,openbsd-reallocarray,quantize}.c
cp "$gif/gif_lib.h" "$stage/include/"
pc_file gif "5.2.1" "-lgif"

echo "win-deps: libwebp"
cmake_lib "$(srcdir libwebp)" -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
  -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON

echo "win-deps: brotli"
# Its own build makes DLLs beside the static libraries; only the libraries are wanted.
br=$(srcdir brotli)
c_lib brotlicommon "-I$br/c/include" "$br"/c/common/*.c
c_lib brotlidec "-I$br/c/include" "$br"/c/dec/*.c
c_lib brotlienc "-I$br/c/include" "$br"/c/enc/*.c
cp -r "$br/c/include/brotli" "$stage/include/"
pc_file libbrotlicommon "1.0.9" "-lbrotlicommon"
pc_file libbrotlidec "1.0.9" "-lbrotlidec" libbrotlicommon
pc_file libbrotlienc "1.0.9" "-lbrotlienc" libbrotlicommon

echo "win-deps: curl"
# HTTP and HTTPS only, TLS through the system's Schannel, no OpenSSL.
cmake_lib "$(srcdir curl)" -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF \
  -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DZLIB_USE_STATIC_LIBS=ON \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none

# Header-only JSON library, as Debian ships it, with its CMake package files.
cp -r /usr/include/nlohmann "$stage/include/"
mkdir -p "$stage/share/cmake"
cp -r /usr/share/cmake/nlohmann_json "$stage/share/cmake/"

# Everything here is static: what a library needs privately, its users must link too.
for pc in "$stage"/lib/pkgconfig/*.pc; do
  sed -i -e "s|$stage|$prefix|g" "$pc"
  libs_private=$(sed -n 's/^Libs.private:[[:space:]]*//p' "$pc")
  requires_private=$(sed -n 's/^Requires.private:[[:space:]]*//p' "$pc")
  libs=$(sed -n 's/^Libs:[[:space:]]*//p' "$pc")
  if [[ -n $libs_private && $libs != *"$libs_private"* ]]; then
    sed -i -e "s|^Libs:\(.*\)|Libs:\1 $libs_private|" "$pc"
  fi
  if [[ -n $requires_private ]]; then
    grep -q '^Requires:' "$pc" || echo "Requires:" >>"$pc"
    sed -i -e "s|^Requires:\(.*\)|Requires:\1 $requires_private|" "$pc"
  fi
done
# curl's headers declare its functions as DLL imports unless told the library is static.
sed -i -e 's|^Cflags:\(.*\)|Cflags:\1 -DCURL_STATICLIB|' "$stage/lib/pkgconfig/libcurl.pc"
find "$stage" -name '*.cmake' -path '*lib/cmake*' -exec sed -i -e "s|$stage|$prefix|g" {} +
rm -rf "$stage/share/doc" "$stage/share/man" "$stage/bin"

printf '%s\n' "$stamp" >"$stage/.stamp"
rm -rf "$prefix"
mv "$stage" "$prefix"
echo "win-deps: built into $prefix"
