#pragma once
// An environment variable set for one test (or unset, with nullptr), with the
// old value put back afterwards.
#include <SDL.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace kick::test {

class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = SDL_getenv(name)) old_ = old;
    if (value)
      SDL_setenv(name, value, 1);
    else
      unsetenv(name);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;
  ~EnvVar() {
    if (old_)
      SDL_setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace kick::test
