# What an installation holds besides the programs, and the packages made of it:
#   bin/                            the programs (installed by their own folders)
#   share/man/man1/                 textdump.1, flatimg.1 (not on Windows, which has no man)
#   share/doc/pc98-text-tools/      the users' guide, the licence and the bundled example
# A package is that tree in one archive: .tar.gz on Linux, .zip on Windows.
set(TOOLS_DOC_DIR share/doc/${PROJECT_NAME})

if(NOT WIN32)
  install(FILES docs/man/textdump.1 docs/man/flatimg.1 DESTINATION share/man/man1)
endif()
install(FILES docs/users-guide.md docs/flatimg-dialog.png docs/textdump-map.png DESTINATION ${TOOLS_DOC_DIR})
install(FILES LICENSE DESTINATION ${TOOLS_DOC_DIR})

# The example's image is kept as reviewable hexadecimal text; an installed example is
# ready to run, so it carries the image itself, written by hexbytes. A cross build cannot
# run a hexbytes of its own making: it is handed one built for the building machine
# (HOST_HEXBYTES, as scripts/package.sh does), and without one its example has no image.
set(example_image ${PROJECT_BINARY_DIR}/example/game.bin)
if(CMAKE_CROSSCOMPILING)
  set(HOST_HEXBYTES "" CACHE FILEPATH "hexbytes built for the building machine")
  set(hexbytes_program ${HOST_HEXBYTES})
else()
  set(hexbytes_program $<TARGET_FILE:hexbytes>)
  set(hexbytes_target hexbytes)
endif()
if(hexbytes_program)
  add_custom_command(
    OUTPUT ${example_image}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/example
    COMMAND ${hexbytes_program} ${PROJECT_SOURCE_DIR}/examples/game.bin.hex ${example_image}
    DEPENDS ${PROJECT_SOURCE_DIR}/examples/game.bin.hex ${HOST_HEXBYTES} ${hexbytes_target}
    COMMENT "Writing the example image")
  add_custom_target(example_image ALL DEPENDS ${example_image})
  install(FILES ${example_image} DESTINATION ${TOOLS_DOC_DIR}/example)
else()
  message(STATUS "No HOST_HEXBYTES given: the installed example has no image")
endif()
install(FILES examples/script.txt examples/table.tbl examples/rewind.txt
        DESTINATION ${TOOLS_DOC_DIR}/example)
install(FILES examples/expected/listing.txt examples/expected/stdout examples/expected/stderr
              examples/expected/status DESTINATION ${TOOLS_DOC_DIR}/example/expected)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the textdump and Flatimg authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "textdump lists the texts of ROM and disk images; Flatimg turns PC-98 floppy images into xdf")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
# Only what the install rules above and the programs' folders name; no test programs.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
