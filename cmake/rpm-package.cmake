# The RPM package, for Fedora, RHEL, openSUSE and Amazon Linux: cpack -G RPM
# in the build folder of the .deb makes pctswap-VERSION-1.ARCH.rpm from the
# same build. It holds the program and its manual page as the .deb does, and
# the licence where RPM packages keep theirs, with the same summary,
# description, maintainer and home page, and a changelog made from the
# Debian one. rpmlint reports nothing but what CONTRIBUTING.md lists.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
if(PCTSWAP_HOMEPAGE)
  set(CPACK_RPM_PACKAGE_URL "${PCTSWAP_HOMEPAGE}")
endif()
# RPM's summaries begin with a capital letter, Debian's do not. rpmbuild
# reads both texts as macros, so every percent sign is doubled.
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 0 1 first_letter)
string(SUBSTRING "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}" 1 -1 summary_rest)
string(TOUPPER "${first_letter}" first_letter)
string(REPLACE "%" "%%" CPACK_RPM_PACKAGE_SUMMARY
               "${first_letter}${summary_rest}")
string(REPLACE "%" "%%" CPACK_RPM_PACKAGE_DESCRIPTION "${PCTSWAP_DESCRIPTION}")

# The package's files are the program and the manual page, which a build
# installs in no component of their own, and the licence; Debian's copyright
# file and changelog stay out, and so do the links by build ID that rpmbuild
# would add. The folders that the system owns are not the package's.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/licenses/pctswap
        COMPONENT rpm EXCLUDE_FROM_ALL)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified rpm)
set(CPACK_RPM_USER_FILELIST
    "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/pctswap/LICENSE")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
    /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses)

# The files go in as the build made them, the program stripped by CPack as in
# the .deb, without rpmbuild's own stripping and compressing after it.
set(CPACK_RPM_SPEC_INSTALL_POST /bin/true)

# The maintainer as the Packager, which CPack has no variable for. The same
# bytes from every build of one commit: the build's time taken from
# SOURCE_DATE_EPOCH (see reproducible.cmake), no file dated after it, and no
# name of the machine that built it.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${PCTSWAP_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _build_id_links none")

# The changelog's first entry in RPM's form, from the Debian changelog that
# release-date.cmake has checked: the date with its day of the week, the
# maintainer, the version and release, then its lines, with every percent
# sign doubled so that rpmbuild takes none for a macro.
file(STRINGS ${changelog} changelog_lines)
set(rpm_changelog "")
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- (.*)  ([A-Z][a-z][a-z]), ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
    set(rpm_changelog "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5} ${CMAKE_MATCH_1} - ${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}\n${rpm_changelog}")
    break()
  elseif(line MATCHES "^  \\* (.*)")
    string(APPEND rpm_changelog "- ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^    (.*)")
    string(APPEND rpm_changelog "  ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REPLACE "%" "%%" rpm_changelog "${rpm_changelog}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog "${rpm_changelog}")
set(CPACK_RPM_CHANGELOG_FILE ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
