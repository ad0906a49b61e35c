#!/usr/bin/env bash
# Packs the Windows programs for sellers into Kelvrane-<version>-win64.zip: kelvrane.exe,
# kelvrane-cli.exe, the Qt DLLs, only the Qt plugins the window loads, the compiler's runtime
# DLLs that the Qt DLLs and the window need, Qt's own Chinese texts and 使用说明.txt. Beside it
# the same files as the setup program Kelvrane-<version>-setup.exe (packaging/windows/
# kelvrane-setup.nsi, built with makensis from Debian's nsis).
#   scripts/package-windows.sh BUILD_FOLDER [OUTPUT_FOLDER]     (default output: BUILD_FOLDER)
# BUILD_FOLDER is a Windows build with the window (as scripts/test-windows-window.sh makes it);
# Qt for Windows comes from scripts/build-qt-windows.sh. Prints the zip's path, then the setup
# program's.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:?usage: $0 BUILD_FOLDER [OUTPUT_FOLDER]}")
output=$(realpath -m "${2:-$build}")
qt=$("$repo/scripts/build-qt-windows.sh" --prefix)
"$repo/scripts/build-qt-windows.sh" --check ||
  { echo "No Qt for Windows in $qt: build it once with scripts/build-qt-windows.sh" >&2; exit 1; }

version=$(sed -n 's/.*kProgramVersion = "\(.*\)";/\1/p' "$build/generated/version.h")
name=Kelvrane-$version-win64
triplet=x86_64-w64-mingw32
runtime_dirs=("$(dirname "$($triplet-g++-posix -print-libgcc-file-name)")" "/usr/$triplet/lib")

# What goes in, beside the two programs.
qt_dlls=(Qt6Core Qt6Gui Qt6Widgets Qt6Network)
plugins=(platforms/qwindows styles/qwindowsvistastyle tls/qschannelbackend
  imageformats/qjpeg imageformats/qgif imageformats/qico)
runtime_dlls=(libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder"
for program in kelvrane kelvrane-cli; do
  exe=$(find "$build/src" -name "$program.exe" -print -quit)
  [[ -n $exe ]] || { echo "$program.exe is not built in $build" >&2; exit 1; }
  $triplet-strip -o "$folder/$program.exe" "$exe"
done
# DLLs without their symbol tables and debugging sections (the runtime DLLs carry 20 MB of them).
strip_dll() { $triplet-strip --strip-unneeded -o "$2" "$1"; }
for dll in "${qt_dlls[@]}"; do
  strip_dll "$qt/bin/$dll.dll" "$folder/$dll.dll"
done
for plugin in "${plugins[@]}"; do
  mkdir -p "$folder/$(dirname "$plugin")"
  strip_dll "$qt/plugins/$plugin.dll" "$folder/$plugin.dll"
done
for dll in "${runtime_dlls[@]}"; do
  found=$(find "${runtime_dirs[@]}" -maxdepth 1 -name "$dll" -print -quit)
  [[ -n $found ]] || { echo "$dll not found in ${runtime_dirs[*]}" >&2; exit 1; }
  strip_dll "$found" "$folder/$dll"
done
# Qt's own texts in Chinese (buttons of message boxes, edit menus); qt.conf points Qt there.
mkdir -p "$folder/translations"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$folder/translations/"
printf '[Paths]\r\nPrefix = .\r\nTranslations = translations\r\n' >"$folder/qt.conf"
# The guide: UTF-8 with a byte-order mark and Windows line ends, so that Notepad reads it.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$repo/packaging/windows/使用说明.txt"
} >"$folder/使用说明.txt"

# Every DLL that a program or DLL of the package imports, and that comes from Qt or the compiler
# rather than from Windows, must be in the package.
shopt -s globstar
for file in "$folder"/**/*.exe "$folder"/**/*.dll; do
  while read -r imported; do
    if [[ -f $qt/bin/$imported ]] || find "${runtime_dirs[@]}" -maxdepth 1 -iname "$imported" | grep -q .; then
      [[ -f $folder/$imported ]] ||
        { echo "${file#"$folder"/} needs $imported, which is not in the package" >&2; exit 1; }
    fi
  done < <($triplet-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done

# Python's zip module marks the names as UTF-8, so 使用说明.txt keeps its name in Windows'
# own unpacking.
mkdir -p "$output"
zip=$output/$name.zip
rm -f "$zip"
python3 - "$stage" "$name" "$zip" <<'PYTHON'
import os, sys, zipfile
stage, name, target = sys.argv[1:]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for root, folders, files in os.walk(os.path.join(stage, name)):
        folders.sort()
        for file in sorted(files):
            path = os.path.join(root, file)
            archive.write(path, os.path.relpath(path, stage))
PYTHON

# The setup program: the staged folder's files to install, and the same list backwards for the
# uninstaller, so that it removes what was installed and nothing else (folders only when empty).
python3 - "$folder" "$stage/files.nsh" "$stage/unfiles.nsh" <<'PYTHON'
import os, sys
folder, install, uninstall = sys.argv[1:]
files, folders = [], []
for root, subfolders, names in os.walk(folder):
    subfolders.sort()
    relative = os.path.relpath(root, folder)
    if relative != ".":
        folders.append(relative.replace("/", "\\"))
    for name in sorted(names):
        files.append(os.path.normpath(os.path.join(relative, name)))
with open(install, "w", encoding="utf-8") as out:
    current = None
    for file in files:
        place = os.path.dirname(file).replace("/", "\\")
        if place != current:
            out.write('SetOutPath "$INSTDIR%s"\n' % ("\\" + place if place else ""))
            current = place
        out.write('File "%s"\n' % os.path.join(folder, file))
    out.write('SetOutPath "$INSTDIR"\n')
with open(uninstall, "w", encoding="utf-8") as out:
    for file in files:
        out.write('Delete "$INSTDIR\\%s"\n' % file.replace("/", "\\"))
    for place in sorted(folders, key=lambda f: f.count("\\"), reverse=True):
        out.write('RMDir "$INSTDIR\\%s"\n' % place)
PYTHON
setup=$output/Kelvrane-$version-setup.exe
rm -f "$setup"
maker=$(sed -n 's/^KELVRANE_MAKER_NAME:STRING=//p' "$build/CMakeCache.txt")
size_kb=$(du -sk "$folder" | cut -f1)
file_version=$version
while [[ $(tr -cd . <<<"$file_version" | wc -c) -lt 3 ]]; do
  file_version+=.0
done
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DFILE_VERSION="$file_version" \
  -DMAKER="$maker" -DSOURCE="$folder" -DFILES="$stage/files.nsh" -DUNFILES="$stage/unfiles.nsh" \
  -DSIZE_KB="$size_kb" -DICON="$repo/packaging/windows/kelvrane.ico" -DOUTFILE="$setup" \
  "$repo/packaging/windows/kelvrane-setup.nsi" >"$stage/makensis.log" 2>&1 ||
  { cat "$stage/makensis.log" >&2; echo "makensis failed" >&2; exit 1; }
echo "$zip"
echo "$setup"
