#!/usr/bin/env bash
# The window's Windows leg, run by scripts/test-windows.sh after the core's: needs Qt for Windows
# from scripts/build-qt-windows.sh and a build folder that test-windows.sh configured with it.
#   scripts/test-windows-window.sh [build folder]        (default: build-windows)
# - the window tests (Qt Test) under wine on the offscreen platform, with code page 936;
# - Kelvrane-<version>-win64.zip by scripts/package-windows.sh, unpacked into a clean folder:
#   kelvrane.exe from it on the offscreen platform (a smoke start), kelvrane-cli.exe from it
#   harvesting the mock marketplace's item, and kelvrane.exe from it on the `windows` platform
#   under Xvfb, checked by shell_window_probe (title, client size, a picture of the window);
# - the single-copy test under Xvfb, where it can make a window of its own to restore.
# - the setup program from scripts/package-windows.sh, under wine: a silent install, its files,
#   shortcuts and uninstall entry, the program started as its shortcut starts it, a silent
#   uninstall and what stays (scripts/test-windows-setup.sh).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=$(realpath -m "${1:-build-windows}")
started=$SECONDS

if ! scripts/build-qt-windows.sh --check; then
  echo "No Qt for Windows in $(scripts/build-qt-windows.sh --prefix): scripts/test-windows.sh" \
    "builds it" >&2
  exit 1
fi
qt=$(scripts/build-qt-windows.sh --prefix)
if ! grep -qs '^KELVRANE_BUILD_SHELL:BOOL=ON' "$build/CMakeCache.txt"; then
  echo "$build is not configured with the window; scripts/test-windows.sh does that" >&2
  exit 1
fi

# --- Build -------------------------------------------------------------------------------------
tests=(shell_form_test shell_instance_test shell_messages_test shell_panel_test shell_stress_test
  shell_start_folder_test shell_survey_test shell_update_test)
nice cmake --build "$build" --parallel "$(nproc)" --target kelvrane kelvrane-cli cli_tests \
  shell_window_probe "${tests[@]}"
built=$SECONDS

# --- Wine --------------------------------------------------------------------------------------
wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dpkg -L wine64 | grep -m1 '/wineserver64$')
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
scratch=$(mktemp -d)
xvfb_pid=
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  stop_wine
  [[ -z $xvfb_pid ]] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A Linux path as wine names it (drive Z: is the root folder).
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
# Where the programs of the build folder find Qt's DLLs and the C++ runtime DLLs.
build_path="$(windows_path "$qt/bin");$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"

# The seller's code page: 936, through a zh_CN.UTF-8 locale (made by test-windows.sh).
locales=$build/locales
zh=(LOCPATH="$locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
[[ -d $locales/zh_CN.UTF-8 ]] || { echo "no zh_CN.UTF-8 locale in $locales" >&2; exit 1; }

# Chinese text: the wine prefix has no Chinese fonts of its own; WenQuanYi Micro Hei (from
# fonts-wqy-microhei, found by wine through fontconfig) stands in for the fonts Windows would use.
stop_wine
env "${zh[@]}" "$wineserver" -p </dev/null >/dev/null 2>&1
fonts_reg=$scratch/fonts.reg
{
  printf 'REGEDIT4\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]\r\n'
  for font in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma" "SimSun" "NSimSun" "Microsoft YaHei" \
    "Microsoft YaHei UI" "Segoe UI"; do
    printf '"%s"="WenQuanYi Micro Hei"\r\n' "$font"
  done
} >"$fonts_reg"
env "${zh[@]}" "$wine" regedit /S "$(windows_path "$fonts_reg")" >/dev/null 2>&1

# Qt's own Chinese texts are not part of Qt for Windows (they come with Debian's
# qt6-translations-l10n, for every platform): the window tests find them through a qt.conf
# beside them, as the zip's programs do.
mkdir -p "$build/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$build/translations/"
# (qt.conf reads "\" as an escape: the paths keep "/", which Windows takes as well.)
printf '[Paths]\r\nPrefix = Z:%s\r\nTranslations = Z:%s\r\n' "$qt" "$build/translations" \
  >"$build/tests/shell/qt.conf"

failed=0
fail() {
  echo "  FAILED: $*"
  failed=1
}

# Runs a Qt Test program under wine; Qt Test writes nothing to wine's stdout, so its results go
# to a file that is read back. run_qt_test <program> <environment...>
run_qt_test() {
  local program=$1
  shift
  local exe result status=0
  exe=$(find "$build/tests" -name "$program.exe" -print -quit)
  result=$build/$program-window.txt
  rm -f "$result"
  (cd "$build" && env "$@" WINEPATH="$build_path" "$wine" "$exe" -o "$result,txt" \
    >"$build/$program-window.log" 2>&1) || status=$?
  local totals
  totals=$(grep -m1 '^Totals:' "$result" 2>/dev/null || echo "no results")
  if ((status == 0)) && [[ $totals == *", 0 failed, 0 skipped"* ]]; then
    echo "  $program: ok ($totals)"
  else
    fail "$program (status $status): $totals"
    grep -E '^(FAIL|SKIP|QWARN|QFATAL)|Loc:' "$result" 2>/dev/null | head -n 40 || true
    tail -n 20 "$build/$program-window.log"
  fi
}

echo "Windows window tests under wine (offscreen, code page 936):"
for program in "${tests[@]}"; do
  [[ $program == shell_instance_test ]] && continue  # below, on a display
  run_qt_test "$program" "${zh[@]}" QT_QPA_PLATFORM=offscreen
done

# --- The package -------------------------------------------------------------------------------
package_started=$SECONDS
packaged=$(scripts/package-windows.sh "$build" "$build")
zip=$(sed -n 1p <<<"$packaged")
setup=$(sed -n 2p <<<"$packaged")
echo "Package: $(basename "$zip"), $(stat -c %s "$zip") bytes; $(basename "$setup"), $(stat -c %s "$setup") bytes ($((SECONDS - package_started)) s for both)"
unpacked=$scratch/unpacked
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$unpacked"
folder=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d -print -quit)
# Only what the window loads: the plugins named by package-windows.sh and nothing else.
plugins=$(cd "$folder" && find . -mindepth 2 -name '*.dll' | sort | tr '\n' ' ')
[[ $plugins == "./imageformats/qgif.dll ./imageformats/qico.dll ./imageformats/qjpeg.dll ./platforms/qwindows.dll ./styles/qwindowsvistastyle.dll ./tls/qschannelbackend.dll " ]] ||
  fail "the package's plugins are: $plugins"
