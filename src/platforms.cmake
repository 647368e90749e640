# The show's sources for one platform, chosen by folder: every module of
# src/ but the platform layer and the two entry points, then what all
# platforms share (the interfaces' own code in platform/), then each folder
# named (platform/sdl, platform/desktop, platform/web, ...), in order.
function(q9_show_sources out)
  set(src ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${src}/*.cpp)
  file(GLOB_RECURSE platform_layer CONFIGURE_DEPENDS ${src}/platform/*.cpp)
  list(REMOVE_ITEM sources ${platform_layer} ${src}/app/main.cpp ${src}/app/main_web.cpp)
  foreach(folder platform ${ARGN})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${src}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
