# Project-wide warning and sanitizer flags, applied per target through kickabout_options.
add_library(kickabout_options INTERFACE)
target_compile_options(kickabout_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(KICKABOUT_SANITIZE)
  # float-cast-overflow is named on its own because GCC's "undefined" group leaves
  # it out; a float too big for the int it is cast to is how a script's huge wait
  # once turned into no wait at all. Nothing recovers: a finding fails its test.
  set(_kickabout_sanitizers -fsanitize=address,undefined,float-cast-overflow)
  target_compile_options(kickabout_options INTERFACE ${_kickabout_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(kickabout_options INTERFACE ${_kickabout_sanitizers})
endif()
