# Settings of the browser build, included by the top CMakeLists.txt under
# emscripten only. browser/build-deps has built SDL2, SDL2_image, SDL2_ttf,
# SDL2_mixer, FreeType, Box2D and nlohmann-json from Debian's sources into
# KICKABOUT_WEB_DEPS; emscripten's own SDL config (in its library folder)
# would map to a port that downloads, so the packages are found there only.
set(KICKABOUT_WEB_DEPS "" CACHE PATH "prefix of the libraries browser/build-deps built")
set(KICKABOUT_WEB_ASSETS "" CACHE PATH "asset folder of a native build, packed with the page")
if(NOT KICKABOUT_WEB_DEPS OR NOT EXISTS "${KICKABOUT_WEB_DEPS}/lib/cmake/SDL2")
  message(FATAL_ERROR "KICKABOUT_WEB_DEPS must name the prefix browser/build-deps filled (./web does it all)")
endif()
list(PREPEND CMAKE_FIND_ROOT_PATH "${KICKABOUT_WEB_DEPS}")
list(PREPEND CMAKE_PREFIX_PATH "${KICKABOUT_WEB_DEPS}")
foreach(pkg SDL2 SDL2_image SDL2_ttf SDL2_mixer box2d freetype)
  set(${pkg}_DIR "${KICKABOUT_WEB_DEPS}/lib/cmake/${pkg}" CACHE PATH "" FORCE)
endforeach()
set(nlohmann_json_DIR "${KICKABOUT_WEB_DEPS}/share/cmake/nlohmann_json" CACHE PATH "" FORCE)

# The engine throws and catches (every hook runs guarded); emscripten turns
# catching off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Debian's emscripten ships libc++ 13, which lacks a few C++20 pieces the engine
# uses: <coroutine> (it has only <experimental/coroutine>), std::bit_cast and
# floating-point to_chars/from_chars. browser/compat has them, for that library only
# (each header steps aside for a library that has them).
include(CheckIncludeFileCXX)
set(CMAKE_REQUIRED_FLAGS "-std=c++20")
check_include_file_cxx(coroutine KICKABOUT_HAVE_COROUTINE_HEADER)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT KICKABOUT_HAVE_COROUTINE_HEADER)
  include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
endif()

# Static-only builds of the SDL libraries name their targets <lib>::<lib>-static;
# the game links <lib>::<lib>, as Debian's shared packages call them.
find_package(SDL2 REQUIRED CONFIG)
foreach(lib SDL2_image SDL2_ttf SDL2_mixer)
  find_package(${lib} REQUIRED CONFIG)
  if(NOT TARGET ${lib}::${lib} AND TARGET ${lib}::${lib}-static)
    add_library(${lib}::${lib} INTERFACE IMPORTED)
    set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
  endif()
endforeach()
