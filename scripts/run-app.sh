#!/usr/bin/env bash
# Installs what is missing, builds the program and larkspire-feed (not the tests
# or benchmarks: scripts/run-tests.sh builds those), and starts Larkspire.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja
cmake --build "$here/build" -j "$(nproc)" --target larkspire larkspire-feed
# Chromium cannot run its sandbox as root; as root the browser starts without it.
if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
  echo "run-app: running as root, so the embedded browser's sandbox is turned off" >&2
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
exec "$here/build/bin/larkspire" "$@"
