# The protections that Debian's own packages get from dpkg-buildflags, for
# pctswap on Linux and the other Unix systems: a stack protector, the checked
# forms of the C library's calls (_FORTIFY_SOURCE), relocations made
# read-only and bound at start-up (RELRO with BIND_NOW), and a
# position-independent program, so that its addresses differ from run to run.
# hardening-check reports them on the packaged program (.ci/dist.sh).
#
# pctswap.exe, built by MinGW-w64, gets the same stack protector and
# _FORTIFY_SOURCE; the linker already marks it for ASLR with high entropy and
# for DEP, the Windows forms of the rest. The checked calls of
# _FORTIFY_SOURCE come from MinGW's libssp, linked in like the rest of the
# runtime, and the stack protector's guard from the program itself
# (windows-package.cmake), so that it still needs no DLL but Windows' own.
# .ci/dist.sh checks the flags of every compile and the .exe's marks and
# DLLs.
if(APPLE OR MSVC OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   OR PCTSWAP_SANITIZE OR PCTSWAP_BUILD_FUZZERS)
  return()
endif()

# A compiler that sets _FORTIFY_SOURCE itself, as some distributions' do,
# keeps its own level.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE
#error
#endif
int main() { return 0; }" PCTSWAP_FORTIFY_LEFT_TO_US)
unset(CMAKE_REQUIRED_FLAGS)

pctswap_program_targets(program_targets)
foreach(target IN LISTS program_targets)
  target_compile_options(${target} PRIVATE -fstack-protector-strong)
  if(PCTSWAP_FORTIFY_LEFT_TO_US)
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
  endif()
endforeach()

if(WIN32)
  # The flag at the link brings in libssp, static as the toolchain links
  # everything, for whatever links these libraries: the tests as well.
  foreach(target IN LISTS program_targets)
    target_link_options(${target} PUBLIC -fstack-protector-strong)
  endforeach()
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
foreach(target IN LISTS program_targets)
  set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE ON)
endforeach()
target_link_options(pctswap PRIVATE -Wl,-z,relro -Wl,-z,now)
