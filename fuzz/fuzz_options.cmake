# The fuzzing build: -DPEOPLEX_FUZZ=ON with clang 14 (CC=clang-14 CXX=clang++-14) instruments the
# whole tree for libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Included from the top
# before any folder, so that every library the fuzz targets link is instrumented as well.
option(PEOPLEX_FUZZ "Build the fuzz targets as libFuzzer programs (clang only)" OFF)
set(PEOPLEX_FUZZ_SECONDS 60 CACHE STRING "How long each fuzz target runs in the test labelled long")
if(PEOPLEX_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PEOPLEX_FUZZ needs clang: CC=clang-14 CXX=clang++-14 cmake -DPEOPLEX_FUZZ=ON ...")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The window module is a shared library that may not leave the sanitizers' symbols open; the
  # fuzz targets need no window.
  set(PEOPLEX_WINDOW OFF)
endif()
