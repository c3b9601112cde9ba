#pragma once
/// The soak: many whole matches and whole trips through the screens in one
/// process, with every control and panel button pressed at random, checking
/// that nothing breaks, leaks or drifts on the way.
#include <cstdint>
#include <filesystem>

namespace kick::selfplay {

struct SoakConfig {
  std::filesystem::path assets;
  int matches = 200;
  int journeys = 50;
  std::uint64_t seed = 1;
  bool quiet = false;
};

/// Runs the soak and prints its figures; returns the exit status (0 when every
/// check held).
int RunSoak(const SoakConfig& config);

}  // namespace kick::selfplay
