# Cross-compiles pctswap for IBM Z (s390x), a big-endian CPU, with Debian's
# g++-s390x-linux-gnu; its tests run under qemu-s390x (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PCTSWAP_TARGET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
