#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed).
# Set LARKSPIRE_SANITIZE=1 to build and run them with ASan and UBSan.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
if [ "${LARKSPIRE_SANITIZE:-0}" = "1" ]; then
  build_dir="$here/build-asan"
  "$here/scripts/build.sh" "$build_dir" -DLARKSPIRE_SANITIZE=ON -DLARKSPIRE_BUILD_BENCH=OFF
else
  build_dir="$here/build"
  "$here/scripts/build.sh" "$build_dir"
fi
cd "$build_dir"
# Qt WebEngine refuses to start its sandbox as root; the tests' environment
# (tests/CMakeLists.txt) turns it off and uses the offscreen platform.
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 1 "$@"
