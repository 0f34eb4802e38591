# pctswap_program_targets(RESULT): sets RESULT to the targets whose code goes
# into pctswap, the program and every library of this project that it links,
# however deep, so that the flags of linking, hardening and reproducible
# builds reach a library added later without a list to keep up.
function(pctswap_program_targets result)
  set(found pctswap)
  set(pending pctswap)
  while(pending)
    list(POP_FRONT pending target)
    get_target_property(linked ${target} LINK_LIBRARIES)
    foreach(library IN LISTS linked)
      if(NOT TARGET ${library} OR library IN_LIST found)
        continue()
      endif()
      get_target_property(imported ${library} IMPORTED)
      if(NOT imported)
        list(APPEND found ${library})
        list(APPEND pending ${library})
      endif()
    endforeach()
  endwhile()
  set(${result} ${found} PARENT_SCOPE)
endfunction()
