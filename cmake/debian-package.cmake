# The program with its manual page, and the Debian package of them, laid out
# as Debian's policy asks of every package so that lintian has nothing to
# report: a copyright file in the machine-readable format, the changelog, and
# the manual page and changelog compressed with gzip -9n (no name or time
# inside, so that a rebuild gives the same bytes).
set(debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
set(changelog ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)

# The manual page names the version and the date of the release, both from
# the project: the version from project(), the date from the changelog's
# first entry (release-date.cmake).
configure_file(${PROJECT_SOURCE_DIR}/pctswap.1.in
               ${CMAKE_CURRENT_BINARY_DIR}/pctswap.1 @ONLY)

# The licence's text after the holders' line, as the copyright file's
# continuation lines: each indented by a space, an empty one written " .".
string(REGEX REPLACE "^.*\nCopyright \\(c\\) [^\n]+\n+" "" license_text
                     "${PCTSWAP_LICENSE}")
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " PCTSWAP_LICENSE_PARAGRAPHS " ${license_text}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${debian_dir}/copyright @ONLY)

# Building the program makes them too, so that installing works after
# building the program alone.
find_program(PCTSWAP_GZIP gzip REQUIRED)
set(compressed ${debian_dir}/pctswap.1.gz ${debian_dir}/changelog.gz)
foreach(source ${CMAKE_CURRENT_BINARY_DIR}/pctswap.1 ${changelog})
  get_filename_component(name ${source} NAME)
  add_custom_command(
    OUTPUT ${debian_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${debian_dir}/${name}
    COMMAND ${PCTSWAP_GZIP} -9nf ${debian_dir}/${name}
    DEPENDS ${source}
    VERBATIM)
endforeach()
add_custom_target(compressed_documents DEPENDS ${compressed})
add_dependencies(pctswap compressed_documents)

install(FILES ${debian_dir}/pctswap.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Debian's own documents: the RPM package leaves them out (rpm-package.cmake).
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PCTSWAP_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# CPack puts the summary above this paragraph as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PCTSWAP_DESCRIPTION}")
if(PCTSWAP_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PCTSWAP_HOMEPAGE}")
endif()

# The package's architecture is the target's (arm64 for an aarch64 cross
# build), and its dependencies are those of the built program, found by
# dpkg-shlibdeps among the target's libraries.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                OUTPUT_VARIABLE target_triplet OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(PCTSWAP_DPKG_ARCHITECTURE dpkg-architecture)
if(PCTSWAP_DPKG_ARCHITECTURE)
  execute_process(COMMAND ${PCTSWAP_DPKG_ARCHITECTURE} -t ${target_triplet}
                          -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_CROSSCOMPILING)
  list(TRANSFORM CMAKE_FIND_ROOT_PATH APPEND /lib
       OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS)
endif()
