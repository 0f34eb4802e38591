# How pctswap itself is linked on Linux and the other Unix systems; a Windows
# build takes its runtime from the toolchain file.
#
# The C library is linked dynamically, as every program on the system links
# it, and the C++ runtime statically: pctswap then loads the C library alone,
# as cat does, and runs on any machine whose C library is at least as new as
# the build machine's. PCTSWAP_STATIC links the C library in too, into a
# static PIE, for a machine that has no such C library.
# PCTSWAP_STATIC_CXX_RUNTIME=OFF loads the C++ runtime as a shared library, as
# valgrind's memcheck wants: it frees that runtime's own memory at exit only
# then.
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
  # A static PIE, so that the program's code lies at a random address in
  # every run, as the packages' programs do; glibc 2.27 and later can start
  # such a program on x86-64 and 64-bit ARM. CMake links a program whose
  # POSITION_INDEPENDENT_CODE is on with these options, -pie by default,
  # which after -static-pie would link the C library dynamically again.
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }"
                            PCTSWAP_CAN_LINK_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(NOT PCTSWAP_CAN_LINK_STATIC_PIE)
    message(FATAL_ERROR "PCTSWAP_STATIC: the C library here cannot be linked "
                        "into a static PIE (Debian: libc6-dev has it)")
  endif()
  set(CMAKE_CXX_LINK_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} -static-pie)
  set_property(TARGET pctswap PROPERTY POSITION_INDEPENDENT_CODE ON)
elseif(PCTSWAP_STATIC_CXX_RUNTIME)
  target_link_options(pctswap PRIVATE -static-libstdc++ -static-libgcc)
endif()
