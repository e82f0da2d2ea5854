# What a build on another system's compiler (the page's, Windows's) takes from the host build named
# by PEOPLEX_HOST_BUILD, whose generators made the glyph tables, the driver and font files and the
# icons: its version (PEOPLEX_VERSION, the one of the program's package and peoplex-convert
# --version), its choice of warnings as errors, which that build follows unless told otherwise,
# and the shared constants (the run-time files' names, the record size, the key packing).
set(PEOPLEX_HOST_BUILD "" CACHE PATH "The host build folder whose generators made the tables and files")
if(NOT EXISTS ${PEOPLEX_HOST_BUILD}/generated/glyph_tables.cpp)
  message(FATAL_ERROR "PEOPLEX_HOST_BUILD must name a host build with its generated files")
endif()
load_cache(${PEOPLEX_HOST_BUILD} READ_WITH_PREFIX host_ CMAKE_PROJECT_VERSION PEOPLEX_WERROR)
set(PEOPLEX_VERSION "${host_CMAKE_PROJECT_VERSION}")
if(NOT PEOPLEX_VERSION)
  message(FATAL_ERROR "The host build ${PEOPLEX_HOST_BUILD} names no version")
endif()
if(NOT DEFINED PEOPLEX_WERROR)
  set(PEOPLEX_WERROR "${host_PEOPLEX_WERROR}")
endif()
include(${PEOPLEX_HOST_BUILD}/generated/shared_constants.cmake)
