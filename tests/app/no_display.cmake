# The game asked for a window where there is no display: it must say so in one
# line and exit with status 2, not run unseen; --headless still runs there.
# cmake -DGAME=path/to/kickabout -DWORK=scratch-folder -P no_display.cmake
set(prefs ${WORK}/no-display-prefs.json)
file(REMOVE ${prefs})

set(expected "kickabout: No display found: run with --headless to play without a window\n")
# The driver the tests use, and a machine where nothing says where a display is
# (SDL then falls back to its offscreen driver).
set(dummy SDL_VIDEODRIVER=dummy)
set(none --unset=SDL_VIDEODRIVER --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=WAYLAND_SOCKET --unset=XDG_RUNTIME_DIR)
foreach(how dummy none)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${${how}} SDL_AUDIODRIVER=dummy ${GAME} --frames 1 --prefs ${prefs}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc STREQUAL "2")
    message(FATAL_ERROR "windowed run without a display (${how}): exit status ${rc}, expected 2\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(NOT err STREQUAL expected OR NOT out STREQUAL "")
    message(FATAL_ERROR "windowed run without a display (${how}) should print exactly\n${expected}to stderr\ngot stdout: [${out}]\nstderr: [${err}]")
  endif()
  if(EXISTS ${prefs})
    message(FATAL_ERROR "a run that cannot start wrote its preferences: ${prefs}")
  endif()
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
          ${GAME} --headless --frames 1 --prefs ${prefs}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
file(REMOVE ${prefs})
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "--headless without a display: exit status ${rc}, expected 0\nstdout: ${out}\nstderr: ${err}")
endif()
