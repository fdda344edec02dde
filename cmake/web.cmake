# web.cmake -- the browser's program: the static folder for any web server (`make web`), with the
# page, the loader, the module, and what makes the page installable and playable offline (manifest,
# icons, service worker). The game thread yields to the browser in every sleep (ASYNCIFY); the
# high-score file lives in the browser's storage (IDBFS, mounted by the page); at the end the
# runtime exits so the page can say so.
set(WEB_SITE ${CMAKE_CURRENT_BINARY_DIR}/site)
set_target_properties(morvaltrek PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE} SUFFIX .js)
target_link_options(morvaltrek PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']")
# The home screen's icons and the favicon are the game's own, drawn for these sizes with every
# other icon (tools/make_icon.py).
set(ICONS ${PROJECT_SOURCE_DIR}/data/icons)
set(WEB_ICONS ${WEB_SITE}/icon-192.png ${WEB_SITE}/icon-512.png ${WEB_SITE}/favicon.ico)
add_custom_command(OUTPUT ${WEB_ICONS}
  COMMAND ${CMAKE_COMMAND} -E copy ${ICONS}/morvaltrek-192.png ${WEB_SITE}/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy ${ICONS}/morvaltrek-512.png ${WEB_SITE}/icon-512.png
  COMMAND ${CMAKE_COMMAND} -E copy ${ICONS}/morvaltrek.ico ${WEB_SITE}/favicon.ico
  DEPENDS ${ICONS}/morvaltrek-192.png ${ICONS}/morvaltrek-512.png ${ICONS}/morvaltrek.ico
  VERBATIM)
# The page's files, and the offline worker stamped with this build's version: run on every
# build, and cheap, so a change to the page alone reaches the site too.
add_custom_target(web_site ALL
  COMMAND ${CMAKE_COMMAND} -DWEB_SOURCE=${PROJECT_SOURCE_DIR}/web -DWEB_SITE=${WEB_SITE}
          -DWEB_WORKER=${PROJECT_SOURCE_DIR}/web/sw.js -P ${PROJECT_SOURCE_DIR}/cmake/web_site.cmake
  DEPENDS ${WEB_ICONS}
  VERBATIM)
add_dependencies(web_site morvaltrek)

# The test build (MORVALTREK_TESTS, `make web-test` builds it in build-web-test) takes its seed
# from MORVALTREK_SEED as the desktop's does (game/chosen_seed_environment.cpp); its loader sets
# that from the page's address, ?seed=N. The player's build has neither.
if(MORVALTREK_TESTS)
  set(WEB_TEST_SEED ${PROJECT_SOURCE_DIR}/web/test_seed.js)
  target_link_options(morvaltrek PRIVATE "SHELL:--pre-js ${WEB_TEST_SEED}")
  set_property(TARGET morvaltrek APPEND PROPERTY LINK_DEPENDS ${WEB_TEST_SEED})
endif()
