#!/usr/bin/env bash
# The project's one entry point.
#   ./dev.sh run    set up, build, and start Peoplex in the working folder run/
#   ./dev.sh test   set up, build, and run the whole test suite
#   ./dev.sh setup  only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages the build, the program and the tests need.
PACKAGES=(cmake g++ make pkg-config libsdl2-dev libpng-dev zlib1g-dev googletest libgtest-dev
          libbenchmark-dev hershey-fonts-data console-setup-linux xvfb xdotool x11-utils
          python3 python3-xlib openbox libx11-dev)

setup() {
  local missing=()
  for package in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run:"
    echo "  sudo apt-get install -y ${missing[*]}"
    exit 1
  fi
}

build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$(nproc)"
}

case "${1:-}" in
  setup) setup ;;
  run)
    setup
    build
    mkdir -p run
    cp build/dist/EGAVGA.BGI build/dist/TRIP.CHR build/dist/LITT.CHR run/
    cd run && exec ../build/dist/peoplex
    ;;
  test)
    setup
    build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test|setup" >&2
    exit 2
    ;;
esac
