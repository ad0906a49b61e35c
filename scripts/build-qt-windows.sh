#!/usr/bin/env bash
# Builds Qt for 64-bit Windows (mingw-w64) once per machine, from Debian's own qt6-base source of
# the same version as the installed Linux Qt, which serves as the host tools (moc, rcc, uic):
#   scripts/build-qt-windows.sh          (slow: minutes on idle cores, far longer on a busy machine)
#   scripts/build-qt-windows.sh --check  exits 0 when it is built, 1 when not (builds nothing)
#   scripts/build-qt-windows.sh --prefix prints the folder it installs into
# It installs into ${XDG_CACHE_HOME:-~/.cache}/kelvrane/qt-<version>-mingw64, outside the work
# tree, and reuses that folder while it was made by this very script. scripts/test-windows.sh
# (and so ./test) runs it first, so a fresh machine or a clean CI clone builds it once.
# Shared libraries; only what the window uses: no examples, tests, sql, opengl, dbus,
# printsupport, concurrent, vulkan, zstd or brotli; TLS through Schannel; the bundled zlib,
# pcre2, harfbuzz, freetype, png, jpeg and double-conversion.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/private-apt.sh"

package_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)  # e.g. 6.4.2+dfsg-10
version=${package_version%%+*}
version=${version%%-*}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/kelvrane
prefix=$cache/qt-$version-mingw64
work=$cache/qt-$version-mingw64.work
stamp=$prefix/kelvrane-built-by
# Qt's DLLs use the compiler's runtime DLLs (shipped beside them), not a static copy each: the
# empty linker flags keep any -static out of this build.
qt_options=(
  -DCMAKE_EXE_LINKER_FLAGS=" " -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF
  -DFEATURE_openssl=OFF -DINPUT_openssl=no -DFEATURE_schannel=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
  # Debian's +dfsg source has no wintab.h; without OpenGL, dynamicgl must go too.
  -DFEATURE_tabletevent=OFF -DFEATURE_dynamicgl=OFF
)
# The folder is reused while it holds this Qt version built with these options.
want=$(printf '%s\n' "$package_version" "${qt_options[@]}" | sha256sum | cut -d' ' -f1)
case ${1:-} in
  --prefix) echo "$prefix"; exit 0 ;;
  --check) [[ -f $stamp && $(cat "$stamp") == "$want" ]]; exit ;;
  "") ;;
  *) echo "usage: $0 [--check | --prefix]" >&2; exit 2 ;;
esac
if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then
  echo "Qt for Windows is ready in $prefix"
  exit 0
fi
echo "Building Qt $version for Windows into $prefix (once per machine; slow)"
rm -rf "$prefix" "$work"
mkdir -p "$work/src"

private_apt_setup "$work/apt"
(cd "$work/src" && apt-get "${apt_private[@]}" -q source "qt6-base=$package_version" \
  >"$work/apt-source.log" 2>&1) || {
  cat "$work/apt/update.log" "$work/apt-source.log" >&2
  echo "apt-get source qt6-base failed" >&2
  exit 1
}
source_dir=$(find "$work/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n1)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
host_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6/Qt6Config.cmake$')")")
cmake -S "$source_dir" -B "$work/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DKELVRANE_WINDOWS_DEPS="$prefix" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
  "${launcher[@]}" "${qt_options[@]}" \
  >"$work/configure.log" 2>&1 || { tail -60 "$work/configure.log" >&2; exit 1; }
cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -60 "$work/build.log" >&2; exit 1; }
cmake --install "$work/build" >"$work/install.log" 2>&1 || { tail -30 "$work/install.log" >&2; exit 1; }
echo "$want" >"$stamp"
rm -rf "$work"
echo "Qt for Windows is ready in $prefix ($(du -sh "$prefix" | cut -f1))"
