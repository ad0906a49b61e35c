#!/usr/bin/env bash
# The setup program's test under wine, run by scripts/test-windows-window.sh on its Xvfb display
# with its wine prefix (WINEPREFIX, DISPLAY and the other wine settings in the environment):
#   scripts/test-windows-setup.sh BUILD_FOLDER SETUP_EXE PACKAGE_FOLDER PROBE_EXE
# PACKAGE_FOLDER is the unpacked zip: the setup program must install the same files.
# - a silent install: the files, the Start-menu and desktop shortcuts (their targets and the
#   folder they start in), the entry in the current user's list of programs;
# - kelvrane.exe started as its shortcut starts it, its window found by shell_window_probe;
#   while it runs, a second install stops with the program left as it was;
# - a silent install over the first (an upgrade);
# - a silent uninstall: what it installed is gone, the seller's pictures, data folder and a
#   file of the seller's in the program folder stay.
# Exits non-zero on any failure.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: $0 BUILD_FOLDER SETUP_EXE PACKAGE_FOLDER PROBE_EXE}")
setup=$(realpath "$2")
package=$(realpath "$3")
probe=$(realpath "$4")
started=$SECONDS
# Wine's menu builder would copy the shortcuts into this machine's own desktop menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};winemenubuilder.exe=d"

