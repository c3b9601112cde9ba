#include "platform/audio.h"

#include <algorithm>

namespace kick {

VoiceId SilentAudio::Play(const std::string&, float, bool loop, bool) {
  const VoiceId id = next_++;
  // Only loops are remembered; a one-shot gets an id but counts as finished at once.
  if (loop) looping_.insert(id);
  return id;
}

void SilentAudio::Stop(VoiceId voice) { looping_.erase(voice); }

bool SilentAudio::IsPlaying(VoiceId voice) const { return looping_.count(voice) > 0; }

Audio::Audio() : device_(std::make_unique<SilentAudio>()) {}

void Audio::SetDevice(std::unique_ptr<AudioDevice> d) {
  // Null installs silence, so `device_` is never empty.
  device_ = d ? std::move(d) : std::make_unique<SilentAudio>();
  device_->SetMasterVolume(master_);
}

void Audio::SetMasterVolume(float v) {
  master_ = std::clamp(v, 0.0f, 1.0f);
  device_->SetMasterVolume(master_);
}

}  // namespace kick
