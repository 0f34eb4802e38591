# Cross-compiles pctswap for 64-bit ARM Linux with Debian's
# g++-aarch64-linux-gnu; its tests run under qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PCTSWAP_TARGET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
