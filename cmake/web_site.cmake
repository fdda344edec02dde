# web_site.cmake -- the browser's static folder completed: the page's files copied in, and the
# service worker stamped with a version made from everything it keeps, so that any change to the
# game or the page gives a new worker and a new cache.
#
# cmake [-DWEB_SOURCE=<web folder>] -DWEB_SITE=<site folder> -DWEB_WORKER=<sw.js> -P web_site.cmake
# Without WEB_SOURCE only the version is made anew, from the files the site holds; the offline
# test uses that on a changed copy of the site.
if(NOT WEB_SITE OR NOT WEB_WORKER)
  message(FATAL_ERROR "WEB_SITE and WEB_WORKER must be set")
endif()
if(WEB_SOURCE)
  foreach(file index.html scale.js keys.js manifest.webmanifest)
    file(COPY_FILE ${WEB_SOURCE}/${file} ${WEB_SITE}/${file} ONLY_IF_DIFFERENT)
  endforeach()
endif()
# The files the worker keeps (FILES in sw.js), but for the page's folder entry: a file added to
# the one list belongs in the other.
set(kept "")
foreach(file index.html scale.js keys.js morvaltrek.js morvaltrek.wasm manifest.webmanifest favicon.ico
             icon-192.png icon-512.png)
  file(SHA256 ${WEB_SITE}/${file} hash)
  string(APPEND kept "${hash} ${file}\n")
endforeach()
string(SHA256 version "${kept}")
string(SUBSTRING "${version}" 0 16 version)
file(READ ${WEB_WORKER} worker)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
# Written only when it changed, so that an unchanged build leaves the worker as it was.
file(CONFIGURE OUTPUT ${WEB_SITE}/sw.js CONTENT "${worker}" @ONLY)
