#!/usr/bin/env bash
# Starts Larkspire on a virtual X display and saves a picture of the screen.
# Usage: scripts/screenshot-main.sh OUT.png [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: $0 OUT.png [BUILD_DIR]}"
build_dir="${2:-$here/build}"
program="$build_dir/bin/larkspire"
[ -x "$program" ] || { echo "screenshot-main: $program not built (scripts/build.sh $build_dir)" >&2; exit 1; }
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
export LARKSPIRE_SHOT_PROGRAM="$program" LARKSPIRE_SHOT_OUT="$out"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$LARKSPIRE_SHOT_PROGRAM" & pid=$!
  sleep "${LARKSPIRE_SHOT_DELAY:-4}"
  import -window root "$LARKSPIRE_SHOT_OUT"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
'
echo "screenshot-main: saved $out"
