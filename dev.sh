#!/usr/bin/env bash
# The project's one entry point.
#   ./dev.sh run    set up, build, and start Peoplex in the working folder run/
#   ./dev.sh test   set up, build, and run the whole test suite, then all of it again built with
#                   AddressSanitizer and UndefinedBehaviorSanitizer (in build-asan/)
#   ./dev.sh package  set up, build, and make the Debian package build/peoplex_2.0.0-1_<arch>.deb
#   ./dev.sh web    set up, build the browser version into build-web/site/ and serve it on
#                   http://127.0.0.1:8640/ until Ctrl+C (PEOPLEX_WEB_PORT another port);
#                   ./dev.sh web build only builds
#   ./dev.sh windows  set up, and cross-build the Windows version into build-win/: dist/ with
#                   peoplex.exe and its files, Peoplex-<version>-win64.zip and the installer
#                   Peoplex-<version>-win64-setup.exe
#   ./dev.sh setup  only install what is missing (for running and for testing)
set -euo pipefail
cd "$(dirname "$0")"

# Debian packages, one group a line. RUN_PACKAGES build and run the program; TEST_PACKAGES are
# what the test suite, benchmarks, fuzzing and package checks need on top.
RUN_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libicu-dev libphonenumber-dev
              hershey-fonts-data console-setup-linux
              libcups2-dev libwayland-dev)
TEST_PACKAGES=(googletest libgtest-dev libbenchmark-dev
               xvfb xdotool x11-utils python3 python3-xlib openbox
               weston libdecor-0-plugin-1-cairo
               cups-daemon cups-client
               abook python3-vobject
               radicale vdirsyncer khard
               clang-14 libclang-rt-14-dev clang-format valgrind hyperfine time
               dpkg-dev fakeroot file lintian desktop-file-utils appstream mandoc shellcheck
               emscripten chromium chromium-driver python3-selenium dbus
               mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis zip wine wine64)
# What the browser version's build needs on top of RUN_PACKAGES (its generators run on the host).
WEB_PACKAGES=(emscripten python3)
# What the Windows version's cross-build and packages need on top of RUN_PACKAGES; wine runs its
# tests.
WINDOWS_PACKAGES=(mingw-w64 g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis zip python3 wine wine64)

# Installs what is missing of the given packages (as root), or prints the one apt-get line.
install_missing() {
  local missing=()
  for package in "$@"; do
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

# Run as root in a checkout that belongs to someone else (sudo ./dev.sh ...), the folders the build
# makes are handed to the checkout's owner, so a later run as that user can still write them.
give_back() {
  local owner
  owner=$(stat -c %u:%g .)
  if [ "$(id -u)" -eq 0 ] && [ "$owner" != "0:0" ]; then
    for folder in "$@"; do [ -e "$folder" ] && chown -R "$owner" "$folder"; done
  fi
  return 0
}

# The same folder serves all three commands; each says whether it wants the test programs. Here
# (and so in CI) warnings are errors; a plain cmake build only shows them.
configure() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEOPLEX_WERROR=ON "$@" >/dev/null
}

# Only the program; it depends on its window module and the three files it loads.
build_program() {
  configure -DPEOPLEX_TESTS=OFF
  cmake --build build -j "$(nproc)" --target peoplex
  give_back build
}

build_all() {
  configure -DPEOPLEX_TESTS=ON
  cmake --build build -j "$(nproc)"
  give_back build
}

build_sanitized() {
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPEOPLEX_WERROR=ON -DPEOPLEX_SANITIZE=ON >/dev/null
  cmake --build build-asan -j "$(nproc)"
  give_back build-asan
}

# The browser version: the host build makes the generated tables, the driver and font files and the
# icons; emscripten compiles the program, the converter and the page into build-web/site/.
build_web() {
  [ -f build/CMakeCache.txt ] || configure -DPEOPLEX_TESTS=OFF
  cmake --build build -j "$(nproc)" --target peoplex_generated_tables peoplex_data_files peoplex_icon_files
  # Debian's node does not look in Debian's module folder by itself; emscripten needs its modules.
  export NODE_PATH=/usr/share/nodejs
  emcmake cmake -S web -B build-web -DCMAKE_BUILD_TYPE=Release -DPEOPLEX_HOST_BUILD="$PWD/build" >/dev/null
  cmake --build build-web -j "$(nproc)"
  give_back build build-web
}

# The Windows version: the host build makes the generated tables, the driver and font files and the
# icons; mingw-w64 compiles the program into build-win/dist/, then the zip and the installer. (The
# test suite makes its own Windows build of only what it runs under wine, in build/windows/.)
build_windows() {
  [ -f build/CMakeCache.txt ] || configure -DPEOPLEX_TESTS=OFF
  cmake --build build -j "$(nproc)" --target peoplex_generated_tables peoplex_data_files peoplex_icon_files
  cmake -S win -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/win/mingw-w64-x86_64.cmake" \
        -DPEOPLEX_HOST_BUILD="$PWD/build" >/dev/null
  cmake --build build-win -j "$(nproc)"
  cmake --build build-win --target peoplex_zip peoplex_installer
  give_back build build-win
}

case "${1:-}" in
  setup) install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" ;;
  run)
    install_missing "${RUN_PACKAGES[@]}"
    build_program
    mkdir -p run
    # The names of the three run-time files, as the build made them.
    # shellcheck source=/dev/null
    . build/generated/shared_constants.sh
    for name in $PEOPLEX_RUN_TIME_FILE_NAMES; do cp "build/dist/$name" run/; done
    # Not exec: the data file the program makes is handed back too, once it has ended.
    status=0
    (cd run && ../build/dist/peoplex) || status=$?
    give_back run
    exit "$status"
    ;;
  test)
    install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build_all
    # Long runs (fuzzing, thousands of kills, key storms) carry the label "long": ctest -L long.
    ctest --test-dir build --output-on-failure -j "$(nproc)" -LE long
    build_sanitized
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" -LE long
    ;;
  package)
    # dpkg-shlibdeps (dpkg-dev) computes the dependencies; CPack finds the binaries with file.
    install_missing "${RUN_PACKAGES[@]}" dpkg-dev file
    configure -DPEOPLEX_TESTS=OFF
    cmake --build build -j "$(nproc)"
    cmake --build build --target package
    give_back build
    ;;
  windows)
    install_missing "${RUN_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    build_windows
    ls -l build-win/Peoplex-*-win64.zip build-win/Peoplex-*-win64-setup.exe
    ;;
  web)
    install_missing "${RUN_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    build_web
    if [ "${2:-}" != build ]; then
      port=${PEOPLEX_WEB_PORT:-8640}
      echo "Peoplex is at http://127.0.0.1:$port/ (Ctrl+C stops serving)"
      exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    fi
    ;;
  *)
    echo "usage: $0 run|test|package|web [build]|windows|setup" >&2
    exit 2
    ;;
esac
