# GoogleTest for the tests, as PCTSWAP_BUILD_TESTS asks: sets
# PCTSWAP_GOOGLETEST_FOUND when the tests are to be built.
#
# A native build uses the installed GoogleTest. A cross build (Windows, or
# another CPU) has none of its own, and the installed one is built against
# the system's C++ library (Debian's against libstdc++), which a build with
# another one, such as libc++, cannot link: those build GoogleTest along with
# the tests from the source that Debian ships in its googletest package.
if(CMAKE_CROSSCOMPILING)
  set(pctswap_from_source_default ON)
else()
  set(pctswap_from_source_default OFF)
endif()
option(PCTSWAP_GOOGLETEST_FROM_SOURCE
       "Build GoogleTest from PCTSWAP_GOOGLETEST_SOURCE rather than use the installed one"
       ${pctswap_from_source_default})
set(PCTSWAP_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source, for PCTSWAP_GOOGLETEST_FROM_SOURCE")
set(PCTSWAP_GOOGLETEST_FOUND OFF)
if(PCTSWAP_BUILD_TESTS STREQUAL "AUTO")
  set(pctswap_tests_required OFF)
elseif(PCTSWAP_BUILD_TESTS)
  set(pctswap_tests_required ON)
else()
  return()
endif()

if(PCTSWAP_GOOGLETEST_FROM_SOURCE)
  set(pctswap_googletest_package "GoogleTest's source (Debian: googletest)")
  if(EXISTS ${PCTSWAP_GOOGLETEST_SOURCE}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${PCTSWAP_GOOGLETEST_SOURCE}
                     ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(PCTSWAP_GOOGLETEST_FOUND ON)
  elseif(pctswap_tests_required)
    message(FATAL_ERROR "PCTSWAP_BUILD_TESTS is ON, but there is no "
                        "GoogleTest source at ${PCTSWAP_GOOGLETEST_SOURCE} "
                        "(see PCTSWAP_GOOGLETEST_SOURCE)")
  endif()
else()
  set(pctswap_googletest_package "GoogleTest (Debian: libgtest-dev)")
  if(pctswap_tests_required)
    find_package(GTest REQUIRED)
  else()
    find_package(GTest QUIET)
  endif()
  set(PCTSWAP_GOOGLETEST_FOUND ${GTest_FOUND})
endif()

if(NOT PCTSWAP_GOOGLETEST_FOUND AND NOT pctswap_tests_required)
  message(STATUS "Tests are off: install ${pctswap_googletest_package} to "
                 "build them")
endif()
