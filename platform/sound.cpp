/*
 * Plays a clip through the engine's audio device and keeps the voice it got, so that the sound can
 * be restarted, stopped or asked about; a negative voice means there is nothing to stop.
 */
#include "platform/sound.h"

#include "platform/engine.h"

namespace kick {

void SoundSource::VisitFields(FieldVisitor& v) {
  v.Asset("clip", clip, AssetType::Sound);
  v.Field("volume", volume);
  v.Field("loop", loop);
  v.Field("music", music);
  v.Field("playOnStart", playOnStart);
}

std::optional<FieldProblem> SoundSource::CheckFields() const {
  if (clip.empty()) return FieldProblem{"clip", "a sound needs a \"clip\""};
  return std::nullopt;
}

void SoundSource::Play() {
  auto& dev = engine().audio().device();
  // The old voice must be stopped first: its id is overwritten next and would be lost.
  if (voice_ >= 0) dev.Stop(voice_);
  voice_ = dev.Play(clip, volume, loop, music);
  ++playCount_;
}

void SoundSource::Stop() {
  if (voice_ >= 0) engine().audio().device().Stop(voice_);
  voice_ = -1;
}

bool SoundSource::isPlaying() const { return voice_ >= 0 && engine().audio().device().IsPlaying(voice_); }

void SoundSource::OnFirstFrame() {
  if (playOnStart) Play();
}

void SoundSource::Detach() {
  if (hasObject()) Stop();
}

}  // namespace kick
