# Makes the app folder, APP_DIR, from the page, PAGE, and the files of
# SOURCE_DIR (this folder): index.html is the page with the app's manifest
# and its service worker named; the service worker's cache is named from a
# digest of the other files, so that each version of the app has its own.
# Run as cmake -DPAGE=... -DSOURCE_DIR=... -DAPP_DIR=... -P make_app.cmake.
file(MAKE_DIRECTORY "${APP_DIR}")
file(READ "${PAGE}" page)
string(REPLACE "</head>"
  "<link rel=\"manifest\" href=\"manifest.webmanifest\">\n<meta name=\"theme-color\" content=\"#0b5cad\">\n<link rel=\"icon\" href=\"icon-192.png\">\n</head>"
  page "${page}")
string(REPLACE "</body>"
  "<script>if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js');</script>\n</body>"
  page "${page}")
file(WRITE "${APP_DIR}/index.html" "${page}")
set(digested "${page}")
foreach(name manifest.webmanifest icon-192.png icon-512.png)
  configure_file("${SOURCE_DIR}/${name}" "${APP_DIR}/${name}" COPYONLY)
  file(SHA256 "${SOURCE_DIR}/${name}" digest)
  string(APPEND digested "${name} ${digest}\n")
endforeach()
file(READ "${SOURCE_DIR}/sw.js" worker)
string(APPEND digested "${worker}")
string(SHA256 digest "${digested}")
string(SUBSTRING "${digest}" 0 16 APP_DIGEST)
string(REPLACE "%APP_DIGEST%" "${APP_DIGEST}" worker "${worker}")
file(WRITE "${APP_DIR}/sw.js" "${worker}")
