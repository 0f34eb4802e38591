# Packages made with CPack (cpack --config <build>/CPackConfig.cmake): a .deb
# of the program and its manual page for Linux, and a .zip of pctswap.exe
# with the README and the licence for Windows.
set(CPACK_PACKAGE_NAME pctswap)
set(CPACK_PACKAGE_VENDOR "The pctswap developers")
set(CPACK_PACKAGE_CONTACT "The pctswap developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "expand %NAME% references to environment variables in a file")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Everything in one folder, without the manual page.
  install(TARGETS pctswap RUNTIME DESTINATION . COMPONENT windows_zip
          EXCLUDE_FROM_ALL)
  install(FILES README.md LICENSE DESTINATION . COMPONENT windows_zip
          EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL windows_zip)
  set(CPACK_ARCHIVE_WINDOWS_ZIP_FILE_NAME
      pctswap-${PROJECT_VERSION}-windows-x86_64)
else()
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "pctswap writes a file to standard output with every %NAME% replaced by the
value of the environment variable NAME, case ignored, in the text mode of
the Windows console (CR LF line ends, Ctrl-Z ends the input).")
endif()

include(CPack)
