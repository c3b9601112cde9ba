// Sound: the game starts and runs without a sound device, and the mixer keeps
// its voices apart when channels are reused.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/sound.h"
#include "tests/support/env_var.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

/// A short mono 16-bit WAV of silence.
std::string Wav(int samples) {
  // WAV fields are little-endian, so the lowest byte goes first: 44100 is 0xAC44 and comes out as
  // 44 AC 00 00.
  auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](std::uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  // Two bytes a sample: 100 samples give 200 data bytes and a RIFF size of 236. The 36 counts the
  // header bytes after that size field: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // chunk's own head.
  const std::uint32_t data = static_cast<std::uint32_t>(samples) * 2;
  return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(44100) + u32(88200) + u16(2) +
         u16(16) + "data" + u32(data) + std::string(data, '\0');
}

using test::EnvVar;

// Looks through the drivers built into SDL without starting one, so true means the name can be
// asked for, not that a device will open.
bool HasAudioDriver(const char* name) {
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i)
    if (std::string(SDL_GetAudioDriver(i)) == name) return true;
  return false;
}

TEST(NoAudio, OneLineThenSilenceAndTheGameRuns) {
  struct Case {
    const char* what;
    bool headless;
    const char* driver;
    const char* reason;  // part of the line
  };
  const Case cases[] = {
      {"headless run", true, "dummy", "headless"},
      {"dummy driver", false, "dummy", "dummy"},
      {"no such driver", false, "no-such-sound-driver", "no-such-sound-driver"},
  };
  for (const Case& c : cases) {
    // Set before OpenAudio, because SDL reads the variable when its audio starts.
    EnvVar driver("SDL_AUDIODRIVER", c.driver);
    test::SceneFixture f;
    f.dir.Write("sounds/whistle.wav", Wav(100));
    f.Load("Quiet", R"({"objects": [{"name": "Whistle", "sound": {"clip": "sounds/whistle.wav", "playOnStart": true}}]})");
    // Counted after the scene has loaded, so the one line expected below can only come from
    // OpenAudio or the frames that follow.
    const std::size_t before = f.engine->log().lines().size();

    auto device = OpenAudio(f.engine->assets(), f.engine->log(), c.headless);
    ASSERT_TRUE(device) << c.what;
    EXPECT_FALSE(device->available()) << c.what;
    EXPECT_NE(dynamic_cast<SilentAudio*>(device.get()), nullptr) << c.what;
    const auto& lines = f.engine->log().lines();
    ASSERT_EQ(lines.size(), before + 1) << c.what;
    // A reference into the log's own list, so it is used up before the frames below run and could
    // add lines.
    const std::string& line = lines.back();
    // Searching backwards from position 0 can match only at the start, which makes this a
    // starts-with check.
    EXPECT_EQ(line.rfind("No audio device: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 18), "; running silently") << line;

    f.engine->audio().SetDevice(std::move(device));
    test::RunFrames(*f.engine, 10);
    // The clip starts on its own once; a source that took silence for a finished start and tried
    // again would count more over the ten frames.
    EXPECT_EQ(f.engine->Find("Whistle")->GetComponent<SoundSource>()->playCount(), 1) << c.what;
    EXPECT_EQ(f.engine->log().lines().size(), before + 1) << c.what << ": playing silently logs nothing more";
  }
}

// Runs the real mixer on SDL's disk driver, which writes the mix to a file, so these tests need no
// sound hardware.
class MixerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves out the test body but not TearDown, whose resets do nothing on empty
    // members.
    if (!HasAudioDriver("disk")) GTEST_SKIP() << "SDL has no disk audio driver here";
    f.dir.Write("sounds/a.wav", Wav(4410));
    f.dir.Write("sounds/b.wav", Wav(4410));
    const std::string out = (f.dir.path() / "mixed.raw").string();
    file_.emplace("SDL_DISKAUDIOFILE", out.c_str());
    driver_.emplace("SDL_AUDIODRIVER", "disk");
    device = OpenAudio(f.engine->assets(), f.engine->log(), false);
    // Only a view of what device owns. A failed opening hands back a SilentAudio, the cast gives
    // null and the assertion below ends the test.
    mixer = dynamic_cast<MixerAudio*>(device.get());
    ASSERT_NE(mixer, nullptr) << f.engine->log().lines().back();
  }
  void TearDown() override {
    // The device goes first, while the variables it was opened under and the engine's assets and
    // log are still there.
    device.reset();
    driver_.reset();
    file_.reset();
  }
  test::SceneFixture f;
  std::optional<EnvVar> file_, driver_;
  std::unique_ptr<AudioDevice> device;
  MixerAudio* mixer = nullptr;
};

