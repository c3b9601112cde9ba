#pragma once
/// Sound: the device interface that back ends implement, and the engine-side
/// service holding the master volume.
#include <memory>
#include <string>
#include <unordered_set>

namespace kick {

/// A voice handle; negative means "not playing".
using VoiceId = int;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  /// False when there is no sound output (headless, or no device could be opened).
  virtual bool available() const = 0;
  /// Starts `clip` (an asset path) from its beginning. Music plays as a stream.
  virtual VoiceId Play(const std::string& clip, float volume, bool loop, bool music) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual bool IsPlaying(VoiceId voice) const = 0;
  virtual void SetVoiceVolume(VoiceId voice, float volume) = 0;
  /// 0..1, scales every sound at once.
  virtual void SetMasterVolume(float volume) = 0;
  /// Holds every voice, music included, where it is (the game went to the
  /// background); voices held count as playing. Sounds started while held
  /// start held.
  virtual void Pause() = 0;
  /// Lets held voices go on from where they were.
  virtual void Resume() = 0;
};

/// A device that plays nothing: headless runs and tests. A voice counts as
/// playing while it loops, until it is stopped.
class SilentAudio : public AudioDevice {
 public:
  bool available() const override { return false; }
  VoiceId Play(const std::string&, float, bool loop, bool) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetVoiceVolume(VoiceId, float) override {}
  void SetMasterVolume(float) override {}
  void Pause() override {}
  void Resume() override {}

 private:
  VoiceId next_ = 1;
  std::unordered_set<VoiceId> looping_;
};

class Audio {
 public:
  Audio();
  /// Installs a device; the engine starts with a silent one.
  void SetDevice(std::unique_ptr<AudioDevice> d);
  AudioDevice& device() { return *device_; }
  float masterVolume() const { return master_; }
  /// Clamped to 0..1.
  void SetMasterVolume(float v);

 private:
  std::unique_ptr<AudioDevice> device_;
  float master_ = 1;
};

}  // namespace kick
