# What a build installs beside the program, and the packages that CPack makes
# of it (cpack in the build folder): a Debian package for Linux, and an RPM
# package with cpack -G RPM; a tarball of the statically linked program for
# any Linux; and a .zip of pctswap.exe with the README and the licence for
# Windows.
set(CPACK_PACKAGE_NAME pctswap)
set(CPACK_PACKAGE_VENDOR "The pctswap developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "expand %NAME% references to environment variables in a file")
# What the Linux packages say of themselves.
set(PCTSWAP_DESCRIPTION
    "pctswap writes a file to standard output with every %NAME% replaced by the
value of the environment variable NAME, letter case ignored. It reads and
writes text as programs on Windows do: CR LF line ends, and a Ctrl-Z that
ends the input. It is a filter for scripts and build steps that share
templates with Windows.")
set(PCTSWAP_MAINTAINER "The pctswap developers <pctswap@example.org>"
    CACHE STRING
    "The packages' maintainer (the .deb's Maintainer, the .rpm's Packager): Name <address>")
set(PCTSWAP_HOMEPAGE "" CACHE STRING
    "The project's home page, for the packages' metadata (none when empty)")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

# The holders' line of the licence, such as "2026 The pctswap developers",
# which the Debian copyright file and the Windows version resource repeat.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE PCTSWAP_LICENSE)
if(NOT PCTSWAP_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) YEAR HOLDERS\"")
endif()
set(PCTSWAP_COPYRIGHT "${CMAKE_MATCH_1}")

# The source archive (the package_source target): pctswap-VERSION.tar.gz,
# one folder pctswap-VERSION holding what the build and the tests need, that
# is the tracked files but git's own. In a git checkout cpack packs a copy of
# exactly those (cpack-project.cmake.in); elsewhere, as in the unpacked
# archive, the folder as it lies but the build folders: neither those that
# the presets and the guides name nor this one, wherever it is. Patterns
# match whole paths, so the folders' own names are escaped.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME pctswap-${PROJECT_VERSION})
foreach(folder PROJECT_SOURCE_DIR PROJECT_BINARY_DIR)
  string(REGEX REPLACE "([][+.*?()^$|\\{}])" "\\\\\\1" ${folder}_pattern
                       "${${folder}}")
endforeach()
set(CPACK_SOURCE_IGNORE_FILES
    "/\\.git/" "/\\.gitignore$"
    "^${PROJECT_SOURCE_DIR_pattern}/(build[^/]*|out)/"
    "^${PROJECT_BINARY_DIR_pattern}/")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows-package.cmake)
else()
  include(${CMAKE_CURRENT_LIST_DIR}/debian-package.cmake)
  if(PCTSWAP_STATIC)
    include(${CMAKE_CURRENT_LIST_DIR}/linux-tarball.cmake)
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/rpm-package.cmake)
  endif()
endif()

include(CPack)
