#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build-fuzz and runs each of them for SECONDS seconds (default 7), niced, seeded from the test
# fixtures. What the runs find is kept in build-fuzz/corpus/ (new inputs) and
# build-fuzz/findings/ (inputs that broke an invariant); a finding fails the script.
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: page_rules text_primitives csv_row
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-7}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(page_rules text_primitives csv_row)
fi
jobs=${FUZZ_BUILD_JOBS:-$(nproc)}

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" -DKELVRANE_SANITIZE=address,undefined -DKELVRANE_BUILD_FUZZ=ON \
  -DKELVRANE_WERROR=ON -DKELVRANE_BUILD_TESTS=OFF -DKELVRANE_BUILD_BENCH=OFF \
  -DKELVRANE_BUILD_SHELL=OFF >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target "${targets[@]/#/fuzz_}"

# Seeds: the pages, documents and style sheets of the tests behind an options byte of 0 (every
# option ticked); the expected CSV rows with their commas as field breaks.
seeds=build-fuzz/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{page_rules,text_primitives,csv_row}
for fixture in tests/*/fixtures/* tests/*/*/fixtures/*; do
  case "$fixture" in
    *.html | *.htm | *.js | *.css)
      name=$(echo "$fixture" | tr '/' '_')
      { printf '\0'; cat "$fixture"; } >"$seeds/page_rules/$name"
      { printf '\0\0\0'; cat "$fixture"; } >"$seeds/text_primitives/$name"
      ;;
    *.csv)
      name=$(echo "$fixture" | tr '/' '_')
      { printf '\0\0\0\0\0\0'; tail -n 1 "$fixture" | tr ',' '\0'; } >"$seeds/csv_row/$name"
      ;;
  esac
done

# A description made of a run of "http://" (one address-like text that no server takes) and an
# address list of long and odd lines, for the page rules and the text primitives.
run=$(printf 'http://%.0s' $(seq 2000))
{ printf '\0var desc=\x27<img src="'; printf '%s' "$run"; printf 'a.jpg">\x27;'; } \
  >"$seeds/page_rules/repeated_http"
{ printf '\0\0\0%s' "$run"; printf 'a.jpg"'; } >"$seeds/text_primitives/repeated_http"
{ printf '\0\0\0\xEF\xBB\xBFhttp://a.test/1\r\n# x\r\n\r\n \t\nno address\n%s\n' "$run"; } \
  >"$seeds/text_primitives/address_list"

# The jobs of the page rules write below the temporary folder, in memory where there is room;
# it is removed afterwards.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  TMPDIR=$(mktemp -d /dev/shm/kelvrane-fuzz-XXXXXX)
else
  TMPDIR=$(mktemp -d "$PWD/build-fuzz/tmp-XXXXXX")
fi
export TMPDIR
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  echo "Fuzzing $target for $seconds s"
  if ! nice -n 10 "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=30 \
    -max_len=16384 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target/" \
    "build-fuzz/corpus/$target" "$seeds/$target" 2>"build-fuzz/findings/$target.log"; then
    status=1
    echo "fuzz_$target broke an invariant; the input is in build-fuzz/findings/$target/:" >&2
    grep -E "invariant broken|ERROR|SUMMARY" -A3 "build-fuzz/findings/$target.log" | head -20 >&2
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" \
    "build-fuzz/findings/$target.log" | tr '\n' ' ' || true
  echo
done
rm -rf "$TMPDIR"
exit $status
