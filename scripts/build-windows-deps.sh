#!/usr/bin/env bash
# Builds the Windows (mingw-w64) libraries that the Windows build needs, from Debian's own
# packages and sources, into a folder that is reused while this script stays the same:
#   scripts/build-windows-deps.sh [folder]        (default: build-windows-deps)
# - libcurl from `apt-get source curl`, with Schannel (no OpenSSL), HTTP and HTTPS only
# - GoogleTest from the sources that libgtest-dev ships
# - Boost.Regex header-only, from the headers of libboost1.81-dev (unpacked, not installed)
# - cpp-httplib's single header from `apt-get source cpp-httplib`
# apt works from a private deb-src list derived from the machine's own apt sources, with
# private list and cache folders: the machine's apt set-up stays untouched.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/private-apt.sh"
folder=$(realpath -m "${1:-$repo/build-windows-deps}")
prefix=$folder/prefix
toolchain=$repo/cmake/mingw-w64.cmake
stamp=$folder/done
# The folder is reused while it was made by this very script (known by its hash).
want=$(sha256sum <"$0" | cut -d' ' -f1)
if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then
  exit 0
fi
echo "Building the Windows libraries into $folder (once)"
rm -rf "$folder"
mkdir -p "$folder/src" "$prefix/include" "$prefix/lib/pkgconfig"
jobs=$(nproc)

# --- A private apt: the machine's sources, with source packages added -----------------------
private_apt_setup "$folder/apt"
(cd "$folder/src" && apt-get "${apt_private[@]}" -q source curl cpp-httplib >"$folder/apt-source.log" 2>&1) || {
  cat "$folder/apt/update.log" "$folder/apt-source.log" >&2
  echo "apt-get source failed" >&2
  exit 1
}
(cd "$folder/src" && apt-get "${apt_private[@]}" -q download libboost1.81-dev >>"$folder/apt-source.log" 2>&1)

# --- Boost.Regex: header-only from 1.81's headers ---------------------------------------------
dpkg-deb -x "$folder"/src/libboost1.81-dev_*.deb "$folder/src/boost"
cp -a "$folder/src/boost/usr/include/boost" "$prefix/include/"

# --- cpp-httplib: the single header -----------------------------------------------------------
httplib_src=$(find "$folder/src" -maxdepth 1 -type d -name 'cpp-httplib-*' | head -n1)
cp "$httplib_src/httplib.h" "$prefix/include/"
version=$(sed -n -E 's/^#define CPPHTTPLIB_VERSION "([^"]*)"/\1/p' "$prefix/include/httplib.h")
cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
Name: cpp-httplib
Description: A C++ HTTP server and client library (header only, no TLS)
Version: ${version:-0}
Libs: -lws2_32
Cflags: -I\${includedir}
PC

configure() {  # configure <source> <build> [cmake options...]
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DKELVRANE_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$build.log" 2>&1 ||
    { cat "$build.log" >&2; exit 1; }
}
build() {
  nice cmake --build "$1" --parallel "$jobs" >>"$1.log" 2>&1 || { tail -50 "$1.log" >&2; exit 1; }
  cmake --install "$1" >>"$1.log" 2>&1
}

# --- GoogleTest ---------------------------------------------------------------------------------
configure /usr/src/googletest "$folder/gtest" -Dgtest_disable_pthreads=OFF
build "$folder/gtest"

# --- libcurl over Schannel ----------------------------------------------------------------------
curl_src=$(find "$folder/src" -maxdepth 1 -type d -name 'curl-*' | head -n1)
configure "$curl_src" "$folder/curl" \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF \
  -DCURL_USE_LIBPSL=OFF -DCURL_DISABLE_LDAP=ON -DHTTP_ONLY=ON -DENABLE_MANUAL=OFF \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
build "$folder/curl"

echo "$want" >"$stamp"
