#pragma once
// Helpers shared by the test suites: an engine that never touches a real user's
// preference store or prints to the console, and a scratch asset folder.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"

namespace kick::test {

/// A folder under the system temp directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  /// Writes a file (creating folders) and returns its full path.
  std::filesystem::path Write(const std::string& rel, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

/// Preferences in memory, log kept but not printed, fixed seed.
EngineConfig QuietConfig(std::filesystem::path assetRoot);
/// The game's built assets (scenes, sprites, sounds).
std::filesystem::path BuiltAssets();

/// An engine over a scratch asset folder, for tests that write their own scenes.
struct SceneFixture {
  ScratchDir dir;
  std::unique_ptr<Engine> engine;
  SceneFixture();
  /// Writes scenes/<name>.json and loads it now; fails the test when it does not load.
  void Load(const std::string& name, const std::string& json);
  /// Writes an asset file (a dummy sprite or clip, with the first bytes of its
  /// kind) so scenes may refer to it.
  void Asset(const std::string& rel) const;
};

void RunFrames(Engine& e, int frames, float dt = 1.0f / 60.0f);
/// Runs whole frames until `seconds` of real time have passed.
void RunSeconds(Engine& e, double seconds, float dt = 1.0f / 60.0f);

}  // namespace kick::test
