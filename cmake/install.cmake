# What `cmake --install` puts in place, and so what the packages hold: the
# tool, its manual page, under share/doc/vold-krt the README with the pages
# of doc/ it links, the licence and the changelog in the form Debian expects
# and the examples, and the browser page in share/vold-krt when the build is
# given one. Windows has a layout of its own (cmake/install_windows.cmake).
include(GNUInstallDirs)

# The reference the README links: doc/*.md and the page's screenshot.
file(GLOB VOLD_KRT_DOC_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/*.md)
list(APPEND VOLD_KRT_DOC_PAGES ${PROJECT_SOURCE_DIR}/doc/page.png)

# The native build does not make the page: Emscripten does (doc/page.md).
set(VOLD_KRT_PAGE "" CACHE FILEPATH
    "The browser page built with Emscripten (vold_krt.html), to install with the tool")
if(VOLD_KRT_PAGE AND NOT EXISTS "${VOLD_KRT_PAGE}")
  message(FATAL_ERROR "VOLD_KRT_PAGE names ${VOLD_KRT_PAGE}, which does not exist")
endif()

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()

install(TARGETS vold_krt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# As Debian's dh_strip does: what the compiler and linker note about
# themselves is of no use to the program (install --strip, as cpack does).
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vold_krt\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")

find_program(VOLD_KRT_GZIP gzip)
if(VOLD_KRT_GZIP AND NOT WIN32)
  set(VOLD_KRT_GZIP_DEFAULT ON)
else()
  set(VOLD_KRT_GZIP_DEFAULT OFF)
endif()
option(VOLD_KRT_GZIP_MANUAL "Install the manual page and changelog gzipped, as man-db expects"
       ${VOLD_KRT_GZIP_DEFAULT})

# Compresses INPUT into OUTPUT at build time. -n leaves out the file name and
# time stamp, so the same input always gives the same bytes.
function(vold_krt_gzip target input output)
  get_filename_component(directory ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${VOLD_KRT_GZIP} -9n -c ${input} > ${output}
    DEPENDS ${input}
    COMMENT "Compressing ${output}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()

set(VOLD_KRT_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vold-krt)
set(VOLD_KRT_MAINTAINER "vold_krt developers <vold-krt@example.org>" CACHE STRING
    "Maintainer named in the package and its changelog: NAME <ADDRESS>")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)

# The licences as a machine-readable Debian copyright file: the tool's and
# that of fflate, which the page holds, are both Expat, whose text is
# written once, indented by one space, with an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE VOLD_KRT_LICENSE)
string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" VOLD_KRT_LICENSE
       "${VOLD_KRT_LICENSE}")
string(REGEX REPLACE "\n+$" "" VOLD_KRT_LICENSE "${VOLD_KRT_LICENSE}")
string(REPLACE "\n\n" "\n.\n" VOLD_KRT_LICENSE "${VOLD_KRT_LICENSE}")
string(REPLACE "\n" "\n " VOLD_KRT_LICENSE " ${VOLD_KRT_LICENSE}")
file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vold_krt

Files: *
Copyright: 2026 vold_krt developers
License: Expat

Files: web/third_party/fflate/*
Copyright: 2026 Arjun Barrett
License: Expat
Comment: fflate 0.8.4, the zip writer that the browser page holds

License: Expat
${VOLD_KRT_LICENSE}
")
install(FILES ${PROJECT_BINARY_DIR}/debian/copyright DESTINATION ${VOLD_KRT_DOCDIR})

if(VOLD_KRT_GZIP_MANUAL)
  vold_krt_gzip(vold_krt_manual ${PROJECT_SOURCE_DIR}/doc/vold_krt.1
                ${PROJECT_BINARY_DIR}/doc/vold_krt.1.gz)
  vold_krt_gzip(vold_krt_changelog ${PROJECT_BINARY_DIR}/debian/changelog
                ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/doc/vold_krt.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${VOLD_KRT_DOCDIR})
else()
  install(FILES ${PROJECT_SOURCE_DIR}/doc/vold_krt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog DESTINATION ${VOLD_KRT_DOCDIR})
endif()

# The README and the pages it links, side by side in one folder as Debian
# keeps a package's documents (lintian takes a doc/ under share/doc/vold-krt
# for a repeated path), so links between them lose their doc/ and ../ parts.
foreach(page ${PROJECT_SOURCE_DIR}/README.md ${VOLD_KRT_DOC_PAGES})
  get_filename_component(name ${page} NAME)
  if(name MATCHES "[.]md$")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
    file(READ ${page} text)
    string(REPLACE "](doc/" "](" text "${text}")
    string(REPLACE "](../" "](" text "${text}")
    file(WRITE ${PROJECT_BINARY_DIR}/doc-installed/${name} "${text}")
    set(page ${PROJECT_BINARY_DIR}/doc-installed/${name})
  endif()
  install(FILES ${page} DESTINATION ${VOLD_KRT_DOCDIR})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/examples/Options.txt ${PROJECT_SOURCE_DIR}/examples/VoldPack.hex
              ${PROJECT_SOURCE_DIR}/examples/club.csv
        DESTINATION ${VOLD_KRT_DOCDIR}/examples)
set(VOLD_KRT_LINTIAN_OVERRIDES "")
if(VOLD_KRT_HARDEN)
  # The tool is built with _FORTIFY_SOURCE (CI checks the flags), but each
  # of its calls that glibc could check has a size known only at run time
  # or proven at compile time, so none is left for lintian to see checked.
  string(APPEND VOLD_KRT_LINTIAN_OVERRIDES
         "# Built with -D_FORTIFY_SOURCE=2; no call is left that glibc checks.\n"
         "vold-krt: hardening-no-fortify-functions [usr/bin/vold_krt]\n")
endif()
if(VOLD_KRT_PAGE)
  install(FILES ${VOLD_KRT_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/vold-krt)
  # lintian takes any HTML file for documentation; the page is the program.
  string(APPEND VOLD_KRT_LINTIAN_OVERRIDES
         "# The browser page is the tool itself, run in a browser, not its documentation.\n"
         "vold-krt: package-contains-documentation-outside-usr-share-doc "
         "[usr/share/vold-krt/vold_krt.html]\n")
endif()
if(VOLD_KRT_LINTIAN_OVERRIDES)
  file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides "${VOLD_KRT_LINTIAN_OVERRIDES}")
  install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vold-krt)
endif()
