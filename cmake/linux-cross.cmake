# What the Linux cross builds share. A toolchain file sets
# CMAKE_SYSTEM_PROCESSOR and PCTSWAP_TARGET (the GNU triplet of Debian's cross
# compiler) and includes this one. Programs built for the target run under
# qemu-user, with the target's C library from Debian's cross packages.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${PCTSWAP_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${PCTSWAP_TARGET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PCTSWAP_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs the target's tests through this, and so may anyone:
# qemu-aarch64 -L /usr/aarch64-linux-gnu PROGRAM ARGS.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}
    -L /usr/${PCTSWAP_TARGET})
