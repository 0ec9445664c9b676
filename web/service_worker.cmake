# Writes sw.js from its template: the cache named after the build (a hash
# of every file the page loads) and the list of those files.
#   cmake -DTEMPLATE=sw.js.in -DOUTPUT=sw.js -DFOLDER=dir -DFILES="a;b" -P service_worker.cmake
set(hashes "")
set(quoted "'./'")
foreach(name IN LISTS FILES)
  file(SHA256 ${FOLDER}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND quoted ", '${name}'")
endforeach()
string(SHA256 build "${hashes}")
string(SUBSTRING ${build} 0 16 NOVAROUTE_BUILD_ID)
set(NOVAROUTE_CACHED_FILES ${quoted})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
