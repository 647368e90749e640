# Run by cpack after installing into its staging folder. Debian keeps games
# in /usr/games, its manual pages compressed and the licence text in the
# copyright file alone; the program still finds its data there, in
# ../share/quorblestration9 beside its folder.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(_usr "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr")
if(NOT EXISTS "${_usr}/bin/quorblestration9")
  message(FATAL_ERROR "deb layout: ${_usr}/bin/quorblestration9 is missing")
endif()
file(MAKE_DIRECTORY "${_usr}/games")
file(RENAME "${_usr}/bin/quorblestration9" "${_usr}/games/quorblestration9")
file(REMOVE_RECURSE "${_usr}/bin")
execute_process(COMMAND gzip -9n "${_usr}/share/man/man6/quorblestration9.6" RESULT_VARIABLE _gzip)
if(NOT _gzip EQUAL 0)
  message(FATAL_ERROR "deb layout: cannot compress the manual page")
endif()
file(REMOVE "${_usr}/share/doc/quorblestration9/LICENSE")
