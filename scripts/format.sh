#!/usr/bin/env bash
# Lays out, in place, every source scripts/check-style.sh checks, as
# .clang-format says. Pinned to clang-format 14 (Debian 12's), as the check
# is: another version lays some lines out differently.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
"$here/scripts/style-files.sh" | xargs -d '\n' "${CLANG_FORMAT:-clang-format-14}" -i
