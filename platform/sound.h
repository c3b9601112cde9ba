#pragma once
/// A sound source: one clip, played from its start on demand.
#include <string>

#include "platform/audio.h"
#include "platform/component.h"

namespace kick {

class SoundSource : public Component {
 public:
  KICK_COMPONENT(SoundSource);
  void VisitFields(FieldVisitor& v) override;
  std::optional<FieldProblem> CheckFields() const override;
  /// Asset path of the clip ("sounds/whistle.wav").
  std::string clip;
  /// 0..1, before the master volume.
  float volume = 1;
  bool loop = false;
  /// Streamed as music (one at a time) rather than mixed as an effect.
  bool music = false;
  /// Starts by itself at its first frame.
  bool playOnStart = false;

  /// Plays from the start of the clip, cutting off its own previous play.
  void Play();
  void Stop();
  bool isPlaying() const;
  /// How many times it was started (every Play(), each restart included); tests
  /// and scripts read what was heard this way, since headless nothing is heard.
  int playCount() const { return playCount_; }

  void OnFirstFrame() override;
  void Detach() override;

 private:
  VoiceId voice_ = -1;
  int playCount_ = 0;
};

}  // namespace kick
