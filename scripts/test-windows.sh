#!/usr/bin/env bash
# The Windows leg of ./test: cross-builds the core, kelvrane-cli and their tests for 64-bit
# Windows with mingw-w64 and runs every base, web, jobs, package and cli test under wine, once
# with LANG=C.UTF-8 and once with the Chinese code page 936 (a zh_CN.UTF-8 locale). Then the
# window's leg (scripts/test-windows-window.sh). Qt for Windows, which the window needs, is built
# first when the cache has none (scripts/build-qt-windows.sh). Exits non-zero on any failure.
#   scripts/test-windows.sh [build folder]        (default: build-windows)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=$(realpath -m "${1:-build-windows}")
started=$SECONDS

# --- What the leg needs, installed once per machine ---------------------------------------------
packages=(g++-mingw-w64-x86-64-posix wine64 locales python3 xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
fi
# Debian's wine64 package has no `wine` command; its launcher sits in wine's own folder.
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dpkg -L wine64 | grep -m1 '/wineserver64$')

# --- The Windows libraries, built once into a git-ignored folder ------------------------------
./scripts/build-windows-deps.sh "$repo/build-windows-deps"

# --- Qt for Windows, built once into the cache when it is missing (a fresh machine) -----------
./scripts/build-qt-windows.sh
qt=$(scripts/build-qt-windows.sh --prefix)
qt_ready=$SECONDS

# --- Cross-build -------------------------------------------------------------------------------
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The window is configured too; its leg, scripts/test-windows-window.sh, follows the core's.
host_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/cmake/Qt6/Qt6Config.cmake$')")")
window=(-DKELVRANE_BUILD_SHELL=ON -DKELVRANE_WINDOWS_QT="$qt" -DCMAKE_PREFIX_PATH="$qt"
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake")
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DKELVRANE_WINDOWS_DEPS="$repo/build-windows-deps/prefix" -DCMAKE_BUILD_TYPE=Release \
  "${window[@]}" -DKELVRANE_BUILD_BENCH=OFF -DKELVRANE_WERROR=ON "${launcher[@]}" >/dev/null
programs=(base_tests web_tests pages_tests jobs_tests package_tests cli_tests)
nice cmake --build "$build" --parallel "$(nproc)" --target "${programs[@]}" kelvrane-cli
built=$SECONDS

# --- Wine: a throwaway prefix, one wineserver for the whole run -------------------------------
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wineserver needs the prefix folder to exist; wine fills it on its first start.
mkdir -p "$WINEPREFIX"
export WINEARCH=win64
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT

# A zh_CN.UTF-8 locale in a private folder, for the code page 936 run.
locales=$build/locales
if [[ ! -d $locales/zh_CN.UTF-8 ]]; then
  mkdir -p "$locales"
  localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8" 2>/dev/null ||
    [[ -d $locales/zh_CN.UTF-8 ]] || { echo "localedef zh_CN.UTF-8 failed" >&2; exit 1; }
fi

# The prefix is made once, before any test: a program started while wine is still making it can
# find no system libraries and stop at once (status 53, from c0000135). Making it needs about
# 700 MB; a disk without that room is said plainly here.
if [[ ! -f $WINEPREFIX/drive_c/windows/system32/kernel32.dll ]]; then
  timeout --kill-after=10 300 "$wine" wineboot --init </dev/null >"$build/wineboot.log" 2>&1 || true
  timeout 120 "$wineserver" -w 2>/dev/null || true
fi
if [[ ! -f $WINEPREFIX/drive_c/windows/system32/kernel32.dll ]]; then
  echo "wine did not make its prefix in $WINEPREFIX:" >&2
  tail -n 20 "$build/wineboot.log" >&2
  df -h "$build" >&2
  exit 1
fi
# Wine links the user folders of its prefix (Desktop, Pictures, Documents ...) to the home
# folder's; here they are plain folders of the prefix, so that no test (nor the setup program's
# test) writes into this machine's user's own files.
for link in "$WINEPREFIX"/drive_c/users/*/*; do
  if [[ -L $link ]]; then
    rm "$link"
    mkdir -p "$link"
  fi
done

# One test program under wine, given up after 10 minutes (status 124): a test that hangs fails
# the leg instead of holding up the whole run. (Each program takes well under a minute.)
run_program() {  # run_program <exe> <environment...>
  local exe=$1
  shift
  timeout --kill-after=10 600 env "$@" "$wine" "$exe" --gtest_brief=1
}

failed=0
run_suite() {  # run_suite <label> <environment...>
  local label=$1
  shift
  stop_wine
  # wineserver stays for the run, without holding this script's output open.
  env "$@" "$wineserver" -p </dev/null >/dev/null 2>&1
  echo "Windows tests under wine, $label:"
  for program in "${programs[@]}"; do
    local exe log status
    exe=$(find "$build/tests" -name "$program.exe" | head -n1)
    log=$build/$program-${label//[^a-zA-Z0-9]/_}.log
    status=0
    (cd "$build" && run_program "$exe" "$@" >"$log" 2>&1) || status=$?
    # A crash before any test ran (seen now and then as wine starts) is retried once, openly.
    if ((status != 0 && status != 1)) && ! grep -q '^\[==========\] Running' "$log"; then
      echo "  $program crashed at start (status $status); retrying once"
      status=0
      (cd "$build" && run_program "$exe" "$@" >"$log" 2>&1) || status=$?
    fi
    local summary
    summary=$(grep -E '^\[  (PASSED|SKIPPED|FAILED)  \]' "$log" | tr '\n' ' ' || true)
    if ((status == 0)); then
      echo "  $program: ok $summary"
    else
      echo "  $program: FAILED (status $status) $summary"
      tail -n 60 "$log"
      df -h "$build" | tail -n 1
      failed=1
    fi
  done
}

run_suite "C.UTF-8" LANG=C.UTF-8 LC_ALL=C.UTF-8
# base_tests checks that the programs get code page 936 here.
run_suite "zh_CN.UTF-8 (code page 936)" LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
  KELVRANE_EXPECT_CODE_PAGE=936
echo "Windows leg: $((SECONDS - started)) s (Qt for Windows $((qt_ready - started)) s," \
  "build $((built - qt_ready)) s, tests $((SECONDS - built)) s)"
stop_wine
./scripts/test-windows-window.sh "$build" || failed=1
exit "$failed"
