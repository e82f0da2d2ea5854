#!/usr/bin/env bash
# The project's one entry point.
#   ./dev.sh run    set up, build, and start Peoplex in the working folder run/
#   ./dev.sh test   set up, build, and run the whole test suite
#   ./dev.sh setup  only install what is missing
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages, one group a line. RUN_PACKAGES build and run the program; TEST_PACKAGES are
# what the test suite, benchmarks, fuzzing and package checks need on top.
RUN_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev
              hershey-fonts-data console-setup-linux
              libcups2-dev)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev
               xvfb xdotool x11-utils python3 python3-xlib openbox
               cups-daemon cups-client cups-core-drivers
               abook python3-vobject
               clang-14 libclang-rt-14-dev valgrind hyperfine
               dpkg-dev fakeroot file lintian desktop-file-utils appstream mandoc shellcheck)
PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}")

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
    # Long runs (fuzzing, thousands of kills, key storms) carry the label "long": ctest -L long.
    ctest --test-dir build --output-on-failure -j "$(nproc)" -LE long
    ;;
  *)
    echo "usage: $0 run|test|setup" >&2
    exit 2
    ;;
esac