for needed in kelvrane.exe kelvrane-cli.exe 使用说明.txt; do
  [[ -f $folder/$needed ]] || fail "the package has no $needed"
done

# Programs from the package run with nothing of the build on their path.
stop_wine
env "${zh[@]}" "$wineserver" -p </dev/null >/dev/null 2>&1
data=$scratch/data
mkdir -p "$data"
smoke_log=$scratch/smoke.log
# Smoke start on the offscreen platform (its plugin from Qt's folder; the package has only the
# windows platform): the window comes up and writes "ready" into its test log.
(cd "$scratch" && env "${zh[@]}" QT_QPA_PLATFORM=offscreen \
  QT_QPA_PLATFORM_PLUGIN_PATH="$(windows_path "$qt/plugins/platforms")" \
  LOCALAPPDATA="$(windows_path "$data")" KELVRANE_TEST_LOG="$(windows_path "$smoke_log")" \
  "$wine" "$folder/kelvrane.exe" >"$scratch/smoke.out" 2>&1) &
smoke_pid=$!
for _ in $(seq 120); do
  grep -q '^ready' "$smoke_log" 2>/dev/null && break
  kill -0 "$smoke_pid" 2>/dev/null || break
  sleep 0.5
done
if grep -q '^ready' "$smoke_log" 2>/dev/null; then
  echo "  kelvrane.exe from the package: starts (offscreen)"
else
  fail "kelvrane.exe from the package did not start"
  tail -n 20 "$scratch/smoke.out"
fi
stop_wine
wait "$smoke_pid" 2>/dev/null || true

# kelvrane-cli.exe from the package harvests the mock marketplace's item (the cli tests, pointed
# at it).
env "${zh[@]}" "$wineserver" -p </dev/null >/dev/null 2>&1
cli_tests=$(find "$build/tests" -name cli_tests.exe -print -quit)
if (cd "$build" && env "${zh[@]}" KELVRANE_CLI="$folder/kelvrane-cli.exe" "$wine" "$cli_tests" \
  --gtest_filter='CliTest.HelpPrintsTheUsage:CliTest.RunsEveryAddressInTurn' --gtest_brief=1 \
  >"$build/cli-package.log" 2>&1); then
  echo "  kelvrane-cli.exe from the package: harvests the mock item"
else
  fail "kelvrane-cli.exe from the package"
  tail -n 30 "$build/cli-package.log"
fi
stop_wine

# --- On a display: Xvfb ------------------------------------------------------------------------
# The window from the package on the `windows` platform: shell_window_probe finds it by title,
# checks its client size, takes its picture and closes it. Then the single-copy test, which
# restores a window of its own.
# Xvfb picks a free display number and writes it into the file once it accepts clients.
display_file=$scratch/display
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $display_file ]] && break
  sleep 0.1
done
[[ -s $display_file ]] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$display_file")
export DISPLAY
env "${zh[@]}" "$wineserver" -p </dev/null >/dev/null 2>&1
picture=$build/kelvrane-windows.png
report=$build/window-probe.txt
rm -f "$picture" "$report"
(cd "$scratch" && env "${zh[@]}" LOCALAPPDATA="$(windows_path "$data")" \
  "$wine" "$folder/kelvrane.exe" >"$scratch/window.out" 2>&1) &
window_pid=$!
probe=$(find "$build/tests" -name shell_window_probe.exe -print -quit)
probe_status=0
(cd "$build" && env "${zh[@]}" WINEPATH="$build_path" "$wine" "$probe" "$picture" "$report" \
  >"$build/window-probe.log" 2>&1) || probe_status=$?
# The probe closed the window: the program ends by itself.
for _ in $(seq 60); do
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$window_pid" 2>/dev/null; then
  fail "kelvrane.exe did not end when its window was closed"
else
  wait "$window_pid" || fail "kelvrane.exe ended with status $?"
fi
if ((probe_status == 0)); then
  echo "  kelvrane.exe from the package on the windows platform (Xvfb): title, client size and picture ok ($picture)"
else
  fail "the window on the windows platform (status $probe_status)"
  cat "$report" 2>/dev/null || true
  tail -n 20 "$build/window-probe.log" "$scratch/window.out"
fi
# The setup program, on the same display: install, start the program as its shortcut does,
# upgrade, uninstall.
scripts/test-windows-setup.sh "$build" "$setup" "$folder" "$probe" || failed=1
echo "Windows single-copy test under wine (Xvfb, code page 936):"
run_qt_test shell_instance_test "${zh[@]}" QT_QPA_PLATFORM=offscreen
stop_wine
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=

echo "Windows window leg: $((SECONDS - started)) s (build $((built - started)) s, tests $((SECONDS - built)) s)"
exit "$failed"
