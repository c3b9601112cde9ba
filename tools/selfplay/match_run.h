#pragma once
/// One whole match of the scripted person against the computer, in process and
/// headless, with its referee's notes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "tools/selfplay/watch.h"

namespace kick {
class Engine;
}

namespace kick::selfplay {

struct MatchReport {
  std::uint64_t seed = 0;
  int goalsPerson = 0, goalsComputer = 0;
  Incidents incidents;
  int jumps = 0, headers = 0, shots = 0, pushes = 0;  // the person's, that took
  int computerShots = 0, computerJumps = 0, computerPushes = 0;
  /// Pushes of either side whose throw was measured half a second later, those
  /// that put less than a unit more between the two, and the least that one did;
  /// throws that ended against a side wall are counted apart.
  int throwsMeasured = 0, shortThrows = 0, throwsAtWall = 0;
  float leastThrow = 1e9f;
  double gameSeconds = 0;
  double wallSeconds = 0;
};

/// Moments worth a picture, for the screenshot run.
enum class Moment { Jump, Header, Push, Goal };
const char* MomentName(Moment m);

struct MatchConfig {
  std::filesystem::path assets;
  std::string scene = "Game";
  /// Which of the tricks in tricks.h plays the left side.
  std::string policy = "human";
  int fps = 60;
  /// Where to write a line every `traceEvery` frames (positions and
  /// velocities), to look at one match closely; none when null.
  std::FILE* trace = nullptr;
  int traceEvery = 15;  // frames between trace lines
  /// Called a few frames after each moment, with the engine as it stands.
  std::function<void(Moment, Engine&)> onMoment;
};

/// Plays one match to its final whistle. Throws std::runtime_error when the
/// scene does not load or lacks what the person needs.
MatchReport PlayMatch(const MatchConfig& config, std::uint64_t seed);

}  // namespace kick::selfplay
