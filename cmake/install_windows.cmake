# What the Windows zip (`cpack -G ZIP` in the MinGW build) holds, in one
# folder: vold_krt.exe at the top, where a user runs it, with the README
# and the pages of doc/ it links, the licence, the examples and, when the
# build is given one, the browser page. No manual page: Windows has no man.
install(TARGETS vold_krt RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(FILES ${VOLD_KRT_DOC_PAGES} DESTINATION doc)
install(FILES ${PROJECT_SOURCE_DIR}/examples/Options.txt ${PROJECT_SOURCE_DIR}/examples/VoldPack.hex
              ${PROJECT_SOURCE_DIR}/examples/club.csv
        DESTINATION examples)
if(VOLD_KRT_PAGE)
  install(FILES ${VOLD_KRT_PAGE} DESTINATION .)
endif()
