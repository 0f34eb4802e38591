# How pctswap itself is linked on Linux and the other Unix systems; a Windows
# build takes its runtime from the toolchain file.
#
# The C library is linked dynamically, as every program on the system links
# it, and the C++ runtime statically: pctswap then loads the C library alone,
# as cat does, and runs on any machine whose C library is at least as new as
# the build machine's. PCTSWAP_STATIC links the C library in too, for a
# machine that has no such C library. PCTSWAP_STATIC_CXX_RUNTIME=OFF loads the
# C++ runtime as a shared library, as valgrind's memcheck wants: it frees that
# runtime's own memory at exit only then.
option(PCTSWAP_STATIC "Link the C library into pctswap too" OFF)
option(PCTSWAP_STATIC_CXX_RUNTIME "Link the C++ runtime into pctswap" ON)

if(WIN32 OR APPLE OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   OR PCTSWAP_SANITIZE OR PCTSWAP_BUILD_FUZZERS)
  return()
endif()

# Code that nothing calls is left out, which keeps the pages of the program
# that a run maps in few, whichever runtime it carries.
pctswap_program_targets(program_targets)
foreach(target IN LISTS program_targets)
  target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
endforeach()
target_link_options(pctswap PRIVATE -Wl,--gc-sections)

if(PCTSWAP_STATIC)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("int main() { return 0; }" PCTSWAP_CAN_LINK_STATIC)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT PCTSWAP_CAN_LINK_STATIC)
    message(FATAL_ERROR "PCTSWAP_STATIC: the C library here cannot be linked "
                        "statically (Debian: libc6-dev has it)")
  endif()
  target_link_options(pctswap PRIVATE -static)
elseif(PCTSWAP_STATIC_CXX_RUNTIME)
  target_link_options(pctswap PRIVATE -static-libstdc++ -static-libgcc)
endif()
