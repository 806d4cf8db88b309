# Cross-compiles for 32-bit ARM Linux with hardware floating point (Raspberry
# Pi OS 32-bit, Debian armhf) with Debian's g++-arm-linux-gnueabihf. Tests
# run under qemu-arm-static (package qemu-user-static).
set(VOLD_KRT_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(VOLD_KRT_DEB_ARCH armhf)
set(VOLD_KRT_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
