#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan, and runs one.
# Usage: scripts/fuzz.sh TARGET [SECONDS]   (TARGET is a fuzz/<TARGET>.cpp name)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="$1"; seconds="${2:-300}"
build_dir="$here/build-fuzz"
"$here/scripts/build.sh" "$build_dir" -DLARKSPIRE_FUZZ=ON -DLARKSPIRE_BUILD_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
corpus="$build_dir/corpus/$target"
mkdir -p "$corpus" "$build_dir/artifacts"
seeds=()
[ -d "$here/fuzz/corpus/$target" ] && seeds=("$here/fuzz/corpus/$target")
ASAN_OPTIONS=detect_leaks=0 "$build_dir/fuzz/$target" -max_total_time="$seconds" \
  -artifact_prefix="$build_dir/artifacts/$target-" -print_final_stats=1 "$corpus" "${seeds[@]}"
