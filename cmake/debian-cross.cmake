# What the toolchain files for Debian's cross compilers share: the compilers
# named by the GNU triplet, the foreign libraries under /usr/TRIPLET, the
# Debian architecture the package is built for, and qemu-user to run the
# tests. The including file sets VOLD_KRT_TRIPLET, CMAKE_SYSTEM_PROCESSOR,
# VOLD_KRT_DEB_ARCH and VOLD_KRT_QEMU.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${VOLD_KRT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VOLD_KRT_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${VOLD_KRT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The package's Architecture field (cmake/packaging.cmake).
set(VOLD_KRT_DEB_ARCH ${VOLD_KRT_DEB_ARCH} CACHE STRING "Debian architecture of the package")
# qemu-user runs the foreign programs: the tests, and through them the tool
# (binfmt_misc may be missing). -L points it at the foreign dynamic loader.
find_program(VOLD_KRT_QEMU_PROGRAM ${VOLD_KRT_QEMU})
if(VOLD_KRT_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VOLD_KRT_QEMU_PROGRAM} -L /usr/${VOLD_KRT_TRIPLET})
endif()
