#!/usr/bin/env bash
# Checks the style of src/, tests/, fuzz/ and bench/, or with --fix puts it right:
#   scripts/check-style.sh [--fix] [BUILD_FOLDER...]
# 1. clang-format --dry-run -Werror with the repository's .clang-format: the layout.
# 2. clang-tidy with the repository's .clang-tidy, whose one check is that every if, else, for,
#    while and do body is a block in braces. It runs over the compile_commands.json of the build
#    folders (default: those of build-asan, build-fuzz and build-windows that exist), each source
#    file once, in parallel (STYLE_JOBS, default the number of cores), and headers of this project
#    through the sources that include them. A Windows twin that no build compiles is read with
#    the command of a source beside it (scripts/style_database.py).
# --fix adds the missing braces (run-clang-tidy -fix, which applies each header's fixes once) and
# then formats every file with clang-format -i.
# The builds must have been built, so that generated headers (Qt's moc output) exist.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

fix=0
if [[ ${1:-} == --fix ]]; then
  fix=1
  shift
fi
builds=("$@")
if ((${#builds[@]} == 0)); then
  for build in build-asan build-fuzz build-windows; do
    if [[ -f $build/compile_commands.json ]]; then
      builds+=("$build")
    fi
  done
fi
if ((${#builds[@]} == 0)); then
  echo "No build folder with a compile_commands.json; build one first (./test or scripts/build.sh)." >&2
  exit 2
fi
for build in "${builds[@]}"; do
  if [[ ! -f $build/compile_commands.json ]]; then
    echo "$build has no compile_commands.json" >&2
    exit 2
  fi
done
jobs=${STYLE_JOBS:-$(nproc)}

mapfile -t sources < <(find src tests fuzz bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

database=$(mktemp -d)
trap 'rm -rf "$database"' EXIT
scripts/style_database.py "$root" "$database" "${builds[@]}" >"$database/unchecked.txt"
mapfile -t unchecked <"$database/unchecked.txt"
if ((${#unchecked[@]} > 0)); then
  echo "No build in ${builds[*]} reads these, so their braces are not checked: ${unchecked[*]}"
fi
header_filter="^$(printf '%s' "$root" | sed 's/[][\\.^$*+?(){}|]/\\&/g')/(src|tests|fuzz|bench)/"

if ((fix)); then
  run-clang-tidy -p "$database" -j "$jobs" -quiet -fix -header-filter="$header_filter" \
    >"$database/tidy.log" 2>&1 || true
  # The findings are fixed now; what clang could not read is shown.
  sed 's/\x1b\[[0-9;]*m//g' "$database/tidy.log" | grep -E 'clang-diagnostic-error' |
    sed "s|^$root/||" | sort -u || true
  clang-format -i "${sources[@]}"
  echo "Braces added and files formatted; review with git diff."
  exit 0
fi

status=0
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "Layout differs from .clang-format; put it right with: clang-format -i FILE..." >&2
  status=1
fi

# Each finding is printed once, however many sources include its header.
python3 -c 'import json, sys; print("\n".join(e["file"] for e in json.load(open(sys.argv[1]))))' \
  "$database/compile_commands.json" |
  xargs -d '\n' -P "$jobs" -n 4 clang-tidy -p "$database" --quiet \
    --header-filter="$header_filter" >"$database/tidy.log" 2>&1 || true
findings=$(grep -E '^/.*: (warning|error): .*\[readability-braces-around-statements' \
  "$database/tidy.log" | sed "s|^$root/||" | sort -u || true)
if [[ -n $findings ]]; then
  echo "$findings" >&2
  echo "Bodies without braces (above); add them with: scripts/check-style.sh --fix" >&2
  status=1
fi
# Lines clang cannot read (it lags behind GCC in places) are shown; the check still runs over
# the rest of their file.
unread=$(grep -E '^/.*: error: .*\[clang-diagnostic-error\]' "$database/tidy.log" |
  sed "s|^$root/||" | sort -u || true)
if [[ -n $unread ]]; then
  echo "clang could not read these lines; the brace check ran over the rest of their files:"
  echo "$unread"
fi
exit $status
