#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (no display needed):
# once as a normal build, once with ASan and UBSan. The program's own sources
# build with -Werror, and the normal build is checked by scripts/check-style.sh
# (layout and clang-tidy). LARKSPIRE_SANITIZE=0 runs only the normal build,
# LARKSPIRE_SANITIZE=1 only the sanitizer build.
#
# The tests leave most of the processor idle (they wait on the browser engine
# and on timers), so the sanitizer build and the style check run beside them,
# at a lower priority, their output shown when they end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"

ctest_args=("$@")
normal="$here/build"
asan="$here/build-asan"
logs="$(mktemp -d)"
stop_beside() { # what still runs beside, when the script ends early
  local pid
  for pid in $(jobs -pr); do
    pkill -TERM -P "$pid" 2>/dev/null || true
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$logs"
}
trap stop_beside EXIT

build() { # build_dir, cmake args...
  local build_dir="$1"; shift
  # Line tables only (-g1): sanitizer reports keep their files and lines, and
  # the two builds take a sixth less time than with full debug information.
  "$here/scripts/build.sh" "$build_dir" -DLARKSPIRE_WERROR=ON \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "$@"
}
build_asan() { build "$asan" -DLARKSPIRE_SANITIZE=ON -DLARKSPIRE_BUILD_BENCH=OFF; }
# Tidy reads the normal build's compile commands; the sanitizer build's would find nothing more.
check_style() { "$here/scripts/check-style.sh" "$normal"; }
run_tests() { # build_dir
  # Qt WebEngine refuses to start its sandbox as root; the tests' environment
  # (tests/CMakeLists.txt) turns it off and uses the offscreen platform.
  (cd "$1" && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 1 "${ctest_args[@]}")
}

# Starts a step beside the tests; `finish` waits for it, shows its output and fails as it did.
declare -A started
beside() { # name, command...
  local name="$1"; shift
  (renice -n 10 -p "$BASHPID" > /dev/null && "$@") > "$logs/$name.log" 2>&1 &
  started[$name]=$!
}
finish() { # name
  local rc=0
  wait "${started[$1]}" || rc=$?
  echo "---- $1 ----"
  cat "$logs/$1.log"
  if [ "$rc" -ne 0 ]; then
    echo "$1 failed (exit code $rc)" >&2
    exit "$rc"
  fi
}

case "${LARKSPIRE_SANITIZE:-both}" in
  0)
    build "$normal"
    beside style check_style
    run_tests "$normal"
    finish style
    ;;
  1)
    build_asan
    run_tests "$asan"
    ;;
  *)
    build "$normal"
    beside asan-build build_asan
    run_tests "$normal"
    finish asan-build
    beside style check_style
    run_tests "$asan"
    finish style
    ;;
esac
