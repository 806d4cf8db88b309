# The Debian package, built with `cpack -G DEB` from what cmake/install.cmake
# installs, for the build machine's architecture or, in a cross build, for
# the toolchain file's; and the Windows zip, with `cpack -G ZIP` in the
# MinGW build. It passes lintian without errors or warnings; set
# VOLD_KRT_MAINTAINER to whoever publishes it.
set(CPACK_PACKAGE_NAME "vold-krt")
set(CPACK_PACKAGE_VENDOR "vold_krt developers")
set(CPACK_PACKAGE_CONTACT "${VOLD_KRT_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VOLD_KRT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write device parameters into an Intel HEX program image")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION
    "vold_krt reads a device's parameters (two calls with SSIDs, a message text,
an object name, a suspend time and two flag bytes) from a plain-text parameter
file, writes them into a copy of the device's program image (Intel HEX) and
writes the new image with valid record checksums. An existing target is
replaced only by a complete new image.")
# Where Debian files software for amateur radio.
set(CPACK_DEBIAN_PACKAGE_SECTION "hamradio")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
find_program(VOLD_KRT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_CROSSCOMPILING AND VOLD_KRT_DEB_ARCH)
  # A cross build (a toolchain file of cmake/ for Debian's cross compilers)
  # makes a package for the architecture it builds for. dpkg-shlibdeps knows
  # only the libraries of the build machine's architecture, so the Depends
  # line says what the build was linked with: the cross C library's version
  # (its features.h), and the compiler's libstdc++.
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${VOLD_KRT_DEB_ARCH})
  file(STRINGS ${CMAKE_FIND_ROOT_PATH}/include/features.h VOLD_KRT_GLIBC_LINES
       REGEX "^#define[ \t]+__GLIBC(_MINOR)?__[ \t]+[0-9]+")
  string(REGEX REPLACE ".*__GLIBC__[ \t]+([0-9]+).*" "\\1" VOLD_KRT_GLIBC_MAJOR
         "${VOLD_KRT_GLIBC_LINES}")
  string(REGEX REPLACE ".*__GLIBC_MINOR__[ \t]+([0-9]+).*" "\\1" VOLD_KRT_GLIBC_MINOR
         "${VOLD_KRT_GLIBC_LINES}")
  string(REGEX MATCH "^[0-9]+" VOLD_KRT_GCC_MAJOR "${CMAKE_CXX_COMPILER_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= ${VOLD_KRT_GLIBC_MAJOR}.${VOLD_KRT_GLIBC_MINOR}), libgcc-s1 (>= 3.0), libstdc++6 (>= ${VOLD_KRT_GCC_MAJOR})")
elseif(VOLD_KRT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
if(WIN32)
  # The zip of cmake/install_windows.cmake unpacks to one folder,
  # vold-krt-2.2-win64.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "vold-krt-${PROJECT_VERSION}-win64")
endif()
include(CPack)
