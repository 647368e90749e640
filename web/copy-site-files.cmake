# Copies the show's files and its icon from the native build into the site
# and writes the list the page fetches them by, in the order the loading
# screen needs them: its own picture and the font first, the music last.
#   cmake -DASSETS=<native build> -DSITE=<site folder> -DLIST=<script> -P copy-site-files.cmake
file(GLOB data RELATIVE ${ASSETS} ${ASSETS}/data/*)
list(REMOVE_ITEM data data/loadingscreen.jpg)
list(SORT data)
set(files data/loadingscreen.jpg demofont.glf ${data} vemo.ogg)

set(entries "")
foreach(f ${files})
  if(NOT EXISTS ${ASSETS}/${f})
    message(FATAL_ERROR "${ASSETS}/${f} is missing: build the native `assets` target")
  endif()
  file(SIZE ${ASSETS}/${f} size)
  string(APPEND entries "  ['${f}', ${size}],\n")
  get_filename_component(dir ${SITE}/${f} DIRECTORY)
  file(COPY ${ASSETS}/${f} DESTINATION ${dir})
endforeach()

set(icon ${ASSETS}/packaging/icons/64x64/quorblestration9.png)
if(NOT EXISTS ${icon})
  message(FATAL_ERROR "${icon} is missing: build the native `q9_icon` target")
endif()
configure_file(${icon} ${SITE}/icon.png COPYONLY)

# Rewritten only when it changes, so an unchanged list does not relink.
set(script "// Made by web/copy-site-files.cmake: the show's files, path and size.\nModule.q9Files = [\n${entries}];\n")
set(old "")
if(EXISTS ${LIST})
  file(READ ${LIST} old)
endif()
if(NOT old STREQUAL script)
  file(WRITE ${LIST} "${script}")
endif()
