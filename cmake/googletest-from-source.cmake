# GoogleTest built along with the tests from the source that Debian ships in
# its googletest package, for a target (such as Windows) that has no
# GoogleTest of its own installed.
set(PCTSWAP_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's source, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PCTSWAP_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
