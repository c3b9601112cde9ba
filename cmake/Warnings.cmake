# Project-wide warning and sanitizer flags, applied per target through kickabout_options.
add_library(kickabout_options INTERFACE)
target_compile_options(kickabout_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
if(KICKABOUT_SANITIZE)
  target_compile_options(kickabout_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(kickabout_options INTERFACE -fsanitize=address,undefined)
endif()
