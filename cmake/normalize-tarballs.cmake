# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# packs each .tar.gz among them again, so that one commit gives the same
# bytes on any machine and for any user. CPack lists a folder's entries in
# the order the file system gives them, which differs from one file system to
# another, and writes the owner who built them and the modes that the umask
# left. Packed again, the entries come sorted by name, owned by root,
# rw-r--r-- (rwxr-xr-x for folders and programs), none dated after
# SOURCE_DATE_EPOCH where it is set (cpack leaves the folders that it makes
# dated now), and gzip writes no name or time of its own. This needs GNU tar
# (--sort), as on every Linux.
find_program(PCTSWAP_TAR NAMES gtar tar REQUIRED)
find_program(PCTSWAP_GZIP gzip REQUIRED)

set(clamp_times)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(clamp_times --mtime=@$ENV{SOURCE_DATE_EPOCH} --clamp-mtime)
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.tar\\.gz$")
    continue()
  endif()
  set(unpacked ${package}.unpacked)
  file(REMOVE_RECURSE ${unpacked})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${PCTSWAP_TAR} -xzf ${package} -C ${unpacked}
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB top_level RELATIVE ${unpacked} ${unpacked}/*)
  execute_process(
    COMMAND ${PCTSWAP_TAR} --sort=name --format=gnu --owner=0 --group=0
            --numeric-owner --mode=u=rwX,go=rX ${clamp_times} -cf - -C ${unpacked}
            ${top_level}
    COMMAND ${PCTSWAP_GZIP} -9n
    OUTPUT_FILE ${package}
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${unpacked})
endforeach()
