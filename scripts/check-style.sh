#!/usr/bin/env bash
# Fails when a C++ source is not laid out as .clang-format says
# (scripts/format.sh fixes that), or when clang-tidy warns about anything in
# the program's own sources (src/, tools/) under .clang-tidy.
# Usage: scripts/check-style.sh [BUILD_DIR]
# Tidy reads BUILD_DIR's compile_commands.json (default build/), which must
# be built: some sources include the moc output. LARKSPIRE_STYLE=format or
# LARKSPIRE_STYLE=tidy runs only that half.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
build_dir="$(cd "${1:-$here/build}" && pwd -P)"
only="${LARKSPIRE_STYLE:-}"
cd "$here"

if [ "$only" != tidy ]; then
  echo "check-style: clang-format"
  start=$SECONDS
  "$here/scripts/style-files.sh" \
    | xargs -d '\n' "${CLANG_FORMAT:-clang-format-14}" --dry-run -Werror
  echo "check-style: layout ok ($((SECONDS - start)) s)"
fi

if [ "$only" != format ]; then
  echo "check-style: clang-tidy"
  start=$SECONDS
  # The translation units of src/ and tools/ (not AUTOMOC's and AUTORCC's
  # output in the build folder); the headers of src/ come in with them
  # (HeaderFilterRegex). Every warning is an error (WarningsAsErrors), and
  # run-clang-tidy fails when any file does.
  ours="^$(printf '%s' "$here" | sed 's/[][\\.^$*+?(){}|]/\\&/g')/(src|tools)/"
  units=$(python3 -c 'import json, os, re, sys
print(sum(bool(re.search(sys.argv[2], os.path.join(e["directory"], e["file"])))
          for e in json.load(open(sys.argv[1]))))' "$build_dir/compile_commands.json" "$ours")
  if [ "$units" -eq 0 ]; then
    echo "check-style: $build_dir/compile_commands.json has no source of src/ or tools/" >&2
    exit 1
  fi
  # run-clang-tidy 14 always asks for colours; a log gets the plain text.
  plain() { if [ -t 1 ]; then cat; else sed 's/\x1b\[[0-9;]*m//g'; fi; }
  # The static analyzer's shallow mode (small functions inlined, a smaller
  # path budget) finds the same kind of faults in a third of the time; deep
  # mode took two thirds of the run, longer than a build, on two cores.
  shallow=(-extra-arg=-Xclang -extra-arg=-analyzer-config -extra-arg=-Xclang -extra-arg=mode=shallow)
  "${RUN_CLANG_TIDY:-run-clang-tidy-14}" -clang-tidy-binary "${CLANG_TIDY:-clang-tidy-14}" \
    -p "$build_dir" -j "$(nproc)" -quiet "${shallow[@]}" "$ours" 2>&1 | plain
  echo "check-style: clang-tidy ok, $units files ($((SECONDS - start)) s)"
fi
