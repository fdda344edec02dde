# windows.cmake -- the Windows program: one statically linked morvaltrek.exe with its icon, manifest
# and version information, and the zip a player unpacks (`cmake --build . --target windows_zip`).
set(MORVALTREK_WINDOWS ${PROJECT_SOURCE_DIR}/packaging/windows)
set(MORVALTREK_ICO ${PROJECT_SOURCE_DIR}/data/icons/morvaltrek.ico)
set(MORVALTREK_MANIFEST ${MORVALTREK_WINDOWS}/morvaltrek.manifest)
configure_file(${MORVALTREK_WINDOWS}/morvaltrek.rc.in ${CMAKE_CURRENT_BINARY_DIR}/morvaltrek.rc @ONLY)
target_sources(morvaltrek PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/morvaltrek.rc)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/morvaltrek.rc PROPERTIES
  OBJECT_DEPENDS "${MORVALTREK_ICO};${MORVALTREK_MANIFEST}")
# A windowed program (no console opens when it is double-clicked), with the C++ runtime and the
# threads library linked in: no DLL beside the .exe.
set_target_properties(morvaltrek PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(morvaltrek PRIVATE -static -static-libgcc -static-libstdc++)

# The zip: the program, a short README.txt, the licence, and the notices of what is linked in.
# SDL2's licence comes from the source it was built from (MORVALTREK_SDL_SOURCE), the MinGW-w64
# runtime's from Debian's copyright files of the compiler and its runtime.
set(MORVALTREK_SDL_SOURCE "" CACHE PATH "The SDL2 source the Windows build was linked with")
set(ZIP_NAME morvaltrek-${PROJECT_VERSION}-windows-x64)
set(ZIP_DIR ${CMAKE_CURRENT_BINARY_DIR}/${ZIP_NAME})
# The README's heading names the version, and its underline is as long as the heading.
set(README_TITLE "Morvaltrek ${PROJECT_VERSION} for Windows (64-bit)")
string(LENGTH "${README_TITLE}" title_length)
string(REPEAT "=" ${title_length} README_UNDERLINE)
configure_file(${MORVALTREK_WINDOWS}/README.txt.in ${CMAKE_CURRENT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
set(NOTICES
  ${PROJECT_SOURCE_DIR}/packaging/copyright morvaltrek-and-font.txt
  ${MORVALTREK_SDL_SOURCE}/LICENSE.txt SDL2.txt
  /usr/share/doc/mingw-w64-common/copyright mingw-w64-runtime.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright gcc-runtime.txt)
# The licence and the notices with Windows line ends, as README.txt has them.
set(CRLF ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
set(COPY_NOTICES)
set(NOTICE_FILES)
while(NOTICES)
  list(POP_FRONT NOTICES from to)
  list(APPEND COPY_NOTICES COMMAND ${CMAKE_COMMAND} -D FROM=${from} -D TO=${ZIP_DIR}/licences/${to} -P ${CRLF})
  list(APPEND NOTICE_FILES ${from})
endwhile()
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${ZIP_NAME}.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZIP_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIP_DIR}/licences
  COMMAND ${CMAKE_STRIP} -o ${ZIP_DIR}/morvaltrek.exe $<TARGET_FILE:morvaltrek>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${ZIP_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -D FROM=${PROJECT_SOURCE_DIR}/LICENSE -D TO=${ZIP_DIR}/LICENSE.txt -P ${CRLF}
  ${COPY_NOTICES}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${ZIP_NAME}.zip
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP_NAME}.zip --format=zip ${ZIP_NAME}
  DEPENDS morvaltrek ${CMAKE_CURRENT_BINARY_DIR}/README.txt ${PROJECT_SOURCE_DIR}/LICENSE ${NOTICE_FILES} ${CRLF}
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  VERBATIM)
add_custom_target(windows_zip ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${ZIP_NAME}.zip)
