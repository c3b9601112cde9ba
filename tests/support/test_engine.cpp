/*
 * Gives each test its own temporary folder and an engine reading from it, so that tests share no
 * files or preferences. A fixture writes scenes and dummy assets into the folder, loads them
 * through the engine, and the run helpers then step that engine frame by frame.
 */
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <random>

namespace kick::test {

ScratchDir::ScratchDir() {
  // The counter separates folders within one process; the random number separates processes
  // running at once.
  static std::atomic<int> counter{0};
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("kickabout-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::Write(const std::string& rel, const std::string& content) const {
  const auto p = path_ / rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

EngineConfig QuietConfig(std::filesystem::path assetRoot) {
  EngineConfig c;
  c.assetRoot = std::move(assetRoot);
  c.prefsFile.clear();
  c.seed = 1;
  c.seeded = true;
  c.echoLog = false;
  return c;
}

std::filesystem::path BuiltAssets() { return KICKABOUT_TEST_ASSETS; }

// The folder is declared before the engine, so it exists when its path is passed here and outlives
// the engine.
SceneFixture::SceneFixture() : engine(std::make_unique<Engine>(QuietConfig(dir.path()))) {}

void SceneFixture::Load(const std::string& name, const std::string& json) {
  dir.Write("scenes/" + name + ".json", json);
  const bool ok = engine->LoadSceneNow(name);
  ASSERT_TRUE(ok) << (engine->log().lines().empty() ? "" : engine->log().lines().back());
}

void SceneFixture::Asset(const std::string& rel) const {
  auto ends = [&](std::string_view e) { return rel.size() >= e.size() && rel.compare(rel.size() - e.size(), e.size(), e) == 0; };
  if (ends(".svg"))
    dir.Write(rel, R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)");
  else if (ends(".png"))
    dir.Write(rel, std::string("\x89PNG\r\n\x1a\n", 8));
  else if (ends(".wav"))
    dir.Write(rel, std::string("RIFF\0\0\0\0WAVEfmt ", 16));
  else
    dir.Write(rel, "x");
}

void RunFrames(Engine& e, int frames, float dt) {
  for (int i = 0; i < frames; ++i) e.Frame(dt);
}

void RunSeconds(Engine& e, double seconds, float dt) {
  // Rounded because 1.0f / 60.0f is slightly over a sixtieth: one second gives 59.999..., which
  // truncation would make 59 frames.
  const long frames = std::lround(seconds / dt);
  for (long i = 0; i < frames; ++i) e.Frame(dt);
}

}  // namespace kick::test
