#!/usr/bin/env bash
# Installs the Debian 12 packages Larkspire needs. Safe to run again: packages
# already present are skipped, and apt is not touched when nothing is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev clang-format clang-tidy
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6sql6-sqlite libqt6sql6-psql
  qt6-l10n-tools qt6-translations-l10n
  libgl-dev
  libxlsxwriter-dev libgumbo-dev zlib1g-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth fonts-wqy-microhei imagemagick
  python3 python3-openpyxl python3-vobject
  postgresql
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: everything is installed"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
