# The warnings every build shows, and whether they fail it: PEOPLEX_WERROR is off for a plain build
# (a packager's or a newcomer's compiler may warn where ours does not) and on in ./dev.sh and CI.
# The fuzzing build's compiler has warnings of its own; it only reports them.
include(CheckCXXCompilerFlag)
option(PEOPLEX_WERROR "Treat warnings as errors (./dev.sh and CI turn it on)" OFF)
add_compile_options(-Wall -Wextra -Wpedantic)
# Texts for the user are cut to fit their fixed buffers on purpose, so a possibly cut message is not
# one. Asked in its positive form: a compiler that does not know a -Wno- option may accept it
# silently and only complain once another warning shows.
check_cxx_compiler_flag(-Wformat-truncation PEOPLEX_HAS_FORMAT_TRUNCATION_WARNING)
if(PEOPLEX_HAS_FORMAT_TRUNCATION_WARNING)
  add_compile_options(-Wno-format-truncation)
endif()
# GCC 12 at -O3 warns falsely that std::string's inlined copies overlap (its bug 105651).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CONFIG:Release>>:-Wno-restrict>)
endif()
if(PEOPLEX_WERROR AND NOT PEOPLEX_FUZZ)
  add_compile_options(-Werror)
endif()
