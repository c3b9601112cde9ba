#pragma once
/// Sound through SDL_mixer: effects mixed on channels, music streamed.
#include <SDL_mixer.h>

#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"

namespace kick {

class AssetStore;
class Log;

class MixerAudio : public AudioDevice {
 public:
  /// Use OpenAudio(); this expects SDL_mixer's device to be open already.
  MixerAudio(const AssetStore& assets, Log& log);
  ~MixerAudio() override;
  MixerAudio(const MixerAudio&) = delete;
  MixerAudio& operator=(const MixerAudio&) = delete;

  bool available() const override { return true; }
  VoiceId Play(const std::string& clip, float volume, bool loop, bool music) override;
  void Stop(VoiceId voice) override;
  bool IsPlaying(VoiceId voice) const override;
  void SetVoiceVolume(VoiceId voice, float volume) override;
  void SetMasterVolume(float volume) override;
  void Pause() override;
  void Resume() override;
  bool isPaused() const { return paused_; }

  /// The mixer channel a playing effect is on; -1 for music and for voices
  /// that are over (diagnostics and tests).
  int channelOf(VoiceId voice) const;

 private:
  struct Voice {
    int channel = -1;  // -1: the music stream
    float volume = 1;
  };
  Mix_Chunk* Chunk(const std::string& clip);
  Mix_Music* Music(const std::string& clip);
  void Apply(const Voice& v) const;
  void LoadFailed(const std::string& clip, const char* why);
  /// Loads a clip once through SDL_RWops from the asset root; a clip that failed
  /// is logged once and not tried again.
  template <class T, class Load>
  T* Cached(std::map<std::string, T*>& cache, const std::string& clip, Load load);
  /// Forgets voices whose channel has since been handed to another voice.
  void Forget(int channel);

  const AssetStore& assets_;
  Log& log_;
  float master_ = 1;
  bool paused_ = false;
  VoiceId next_ = 1;
  std::map<VoiceId, Voice> voices_;
  /// Which voice owns each channel now; a voice whose channel moved on is over.
  std::vector<VoiceId> channelOwner_;
  VoiceId musicVoice_ = -1;
  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<std::string, Mix_Music*> music_;
  std::set<std::string> failed_;
};

/// Opens the sound device on a thread of its own while the window and the
/// first scene are made, so the first frame does not wait for the device, nor
/// for SDL to shut its audio down again when no device opens (ALSA's device
/// watcher takes a tenth of a second to stop). Start it only once SDL's video
/// is up: no two threads may start SDL subsystems at once.
class AudioOpening {
 public:
  /// Starts opening the device; a headless run opens none. With
  /// `stopLeftToExit` a device that did not open leaves SDL's audio up, for a
  /// process that ends without stopping it (see SdlAudioLeftToExit): the
  /// device watcher's tenth of a second would otherwise hold up its exit.
  explicit AudioOpening(bool headless, bool stopLeftToExit = false);
  /// Waits for the opening thread, which may still be shutting SDL's audio
  /// down after a device that did not open.
  ~AudioOpening();
  AudioOpening(const AudioOpening&) = delete;
  AudioOpening& operator=(const AudioOpening&) = delete;

  /// Waits until the device is open, or known not to open, and returns a
  /// mixer over it or a silent device, having logged as OpenAudio does. Once.
  std::unique_ptr<AudioDevice> Take(const AssetStore& assets, Log& log);

 private:
  std::promise<std::string> promise_;
  std::future<std::string> why_;  // empty: the device is open
  std::thread thread_;
  bool taken_ = false;
};

/// Opens the sound device and returns a mixer over it. When there is no device
/// (none present, the dummy driver chosen, a headless run) it logs exactly one
/// line, "No audio device: <reason>; running silently", and returns a silent
/// device: the game never fails to start for lack of sound.
std::unique_ptr<AudioDevice> OpenAudio(const AssetStore& assets, Log& log, bool headless);

/// Whether SDL's audio is still up with no device open: left by an
/// AudioOpening told to leave its stop to the process's end.
bool SdlAudioLeftToExit();

}  // namespace kick
