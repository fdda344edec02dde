# install.cmake -- what `cmake --install` puts where, and the Debian package.
include(GNUInstallDirs)

set(MORVALTREK_DATA ${PROJECT_SOURCE_DIR}/data)

# bin by default: /usr/local/games is not on every user's PATH. The Debian package is built with
# CMAKE_INSTALL_BINDIR=games (tools/check_deb.sh), since Debian keeps games in /usr/games, which its
# desktop sessions and login shells have on the PATH.
install(TARGETS morvaltrek RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the compilers' version notes, as Debian's own packages do.
if(CMAKE_OBJCOPY)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:morvaltrek>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endif()

# The desktop entry and the AppStream metadata share one id, the reverse of the project's domain,
# as AppStream asks; software centres find the game through the metadata.
set(MORVALTREK_ID invalid.morvaltrek.morvaltrek)
# The menu starts the game through a small launcher that plays in the game's own data folder (see
# packaging/morvaltrek-menu.in); both know the installed paths, so they are made for the prefix
# the build is configured with.
set(MORVALTREK_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}/morvaltrek)
set(MORVALTREK_MENU ${CMAKE_INSTALL_FULL_LIBEXECDIR}/morvaltrek/morvaltrek-menu)
configure_file(${PROJECT_SOURCE_DIR}/packaging/morvaltrek-menu.in ${CMAKE_CURRENT_BINARY_DIR}/morvaltrek-menu @ONLY)
configure_file(${MORVALTREK_DATA}/${MORVALTREK_ID}.desktop.in ${CMAKE_CURRENT_BINARY_DIR}/${MORVALTREK_ID}.desktop
               @ONLY)
install(PROGRAMS ${CMAKE_CURRENT_BINARY_DIR}/morvaltrek-menu DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/morvaltrek)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${MORVALTREK_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MORVALTREK_DATA}/${MORVALTREK_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons are made by tools/make_icon.py, each size drawn for itself, and kept in the source
# tree, so building needs no Python.
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${MORVALTREK_DATA}/icons/morvaltrek-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME morvaltrek.png)
endforeach()
install(FILES ${MORVALTREK_DATA}/icons/morvaltrek.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants man pages and changelogs gzip'd; -n leaves out name and time so the package is
# reproducible. Without gzip they are installed as they are.
find_program(MORVALTREK_GZIP gzip)
function(morvaltrek_install_gzipped source name destination)
  if(NOT MORVALTREK_GZIP)
    install(FILES ${source} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/gz/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${MORVALTREK_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  add_custom_target(morvaltrek_gz_${name} ALL DEPENDS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

morvaltrek_install_gzipped(${MORVALTREK_DATA}/morvaltrek.6 morvaltrek.6 ${CMAKE_INSTALL_MANDIR}/man6)

# The copyright file names the licence of every part (the font is made from Debian's console
# fonts); the changelog is Debian's kind, named as for a package that is its own upstream.
set(MORVALTREK_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${MORVALTREK_PACKAGING}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
morvaltrek_install_gzipped(${MORVALTREK_PACKAGING}/changelog changelog ${CMAKE_INSTALL_DOCDIR})
# Read only by lintian, where it checks the package; each override says why beside it.
install(FILES ${MORVALTREK_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME morvaltrek)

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
# On a Wayland desktop that leaves a window's title bar and close box to the program (GNOME, Weston),
# libdecor's plugin draws them; without it the window has none.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
