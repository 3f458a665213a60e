# 32-bit ARM (armv7 hard-float) with Debian's g++-arm-linux-gnueabihf and the :armhf development
# packages:
#   cmake -S . -B build/armhf --toolchain cmake/toolchains/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(TOVA_TRIPLE arm-linux-gnueabihf)
set(TOVA_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
