# Cross-compiles for IBM Z Linux (Debian s390x) with Debian's
# g++-s390x-linux-gnu: a big-endian machine, so that nothing comes to depend
# on the byte order. Tests run under qemu-s390x-static (package
# qemu-user-static).
set(VOLD_KRT_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VOLD_KRT_DEB_ARCH s390x)
set(VOLD_KRT_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