TEST_F(MixerTest, AStoppedVoiceStaysStoppedWhenItsChannelIsReused) {
  const VoiceId a = mixer->Play("sounds/a.wav", 1, true, false);
  ASSERT_GE(a, 0);
  EXPECT_TRUE(mixer->IsPlaying(a));
  // Noted while the voice is live, to compare with the channel the next sound gets.
  const int channel = mixer->channelOf(a);
  mixer->Stop(a);
  EXPECT_FALSE(mixer->IsPlaying(a));

  const VoiceId b = mixer->Play("sounds/b.wav", 1, true, false);
  ASSERT_GE(b, 0);
  // Two voices can share a channel number but not an id, which is how a stale id is told from the
  // sound now on its channel.
  EXPECT_NE(a, b);
  EXPECT_EQ(mixer->channelOf(b), channel) << "the freed channel is the first free one";
  EXPECT_FALSE(mixer->IsPlaying(a)) << "the old voice is not the new sound";
  mixer->Stop(a);
  EXPECT_TRUE(mixer->IsPlaying(b)) << "stopping the old voice again leaves the new one alone";
}

TEST_F(MixerTest, MasterVolumeRescalesEverySoundAlreadyPlaying) {
  const VoiceId effect = mixer->Play("sounds/a.wav", 0.5f, true, false);
  const VoiceId music = mixer->Play("sounds/b.wav", 1.0f, true, true);
  ASSERT_GE(effect, 0);
  ASSERT_GE(music, 0);
  EXPECT_TRUE(mixer->IsPlaying(music));
  // A volume of -1 only asks. SDL_mixer's full volume is 128, so the clip's own 0.5 gives 64; with
  // the master at 0.5 it becomes 128 x 0.5 x 0.5 = 32.
  EXPECT_EQ(Mix_Volume(mixer->channelOf(effect), -1), 64);
  mixer->SetMasterVolume(0.5f);
  EXPECT_EQ(Mix_Volume(mixer->channelOf(effect), -1), 32);
  EXPECT_EQ(Mix_VolumeMusic(-1), 64);
  mixer->SetMasterVolume(0);
  EXPECT_EQ(Mix_Volume(mixer->channelOf(effect), -1), 0);
  EXPECT_EQ(Mix_VolumeMusic(-1), 0);
}

TEST_F(MixerTest, NewMusicReplacesTheOldAndAMissingClipIsLoggedOnce) {
  // SDL_mixer plays a single music stream, so the second start has to end the first voice.
  const VoiceId first = mixer->Play("sounds/a.wav", 1, true, true);
  const VoiceId second = mixer->Play("sounds/b.wav", 1, true, true);
  EXPECT_FALSE(mixer->IsPlaying(first));
  EXPECT_TRUE(mixer->IsPlaying(second));

  const std::size_t before = f.engine->log().lines().size();
  EXPECT_LT(mixer->Play("sounds/missing.wav", 1, false, false), 0);
  EXPECT_LT(mixer->Play("sounds/missing.wav", 1, false, false), 0);
  EXPECT_LT(mixer->Play("../outside.wav", 1, false, false), 0);
  // Three failed plays add two lines: one for the missing clip, asked for twice, and one for the
  // path outside the assets.
  ASSERT_EQ(f.engine->log().lines().size(), before + 2);
  EXPECT_EQ(f.engine->log().lines()[before].rfind("Cannot load sound \"sounds/missing.wav\"", 0), 0u);
}

