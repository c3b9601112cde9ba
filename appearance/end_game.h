#pragma once
/// The result screen: both sides as chosen, the final score and the outcome from
/// the person's side, filled once when the screen opens.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"

namespace kick {

class Image;
class SpriteRenderer;
class Text;

class EndGame : public Component {
  KICK_COMPONENT(EndGame);

 public:
  Ref<Image> flagLeft;
  Ref<Image> flagRight;
  Ref<Image> skinLeft;
  Ref<Image> skinRight;
  Ref<SpriteRenderer> nameLeft;
  Ref<SpriteRenderer> nameRight;
  Ref<Text> result;
  Ref<Text> goals;

  void OnFirstFrame() override;
  void VisitFields(FieldVisitor& v) override;
};

/// "2 - 1": the person's goals first.
std::string ScoreText(std::int32_t left, std::int32_t right);
/// "You Won!", "Draw" or "You Lost!", from the person's side.
const char* ResultText(std::int32_t left, std::int32_t right);

}  // namespace kick
