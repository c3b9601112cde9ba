#pragma once
// Helpers for the shell suites: small scenes of the tests' own under the real
// scene names, handlers pressed by name through the registry (as a scene's
// button binding would), and an audio device that remembers what was played.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/audio.h"
#include "shell/menu.h"
#include "tests/match/match_fixture.h"

namespace kick::test {

/// Every voice counts as playing until it is stopped, and every start of a clip
/// is counted, whichever object played it: a restart shows as a second start.
class RecordingAudio : public AudioDevice {
 public:
  bool available() const override { return true; }
  VoiceId Play(const std::string& clip, float, bool, bool) override {
    const VoiceId v = next_++;
    playing_[v] = clip;
    ++starts_[clip];
    return v;
  }
  void Stop(VoiceId voice) override { playing_.erase(voice); }
  bool IsPlaying(VoiceId voice) const override { return playing_.count(voice) > 0; }
  void SetVoiceVolume(VoiceId, float) override {}
  void SetMasterVolume(float) override {}
  void Pause() override {}
  void Resume() override {}

  bool Playing(const std::string& clip) const {
    for (const auto& [v, c] : playing_)
      if (c == clip) return true;
    return false;
  }
  int Starts(const std::string& clip) const {
    auto it = starts_.find(clip);
    return it == starts_.end() ? 0 : it->second;
  }
  bool Silent() const { return playing_.empty(); }

 private:
  VoiceId next_ = 1;
  std::map<VoiceId, std::string> playing_;
  std::map<std::string, int> starts_;
};

/// Runs a test's check in the frame hooks of every frame, to see what holds in
/// the middle of a frame, before the frame's removals.
class FrameProbe : public Component {
  KICK_COMPONENT(FrameProbe);

 public:
  std::function<void()> check;
  void OnFrame() override {
    if (check) check();
  }
};

/// A small world of scenes written by the test under the game's scene names.
struct ShellWorld : SmallScene {
  RecordingAudio* audio = nullptr;

  ShellWorld() {
    // Each world is a run of its own: the menu's loading screen has not been shown.
    Menu::isLoading = false;
    auto device = std::make_unique<RecordingAudio>();
    audio = device.get();
    engine().audio().SetDevice(std::move(device));
  }
  /// A dummy asset file (a clip) for scenes to refer to.
  void Asset(const std::string& rel) const { f.Asset(rel); }
  /// Writes scenes/<name>.json without loading it.
  void Write(const std::string& name, const std::string& json) const { f.dir.Write("scenes/" + name + ".json", json); }
  /// Loads a written scene at once, as the application opens on it: the next
  /// frame is its first.
  void Open(const std::string& name) const { ASSERT_TRUE(engine().LoadSceneNow(name)) << engine().log().lines().back(); }
  /// Asks for a load as a button would and runs the frame it takes effect in;
  /// returns that frame, the first in the new scene.
  long Go(const std::string& name) const {
    engine().LoadScene(name);
    engine().Frame(kFrame);
    EXPECT_EQ(engine().activeScene(), name);
    return frame();
  }
  /// A probe that survives every load.
  FrameProbe& Probe() const {
    GameObject& o = engine().CreateObject("Probe");
    engine().DontDestroyOnLoad(o);
    return o.AddComponent<FrameProbe>();
  }
  /// Calls the handler the registry binds under `method` on the `cls` component
  /// of `object`, as a button bound to it in a scene does.
  void Press(const std::string& object, const std::string& cls, const std::string& method) const {
    Component* c = Obj(object).FindComponent(cls);
    ASSERT_NE(c, nullptr) << object << " has no " << cls;
    const ComponentClass* k = engine().registry().Find(cls);
    ASSERT_NE(k, nullptr) << cls;
    const HandlerInfo* h = k->FindHandler(method);
    ASSERT_NE(h, nullptr) << cls << "." << method << " is not registered";
    ASSERT_EQ(h->arg, ArgKind::None) << cls << "." << method;
    h->call(*c, {});
  }
  std::size_t Count(const std::string& tag) const { return engine().FindAllWithTag(tag).size(); }
  void Run(double seconds) const { RunSeconds(engine(), seconds, kFrame); }
};

}  // namespace kick::test
