#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed):
# once as a normal build, once with ASan and UBSan. The program's own sources
# build with -Werror, and the normal build is followed by scripts/check-style.sh
# (layout and clang-tidy). LARKSPIRE_SANITIZE=0 runs only the normal build,
# LARKSPIRE_SANITIZE=1 only the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"

run_build() { # build_dir, cmake args...
  local build_dir="$1"; shift
  # Line tables only (-g1): sanitizer reports keep their files and lines, and
  # the two builds take a sixth less time than with full debug information.
  "$here/scripts/build.sh" "$build_dir" -DLARKSPIRE_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
  # Tidy reads one build's compile commands; the sanitizer build's would
  # find nothing more.
  if [ "$build_dir" = "$here/build" ]; then
    "$here/scripts/check-style.sh" "$build_dir"
  fi
  # Qt WebEngine refuses to start its sandbox as root; the tests' environment
  # (tests/CMakeLists.txt) turns it off and uses the offscreen platform.
  (cd "$build_dir" && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 1 "${ctest_args[@]}")
}

ctest_args=("$@")
case "${LARKSPIRE_SANITIZE:-both}" in
  0) run_build "$here/build" ;;
  1) run_build "$here/build-asan" -DLARKSPIRE_SANITIZE=ON -DLARKSPIRE_BUILD_BENCH=OFF ;;
  *)
    run_build "$here/build"
    run_build "$here/build-asan" -DLARKSPIRE_SANITIZE=ON -DLARKSPIRE_BUILD_BENCH=OFF
    ;;
esac
