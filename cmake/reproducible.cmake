# What makes two builds of one commit give the same bytes, whatever the
# folder, the time and the umask: no path of the build in the program, no
# time stamp in the header of pctswap.exe, the same permissions on every
# folder in the packages, tarballs whose entries are sorted and owned alike,
# and every file in them dated as SOURCE_DATE_EPOCH says: by the release's
# entry in packaging/debian/changelog, unless the environment of cpack sets
# it (cpack-project.cmake.in).
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  pctswap_program_targets(program_targets)
  foreach(target IN LISTS program_targets)
    target_compile_options(${target}
                           PRIVATE -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
  endforeach()
endif()
if(MINGW)
  target_link_options(pctswap PRIVATE -Wl,--no-insert-timestamp)
elseif(MSVC)
  target_compile_options(pctswap PRIVATE /Brepro)
  target_link_options(pctswap PRIVATE /Brepro)
endif()

set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-permissions.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalize-tarballs.cmake)

include(${CMAKE_CURRENT_LIST_DIR}/release-date.cmake)
find_package(Git QUIET)
configure_file(${CMAKE_CURRENT_LIST_DIR}/cpack-project.cmake.in
               ${PROJECT_BINARY_DIR}/cpack-project.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-project.cmake)
