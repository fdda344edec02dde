# install.cmake -- what `cmake --install` puts where, and the Debian package.
include(GNUInstallDirs)

set(MORVALTREK_DATA ${PROJECT_SOURCE_DIR}/data)

# bin rather than games: /usr/games is not on every user's PATH.
install(TARGETS morvaltrek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${MORVALTREK_DATA}/morvaltrek.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The PNGs are made by tools/make_icon.py and kept in the source tree, so building needs no Python.
foreach(size 16 32 48 64 128)
  install(FILES ${MORVALTREK_DATA}/icons/morvaltrek-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME morvaltrek.png)
endforeach()

# Debian wants man pages gzip'd; -n leaves out name and time so the package is reproducible.
find_program(MORVALTREK_GZIP gzip)
if(MORVALTREK_GZIP)
  set(MORVALTREK_MAN ${CMAKE_CURRENT_BINARY_DIR}/morvaltrek.6)
  add_custom_command(
    OUTPUT ${MORVALTREK_MAN}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${MORVALTREK_DATA}/morvaltrek.6 ${MORVALTREK_MAN}
    COMMAND ${MORVALTREK_GZIP} -9nf ${MORVALTREK_MAN}
    DEPENDS ${MORVALTREK_DATA}/morvaltrek.6
    COMMENT "Compressing the man page"
    VERBATIM)
  add_custom_target(morvaltrek_man ALL DEPENDS ${MORVALTREK_MAN}.gz)
  install(FILES ${MORVALTREK_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  install(FILES ${MORVALTREK_DATA}/morvaltrek.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvaltrek)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Morvaltrek developers <dev@morvaltrek.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game: lead a crawling line into a disc")
# The long description; CPack puts the summary above it and a space before every line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A white line crawls down the screen and runs along red lines like a fuse.
Draw red rails with the mouse to lead it into the yellow disc before it
leaves the field; every level scatters more red lines of its own.
The game speaks German.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (from dpkg-dev) finds the libraries and their lowest versions from the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