wine=$(dpkg -L wine64 | grep -m1 '/wine64$')
wineserver=$(dpkg -L wine64 | grep -m1 '/wineserver64$')
qt=$("$repo/scripts/build-qt-windows.sh" --prefix)
zh=(LOCPATH="$build/locales" LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8)
windows_path() { local p=${1//\//\\}; echo "Z:$p"; }
runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
probe_path="$(windows_path "$qt/bin");$(windows_path "$runtime");$(windows_path /usr/x86_64-w64-mingw32/lib)"

# The user's folders in the prefix, as Windows names them and as this machine does.
user=$WINEPREFIX/drive_c/users/$(id -un)
installed=$user/AppData/Local/Programs/Kelvrane
start_menu="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kelvrane"
pictures=$user/Pictures/Kelvrane
data=$user/AppData/Local/Kelvrane
windows_user='C:\users\'$(id -un)
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kelvrane'
version=$(sed -n 's/.*kProgramVersion = "\(.*\)";/\1/p' "$build/generated/version.h")

failed=0
fail() {
  echo "  FAILED (setup program): $*"
  failed=1
}
wine_run() { env "${zh[@]}" "$wine" "$@"; }
# The uninstaller copies itself away and returns at once: wait until every wine program ended.
wait_for_wine() { timeout 120 "$wineserver" -w 2>/dev/null || true; }

# Reads a shortcut (.lnk): its target and the folder it starts in, one per line.
shortcut() {
  python3 - "$1" <<'PYTHON'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x01:  # a list of shell items
    at += 2 + struct.unpack_from("<H", data, at)[0]
def wide_string(at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")
target = ""
if flags & 0x02:  # where the target is: LinkInfo, its local path in UTF-16 or the code page
    size, header, infoflags, _, base = struct.unpack_from("<IIIII", data, at)
    if infoflags & 1:
        if header >= 0x24:
            target = wide_string(at + struct.unpack_from("<I", data, at + 0x1C)[0])
        else:
            target = data[at + base:data.index(b"\0", at + base)].decode("gbk")
    at += size
unicode = flags & 0x80
strings = {}
for bit, name in ((0x04, "name"), (0x08, "relative"), (0x10, "folder"), (0x20, "arguments"),
                  (0x40, "icon")):
    if flags & bit:
        count = struct.unpack_from("<H", data, at)[0]
        at += 2
        size = count * 2 if unicode else count
        raw = data[at:at + size]
        strings[name] = raw.decode("utf-16-le" if unicode else "gbk")
        at += size
print(target.rstrip("\0"))
print(strings.get("folder", "").rstrip("\0"))
PYTHON
}

# What a folder holds, one relative path a line.
listing() { (cd "$1" && find . -type f | sort); }

echo "Windows setup program under wine: $(basename "$setup")"
rm -rf "$installed" "$start_menu" "$pictures" "$data" "$user/Desktop/Kelvrane.lnk"
wine_run reg delete "$key" /f >/dev/null 2>&1 || true

# --- Install --------------------------------------------------------------------------------------
install_started=$SECONDS
status=0
wine_run "$setup" /S >/dev/null 2>&1 || status=$?
wait_for_wine
if ((status != 0)); then
  fail "the silent install ended with status $status"
fi
echo "  silent install: $((SECONDS - install_started)) s"
if [[ $(listing "$installed" | grep -v '^./uninstall.exe$') != "$(listing "$package")" ]]; then
  fail "the installed files differ from the zip's:"
  diff <(listing "$installed") <(listing "$package") | head -n 20
fi
[[ -f $installed/uninstall.exe ]] || fail "no uninstall.exe"
cmp -s "$installed/kelvrane.exe" "$package/kelvrane.exe" || fail "kelvrane.exe differs from the zip's"
[[ -d $pictures ]] || fail "no save folder $pictures"

# The shortcuts: the program starts in the save folder of the Pictures folder.
program_target="$windows_user\\AppData\\Local\\Programs\\Kelvrane\\kelvrane.exe"
picture_folder="$windows_user\\Pictures\\Kelvrane"
check_shortcut() {  # check_shortcut <lnk> <target> [<start folder>]
  if [[ ! -f $1 ]]; then
    fail "no shortcut $1"
    return
  fi
  local read target folder
  read=$(shortcut "$1")
  target=$(sed -n 1p <<<"$read")
  folder=$(sed -n 2p <<<"$read")
  [[ ${target,,} == "${2,,}" ]] || fail "$(basename "$1") points at '$target', not '$2'"
  [[ -z ${3:-} || ${folder,,} == "${3,,}" ]] || fail "$(basename "$1") starts in '$folder', not '$3'"
}
check_shortcut "$user/Desktop/Kelvrane.lnk" "$program_target" "$picture_folder"
check_shortcut "$start_menu/Kelvrane.lnk" "$program_target" "$picture_folder"
[[ -f "$start_menu/使用说明.lnk" ]] || fail "no shortcut to 使用说明.txt"
check_shortcut "$start_menu/卸载 Kelvrane.lnk" \
  "$windows_user\\AppData\\Local\\Programs\\Kelvrane\\uninstall.exe"

# The entry in the user's list of programs.
entry=$(wine_run reg query "$key" 2>/dev/null | tr -d '\r' || true)
for wanted in "DisplayVersion    REG_SZ    $version" \
  "UninstallString    REG_SZ    \"C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Kelvrane\\uninstall.exe\"" \
  "DisplayName    REG_SZ"; do
  grep -qiF -- "$wanted" <<<"$entry" || fail "the uninstall entry lacks '$wanted': $entry"
done
echo "  files, shortcuts and the uninstall entry: checked"

# --- The program as its shortcut starts it -------------------------------------------------------
log=$build/setup-program.log
rm -f "$log"
(cd "$pictures" && env "${zh[@]}" KELVRANE_TEST_LOG="$(windows_path "$log")" \
  "$wine" "$installed/kelvrane.exe" >"$build/setup-program.out" 2>&1) &
program_pid=$!
for _ in $(seq 120); do
  grep -q '^ready' "$log" 2>/dev/null && break
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
grep -q '^ready' "$log" 2>/dev/null || fail "kelvrane.exe from the install did not start"
# While it runs, the setup program stops before it touches a file, and says why (silently:
# with its status).
status=0
wine_run "$setup" /S >/dev/null 2>&1 || status=$?
((status != 0)) || fail "a second install went on while the program ran"
cmp -s "$installed/kelvrane.exe" "$package/kelvrane.exe" || fail "the running program's files changed"
[[ -f $installed/uninstall.exe ]] || fail "the stopped install took the uninstaller away"
probe_status=0
(cd "$build" && env "${zh[@]}" WINEPATH="$probe_path" "$wine" "$probe" \
  "$build/kelvrane-setup-window.png" "$build/setup-window-probe.txt" \
  >"$build/setup-window-probe.log" 2>&1) || probe_status=$?
((probe_status == 0)) || { fail "the installed program's window (status $probe_status)"; cat "$build/setup-window-probe.txt" 2>/dev/null || true; }
for _ in $(seq 60); do
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$program_pid" 2>/dev/null && fail "the installed program did not end with its window"
wait "$program_pid" 2>/dev/null || true
echo "  kelvrane.exe as the shortcut starts it: window checked; a second install while it ran: stopped (status $status)"

# --- Upgrade, then uninstall ---------------------------------------------------------------------
status=0
wine_run "$setup" /S >/dev/null 2>&1 || status=$?
wait_for_wine
((status == 0)) || fail "the install over the first ended with status $status"
[[ $(listing "$installed" | grep -v '^./uninstall.exe$') == "$(listing "$package")" ]] ||
  fail "after the second install the files differ from the zip's"

# What the seller made: pictures in the save folder, the data folder, a file of theirs saved
# into the program folder.
mkdir -p "$pictures/123_Vantoq/主图及属性图" "$data"
echo picture >"$pictures/123_Vantoq/主图及属性图/1.jpg"
echo survey >"$data/survey.txt"
echo mine >"$installed/mine.jpg"
uninstall_started=$SECONDS
status=0
wine_run "$installed/uninstall.exe" /S >/dev/null 2>&1 || status=$?
wait_for_wine
((status == 0)) || fail "the silent uninstall ended with status $status"
[[ $(listing "$installed") == "./mine.jpg" ]] ||
  fail "the uninstall left in the program folder: $(listing "$installed" | tr '\n' ' ')"
[[ -e $user/Desktop/Kelvrane.lnk || -e $start_menu ]] && fail "the uninstall left shortcuts"
wine_run reg query "$key" >/dev/null 2>&1 && fail "the uninstall left its entry"
[[ -f $pictures/123_Vantoq/主图及属性图/1.jpg ]] || fail "the uninstall took the seller's pictures"
[[ -f $data/survey.txt ]] || fail "the uninstall took the data folder"
echo "  upgrade and silent uninstall ($((SECONDS - uninstall_started)) s): what stays is the seller's"
rm -rf "$installed" "$pictures" "$data"

echo "Windows setup program: $((SECONDS - started)) s"
exit "$failed"
