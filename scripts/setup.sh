#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need (only
# those missing), then configures and builds into build/ (the bundle is build/bundle).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config pybind11-dev libsodium-dev python3-dev gettext
  python3-requests python3-bs4 python3-lxml python3-psutil python3-markdown python3-tk
  python3-pytest python3-pyftpdlib
  xvfb xauth x11-utils xdotool wmctrl openbox imagemagick fonts-dejavu-core
)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
cmake --build build
