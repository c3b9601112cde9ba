# The engine's and the game's libraries, each the files of one folder, and the
# direction between them: a library's files include only headers of its own
# folder and of the libraries it links (directly or through them).
#
#   kickabout_layer(target folder)   records a library's folder
#   kickabout_game_library(name folder LINKS...)  a game folder's static library
#   kickabout_check_layers()         after every library is made: refuses a
#                                    cycle at configure time, writes the table
#                                    the layers test checks the includes against
set_property(GLOBAL PROPERTY KICKABOUT_LAYERS "")

function(kickabout_layer target folder)
  set_property(GLOBAL APPEND PROPERTY KICKABOUT_LAYERS ${target})
  set_property(TARGET ${target} PROPERTY KICKABOUT_FOLDER ${folder})
endfunction()

function(kickabout_game_library name folder)
  cmake_parse_arguments(arg "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LINKS} kickabout_platform PRIVATE kickabout_options)
  # Nearly every game file starts from the engine's headers; parse them once
  # for all the game's libraries.
  get_property(pch GLOBAL PROPERTY KICKABOUT_GAME_PCH)
  if(pch)
    target_precompile_headers(${name} REUSE_FROM ${pch})
  else()
    target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/platform/engine.h"
                              "${PROJECT_SOURCE_DIR}/platform/object.h" "${PROJECT_SOURCE_DIR}/platform/ui.h")
    set_property(GLOBAL PROPERTY KICKABOUT_GAME_PCH ${name})
  endif()
  kickabout_layer(${name} ${folder})
endfunction()

# The recorded libraries a target links, directly or through other targets.
function(_kickabout_layer_closure target out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    get_target_property(links ${t} LINK_LIBRARIES)
    get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
    foreach(l IN LISTS links ilinks)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(NOT "${l}" STREQUAL "" AND TARGET "${l}" AND NOT "${l}" IN_LIST seen)
        list(APPEND seen ${l})
        list(APPEND todo ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(kickabout_check_layers)
  get_property(layers GLOBAL PROPERTY KICKABOUT_LAYERS)
  set(table "")
  foreach(t IN LISTS layers)
    _kickabout_layer_closure(${t} below)
    if(t IN_LIST below)
      set(through "")
      foreach(b IN LISTS below)
        if(b IN_LIST layers AND NOT b STREQUAL t)
          list(APPEND through ${b})
        endif()
      endforeach()
      list(JOIN through ", " through)
      message(FATAL_ERROR "library ${t} links itself (through ${through}): the layers must not form a cycle")
    endif()
    get_target_property(folder ${t} KICKABOUT_FOLDER)
    set(allowed "")
    foreach(b IN LISTS below)
      if(b IN_LIST layers)
        get_target_property(f ${b} KICKABOUT_FOLDER)
        list(APPEND allowed ${f})
      endif()
    endforeach()
    list(SORT allowed)
    list(JOIN allowed " " allowed)
    string(APPEND table "${folder}: ${allowed}\n")
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/layers.txt)
  file(WRITE ${file} "${table}")
  set(check ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake)
  # At configure time too, so a wrong include fails before anything compiles.
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${file} -DSOURCE=${PROJECT_SOURCE_DIR} -P ${check}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the layers check failed (above)")
  endif()
  if(KICKABOUT_BUILD_TESTS)
    add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DLAYERS=${file} -DSOURCE=${PROJECT_SOURCE_DIR} -P ${check})
  endif()
endfunction()
