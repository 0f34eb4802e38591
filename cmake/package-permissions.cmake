# Run by cpack on what it has installed for a package, before it packs it
# (CPACK_PRE_BUILD_SCRIPTS): every folder rwxr-xr-x, as Debian's policy asks,
# whatever the umask of the build.
file(GLOB_RECURSE folders LIST_DIRECTORIES true
     "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(folder ${folders})
  if(IS_DIRECTORY ${folder})
    file(CHMOD ${folder} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                     GROUP_READ GROUP_EXECUTE WORLD_READ
                                     WORLD_EXECUTE)
  endif()
endforeach()
