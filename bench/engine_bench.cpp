// How long the engine's own work takes: a frame of a busy scene, a physics step
// with bodies in contact, and building a scene from its file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace {

// Each benchmark builds its own engine from this, so no objects carry over between them. Only the
// scene build passes a real asset root.
kick::EngineConfig Quiet(const std::filesystem::path& root) {
  kick::EngineConfig c;
  c.assetRoot = root;
  c.echoLog = false;
  c.seeded = true;
  return c;
}

// Does next to nothing in its hooks, so the time shows the engine's calls rather than the work
// inside them.
class Ticker : public kick::Component {
 public:
  int n = 0;
  void OnFrame() override { ++n; }
  void OnPhysicsStep() override { ++n; }
};

void BM_FrameWithObjects(benchmark::State& state) {
  kick::Engine e(Quiet({}));
  for (int i = 0; i < state.range(0); ++i) {
    auto& o = e.CreateObject("o" + std::to_string(i));
    o.AddComponent<Ticker>();
    o.AddComponent<kick::Text>().SetText("90");
  }
  for (auto _ : state) e.Frame(1.0f / 60);
}
BENCHMARK(BM_FrameWithObjects)->Arg(50)->Arg(200);

void BM_PhysicsBallsOnGround(benchmark::State& state) {
  kick::Engine e(Quiet({}));
  auto& ground = e.CreateObject("ground");
  ground.SetPosition({0, -3});
  ground.AddComponent<kick::Collider>().size = {20, 1};
  for (int i = 0; i < state.range(0); ++i) {
    auto& b = e.CreateObject("b" + std::to_string(i));
    // Rows of 20, filled from the left: ball 25 is column 5 of row 1, so x = -8 + 0.8 * 5 = -4 and
    // y = 1. The 0.8 spacing exceeds the 0.7 diameter, so neighbours start apart.
    b.SetPosition({-8.0f + 0.8f * static_cast<float>(i % 20), static_cast<float>(i / 20)});
    b.AddComponent<kick::Body>();
    auto& c = b.AddComponent<kick::Collider>();
    c.shape = kick::ColliderShape::Circle;
    c.radius = 0.35f;
  }
  for (auto _ : state) {
    // Steps the physics directly rather than through Frame, which keeps the rest of a frame's work
    // out of the time.
    e.physics().Step(kick::Time::kFixedStep);
    e.physics().DeliverTriggers();
  }
}
BENCHMARK(BM_PhysicsBallsOnGround)->Arg(10)->Arg(100);

void BM_SceneBuild(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "kickabout-bench-scene";
  std::filesystem::create_directories(dir / "scenes");
  std::string objects;
  for (int i = 0; i < 200; ++i) {
    if (i) objects += ",";
    objects += R"({"name": "o)" + std::to_string(i) +
               R"(", "position": [1, 2], "ui": {"size": [10, 10]}, "text": {"text": "x", "size": 30}})";
  }
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the engine loads it.
  std::ofstream(dir / "scenes/Bench.json") << R"({"objects": [)" << objects << "]}";
  kick::Engine e(Quiet(dir));
  for (auto _ : state) benchmark::DoNotOptimize(e.LoadSceneNow("Bench"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SceneBuild);

}  // namespace
