# What makes pctswap.exe a Windows program, and its .zip.
#
# The version resource is what Explorer's file properties, installers and
# inventory tools read. The manifest states what the program was written for:
# it runs with the rights of whoever starts it (asInvoker, so Windows never
# guesses that it needs elevation), on Windows 7 to 11, with paths longer than
# MAX_PATH where the system allows them. It leaves the ANSI code page alone:
# users' files and names are in it.
enable_language(RC)
set(PCTSWAP_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/pctswap.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/pctswap.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/pctswap.rc @ONLY)
target_sources(pctswap PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/pctswap.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/pctswap.rc
                            PROPERTIES OBJECT_DEPENDS ${PCTSWAP_MANIFEST})
# The stack protector's guard of pctswap.exe; see the file. It is a source of
# the program itself, so that it is always linked and libssp's never is.
if(MINGW)
  target_sources(pctswap
                 PRIVATE ${PROJECT_SOURCE_DIR}/packaging/windows/stack_guard.cpp)
endif()
# The manifest is in the resource script; Microsoft's linker would make one
# of its own besides, and two manifests fail the link.
if(MSVC)
  target_link_options(pctswap PRIVATE /MANIFEST:NO)
endif()

# The .zip: one folder, pctswap-VERSION-windows-x86_64, holding the program,
# stripped, with a README for Windows users, the licence and the example
# template that the README's first example expands, all with CR LF line ends
# for Notepad.
set(CPACK_PACKAGE_FILE_NAME
    pctswap-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE
               ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/template.txt
               ${CMAKE_CURRENT_BINARY_DIR}/template.txt @ONLY NEWLINE_STYLE CRLF)
install(TARGETS pctswap RUNTIME DESTINATION . COMPONENT windows_zip
        EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README.txt
              ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt
              ${CMAKE_CURRENT_BINARY_DIR}/template.txt
        DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL windows_zip)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_ARCHIVE_WINDOWS_ZIP_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
