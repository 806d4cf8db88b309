# Cross-compiles for 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64)
# with Debian's g++-aarch64-linux-gnu. Tests run under qemu-aarch64-static
# (package qemu-user-static).
set(VOLD_KRT_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VOLD_KRT_DEB_ARCH arm64)
set(VOLD_KRT_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
