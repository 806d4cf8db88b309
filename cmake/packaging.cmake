# The Debian package, built with `cpack -G DEB` from what cmake/install.cmake
# installs. It passes lintian without errors or warnings; set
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
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
find_program(VOLD_KRT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VOLD_KRT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
