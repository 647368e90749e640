# Every font file the generators open, with the Debian package that has it.
# Configure checks them all, so a missing face stops the set-up here rather
# than a generator late in the build. Also runs on its own:
#   cmake -DQ9_FONT_DIRS=<folders> -P tools/fonts.cmake
# Sets Q9_FONT_<ROLE> to each file's path (printed when run on its own),
# Q9_FONT_FILES to all of them and Q9_FONT_DEFINITIONS to the compile
# definitions that hand them to the code.
set(Q9_FONTS
  SANS_BOLD         DejaVuSans-Bold.ttf          fonts-dejavu-core
  SANS              DejaVuSans.ttf               fonts-dejavu-core
  MONO              DejaVuSansMono.ttf           fonts-dejavu-core
  MONO_BOLD         DejaVuSansMono-Bold.ttf      fonts-dejavu-core
  CONDENSED_BOLD    DejaVuSansCondensed-Bold.ttf fonts-dejavu-extra
  EXTRA_LIGHT       DejaVuSans-ExtraLight.ttf    fonts-dejavu-extra
  SERIF_BOLD_ITALIC DejaVuSerif-BoldItalic.ttf   fonts-dejavu-extra)
# Debian's folder first; the others are where other distributions keep DejaVu.
if(NOT DEFINED Q9_FONT_DIRS)
  set(Q9_FONT_DIRS /usr/share/fonts/truetype/dejavu /usr/share/fonts/dejavu /usr/share/fonts/TTF)
endif()

set(Q9_FONT_FILES "")
set(Q9_FONT_DEFINITIONS "")
set(_q9_missing "")
set(_q9_missing_packages "")
list(LENGTH Q9_FONTS _q9_count)
math(EXPR _q9_last "${_q9_count} - 1")
foreach(_q9_i RANGE 0 ${_q9_last} 3)
  math(EXPR _q9_f "${_q9_i} + 1")
  math(EXPR _q9_p "${_q9_i} + 2")
  list(GET Q9_FONTS ${_q9_i} _q9_role)
  list(GET Q9_FONTS ${_q9_f} _q9_file)
  list(GET Q9_FONTS ${_q9_p} _q9_package)
  set(Q9_FONT_${_q9_role} "")
  foreach(_q9_dir IN LISTS Q9_FONT_DIRS)
    if(EXISTS "${_q9_dir}/${_q9_file}")
      set(Q9_FONT_${_q9_role} "${_q9_dir}/${_q9_file}")
      break()
    endif()
  endforeach()
  if(Q9_FONT_${_q9_role})
    list(APPEND Q9_FONT_FILES "${Q9_FONT_${_q9_role}}")
    list(APPEND Q9_FONT_DEFINITIONS "Q9_FONT_${_q9_role}=\"${Q9_FONT_${_q9_role}}\"")
    if(CMAKE_SCRIPT_MODE_FILE)
      message("Q9_FONT_${_q9_role}=${Q9_FONT_${_q9_role}}")
    endif()
  else()
    list(APPEND _q9_missing "  ${_q9_file} (Debian package ${_q9_package})")
    list(APPEND _q9_missing_packages ${_q9_package})
  endif()
endforeach()

if(_q9_missing)
  list(REMOVE_DUPLICATES _q9_missing_packages)
  list(JOIN _q9_missing "\n" _q9_lines)
  list(JOIN _q9_missing_packages " " _q9_packages)
  list(JOIN Q9_FONT_DIRS ", " _q9_dirs)
  message(FATAL_ERROR "Font files the asset generators need are not in ${_q9_dirs}:\n"
    "${_q9_lines}\n"
    "On Debian or Ubuntu: sudo apt-get install ${_q9_packages}\n"
    "(or name the folders that hold them with -DQ9_FONT_DIRS=...)")
endif()
