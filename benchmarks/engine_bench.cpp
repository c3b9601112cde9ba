// How long the engine's own work takes: a frame of a busy scene, a physics step
// with balls resting on a ground, and building a scene from its file.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace {

kick::EngineConfig Quiet(const std::filesystem::path& root) {
  kick::EngineConfig c;
  c.assetRoot = root;
  c.echoLog = false;
  c.seeded = true;
  return c;
}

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
  // A row of balls resting on one long ground, kept awake so that every step
  // solves every ball's contact with the ground (asleep, Box2D would skip them).
  constexpr float kRadius = 0.35f, kSpacing = 0.8f, kGroundTop = -2.5f;
  const int n = static_cast<int>(state.range(0));
  kick::Engine e(Quiet({}));
  e.physics().world().SetAllowSleeping(false);
  auto& ground = e.CreateObject("ground");
  ground.SetPosition({0, kGroundTop - 0.5f});
  ground.AddComponent<kick::Collider>().SetSize({static_cast<float>(n) * kSpacing + 2, 1});
  std::vector<kick::GameObject*> balls;
  for (int i = 0; i < n; ++i) {
    auto& b = e.CreateObject("b" + std::to_string(i));
    b.SetPosition({(static_cast<float>(i) - 0.5f * static_cast<float>(n - 1)) * kSpacing, kGroundTop + kRadius + 0.2f});
    b.AddComponent<kick::Body>();
    auto& c = b.AddComponent<kick::Collider>();
    c.SetShape(kick::ColliderShape::Circle);
    c.SetRadius(kRadius);
    balls.push_back(&b);
  }
  // Settle, then make sure the balls really are on the ground, at rest.
  for (int i = 0; i < 100; ++i) e.physics().Step(kick::Time::kFixedStep);
  for (kick::GameObject* b : balls) {
    const float height = b->position().y - (kGroundTop + kRadius);
    if (std::fabs(height) > 0.02f || b->body()->velocity().Length() > 0.01f) {
      state.SkipWithError(("ball " + b->name() + " is not resting on the ground").c_str());
      return;
    }
  }
  for (auto _ : state) {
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
  std::ofstream(dir / "scenes/Bench.json") << R"({"objects": [)" << objects << "]}";
  kick::Engine e(Quiet(dir));
  for (auto _ : state) benchmark::DoNotOptimize(e.LoadSceneNow("Bench"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SceneBuild);

}  // namespace