TEST_F(MixerTest, PausedVoicesAreHeldWhereTheyAreAndGoOnWhenResumed) {
  const VoiceId effect = mixer->Play("sounds/a.wav", 1, true, false);
  const VoiceId music = mixer->Play("sounds/b.wav", 1, true, true);
  ASSERT_GE(effect, 0);
  ASSERT_GE(music, 0);
  mixer->Pause();
  EXPECT_TRUE(mixer->isPaused());
  EXPECT_EQ(Mix_Paused(mixer->channelOf(effect)), 1);
  EXPECT_EQ(Mix_PausedMusic(), 1);
  EXPECT_TRUE(mixer->IsPlaying(effect)) << "held, not over: the sound source must not start it again";
  EXPECT_TRUE(mixer->IsPlaying(music));
  // What starts while the game is away starts held, music too.
  const VoiceId late = mixer->Play("sounds/b.wav", 1, false, false);
  ASSERT_GE(late, 0);
  EXPECT_EQ(Mix_Paused(mixer->channelOf(late)), 1);
  // This takes the place of the held music, so after Resume only the new voice is checked.
  const VoiceId newMusic = mixer->Play("sounds/a.wav", 1, true, true);
  ASSERT_GE(newMusic, 0);
  EXPECT_EQ(Mix_PausedMusic(), 1);

  mixer->Resume();
  EXPECT_FALSE(mixer->isPaused());
  // With -1, Mix_Paused counts the paused channels, so zero covers both effects at once.
  EXPECT_EQ(Mix_Paused(-1), 0) << "no channel is left held";
  EXPECT_EQ(Mix_PausedMusic(), 0);
  EXPECT_TRUE(mixer->IsPlaying(effect));
  EXPECT_TRUE(mixer->IsPlaying(newMusic));
}

TEST(AudioOpening, ADeviceOpenedBesideTheWindowPlaysAndOneThatFailsLeavesSdlAudioStopped) {
  test::SceneFixture f;
  f.dir.Write("sounds/a.wav", Wav(4410));
  // The later checks for zero mean something only if no earlier test left SDL audio running.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  {
    EnvVar driver("SDL_AUDIODRIVER", "no-such-sound-driver");
    const std::size_t before = f.engine->log().lines().size();
    {
      // The inner braces end the device and then the opening before SDL's state is checked, and
      // while the driver variable is still set.
      AudioOpening opening(false);
      auto device = opening.Take(f.engine->assets(), f.engine->log());
      EXPECT_NE(dynamic_cast<SilentAudio*>(device.get()), nullptr);
      ASSERT_EQ(f.engine->log().lines().size(), before + 1);
      EXPECT_EQ(f.engine->log().lines().back().rfind("No audio device: ", 0), 0u);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the opening's thread stops what it started";
  }
  if (!HasAudioDriver("disk")) GTEST_SKIP() << "SDL has no disk audio driver here";
  EnvVar file("SDL_DISKAUDIOFILE", (f.dir.path() / "mixed.raw").string().c_str());
  EnvVar driver("SDL_AUDIODRIVER", "disk");
  // Declared outside the braces so that it outlives the opening: the sound must play after the
  // opening is gone.
  std::unique_ptr<AudioDevice> device;
  {
    AudioOpening opening(false);
    device = opening.Take(f.engine->assets(), f.engine->log());
  }
  auto* mixer = dynamic_cast<MixerAudio*>(device.get());
  ASSERT_NE(mixer, nullptr) << f.engine->log().lines().back();
  const VoiceId v = mixer->Play("sounds/a.wav", 1, true, false);
  EXPECT_GE(v, 0);
  EXPECT_TRUE(mixer->IsPlaying(v));
  // The device holds SDL audio open, so letting it go must stop it; mixer dangles from here on.
  device.reset();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

}  // namespace
}  // namespace kick
