# arm64 (aarch64) with Debian's g++-aarch64-linux-gnu and the :arm64 development packages:
#   cmake -S . -B build/arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVA_TRIPLE aarch64-linux-gnu)
set(TOVA_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
