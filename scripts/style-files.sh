#!/usr/bin/env bash
# Prints, one a line, the C++ sources that .clang-format governs: *.cpp and
# *.h under src, tools, tests, bench and fuzz. Generated tables (*.inc) and the
# test data and fuzz corpus folders are left as they are.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
find src tools tests bench fuzz \
  \( -path tests/data -o -path fuzz/corpus \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print | LC_ALL=C sort
