# The tarball of the statically linked program (the presets linux-static and
# linux-static-aarch64, PCTSWAP_STATIC=ON), for any Linux on the same CPU:
# cpack makes pctswap-VERSION-linux-CPU.tar.gz, one folder of that name
# holding the program, stripped, its manual page, a README of its own, for
# whoever unpacks it, and the licence. Unpacked anywhere, it runs from there
# or from a folder on the PATH.
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME
    pctswap-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
install(TARGETS pctswap RUNTIME DESTINATION . COMPONENT linux_tarball
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pctswap.1 ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION . COMPONENT linux_tarball EXCLUDE_FROM_ALL)
configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/README.in
               ${CMAKE_CURRENT_BINARY_DIR}/README @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README
        DESTINATION . COMPONENT linux_tarball EXCLUDE_FROM_ALL)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL linux_tarball)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_LINUX_TARBALL_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})

include(${CMAKE_CURRENT_LIST_DIR}/container-image.cmake)
