#include "match/character_motion.h"

#include <cmath>

#include "appearance/skin_rig.h"
#include "match/sensors.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "players/ai.h"
#include "players/player.h"

namespace kick {

namespace {

namespace rig = skinrig;

constexpr std::string_view kSkinFolder = "sprites/skins/";
constexpr std::string_view kSvg = ".svg";
// The part pictures in drawing order, as the art tool names them.
constexpr std::array<std::string_view, 6> kParts = {"arm_back", "arm_front", "leg_back",
                                                    "leg_front", "body", "number"};
// The soles' line and the canvas centre's height above it.
constexpr double kSoleY = 318;
constexpr float kCentreAboveSole = static_cast<float>(kSoleY - rig::kCanvasH / 2);

Vec2 ToRig(rig::Point p) { return {static_cast<float>(p.x - rig::kCentreX), static_cast<float>(kSoleY - p.y)}; }

Vec2 BoxCentre(const rig::PartBox& b, rig::Point joint) {
  return ToRig({joint.x + b.left + b.w / 2, joint.y + b.top + b.h / 2});
}

Vec2 Turned(Vec2 v, float degrees) {
  const float a = degrees * 3.14159265f / 180;
  const float c = std::cos(a), s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 About(Vec2 p, Vec2 pivot, float degrees) { return pivot + Turned(p - pivot, degrees); }

}  // namespace

void CharacterMotion::VisitFields(FieldVisitor& v) {
  v.Field("facing", facing);
  v.Field("armBack", armBack);
  v.Field("armFront", armFront);
  v.Field("legBack", legBack);
  v.Field("legFront", legFront);
  v.Field("body", body);
  v.Field("number", number);
  v.Field("headSensor", headSensor);
}

void CharacterMotion::OnFirstFrame() {
  own_ = gameObject().GetRef<SpriteRenderer>();
  if (Ref<Player> p = gameObject().GetRef<Player>()) rules_ = p;
  else if (Ref<AI> a = gameObject().GetRef<AI>()) rules_ = a;
  if (const GameObject* h = headSensor.get()) {
    if (Ref<netHeadPlayer> s = h->GetRef<netHeadPlayer>()) head_ = s;
    else if (Ref<netHeadAI> s2 = h->GetRef<netHeadAI>()) head_ = s2;
  }
  if (auto* own = own_.get()) ownSize_ = own->size;
  state_.facing = facing;
}

void CharacterMotion::Dress(const std::string& skinPath) {
  skin_ = skinPath;
  dressed_ = true;
  parts_ = false;
  const std::string_view p = skin_;
  if (p.size() > kSkinFolder.size() + kSvg.size() && p.substr(0, kSkinFolder.size()) == kSkinFolder &&
      p.substr(p.size() - kSvg.size()) == kSvg) {
    const std::string name(p.substr(kSkinFolder.size(), p.size() - kSkinFolder.size() - kSvg.size()));
    const char type = name.back();
    female_ = name.find("_female_") != std::string::npos;
    build_ = type >= '1' && type <= '3' ? type - '0' : 1;
    legLength_ = static_cast<float>(kSoleY - rig::JointsOf(female_, build_).hipFront.y);
    SpriteRenderer* const renderers[] = {armBack.get(), armFront.get(), legBack.get(),
                                         legFront.get(), body.get(),    number.get()};
    parts_ = name.find('/') == std::string::npos;
    for (std::size_t i = 0; i < kParts.size() && parts_; ++i) {
      std::string part = "sprites/rig/" + name + "/" + std::string(kParts[i]) + ".svg";
      if (!renderers[i] || !engine().assets().Exists(part)) {
        parts_ = false;
        break;
      }
      renderers[i]->sprite.path = std::move(part);
    }
  }
  for (const Ref<SpriteRenderer>* r : {&armBack, &armFront, &legBack, &legFront, &body, &number})
    if (SpriteRenderer* s = r->get()) s->SetEnabled(parts_);
  if (auto* own = own_.get()) {
    own->SetEnabled(!parts_);
    own->offset = {0, 0};
    own->turn = 0;
    own->size = ownSize_;
  }
}

motion::Signals CharacterMotion::Read() const {
  motion::Signals in;
  if (const Body* b = gameObject().body()) {
    const Vec2 v = b->velocity();
    in.vx = v.x;
    in.vy = v.y;
  }
  // The component's class was told apart once; these casts only recover it.
  if (Component* c = rules_.get()) {
    if (c->typeName() == Player::kTypeName) {
      const auto* p = static_cast<const Player*>(c);
      in.grounded = p->grounded;
      in.controlled = p->enabled();
      in.shots = p->shots;
    } else {
      const auto* a = static_cast<const AI*>(c);
      in.grounded = a->grounded;
      in.controlled = a->enabled();
      in.shots = a->shots;
    }
  }
  if (Component* h = head_.get()) {
    in.headers = h->typeName() == netHeadPlayer::kTypeName ? static_cast<const netHeadPlayer*>(h)->headers
                                                           : static_cast<const netHeadAI*>(h)->headers;
  }
  return in;
}

void CharacterMotion::OnFrame() {
  SpriteRenderer* own = own_.get();
  if (!own) return;
  // The first frame shows the sprite as the scene has it, standing: the part
  // pictures are decoded from the next frame on, so the match appears as
  // soon as it did before it had any.
  if (!pastFirst_) {
    pastFirst_ = true;
    return;
  }
  // The skin is chosen by another component's first frame, which may come
  // after this one; follow it whenever it changes.
  if (!dressed_ || own->sprite.path != skin_) Dress(own->sprite.path);
  state_ = motion::Step(state_, Read(), engine().time().deltaTime(), facing >= 0 ? 1 : -1);
  pose_ = motion::PoseOf(state_, legLength_);
  if (parts_) Apply();
  else ApplyWhole(*own);
}

void CharacterMotion::Apply() {
  const rig::Joints j = rig::JointsOf(female_, build_);
  const motion::Pose& p = pose_;
  const float ux = ownSize_.x / static_cast<float>(rig::kCanvasW);
  const float uy = ownSize_.y / static_cast<float>(rig::kCanvasH);
  const bool left = state_.facing < 0;
  const Vec2 hipBack = ToRig(j.hipBack), hipFront = ToRig(j.hipFront);
  const Vec2 hips = (hipBack + hipFront) * 0.5f;

  auto place = [&](SpriteRenderer* r, const rig::PartBox& box, Vec2 centre, float degrees, bool mirror,
                   float fold = 0) {
    if (!r) return;
    centre = {centre.x * p.scaleX, centre.y * p.scaleY + p.lift};
    if (left) {
      centre.x = -centre.x;
      degrees = -degrees;
    }
    r->offset = {centre.x * ux, (centre.y - kCentreAboveSole) * uy};
    r->turn = degrees;
    r->size = {static_cast<float>(box.w) * ux * p.scaleX, static_cast<float>(box.h) * (1 - fold) * uy * p.scaleY};
    r->flipX = left && mirror;
  };
  // Limbs swing forwards (towards +x for a character facing right), which
  // for a limb hanging down is a counter-clockwise turn; the upper body
  // leaning forwards turns clockwise about the hips.
  auto limb = [&](SpriteRenderer* r, const rig::PartBox& box, rig::Point joint, float swing, bool upper,
                  float fold = 0) {
    const Vec2 at = ToRig(joint);
    // A folded leg is drawn shorter from the hip down: its box keeps its top.
    Vec2 centre = BoxCentre(box, joint);
    centre.y += static_cast<float>(box.h) * fold * 0.5f + static_cast<float>(box.top) * fold;
    Vec2 c = About(centre, at, swing);
    float deg = swing;
    if (upper) {
      c = About(c, hips, -p.lean);
      deg -= p.lean;
    }
    place(r, box, c, deg, true, fold);
  };
  limb(armBack.get(), rig::kArmBox, j.shoulderBack, p.armBack, true);
  limb(armFront.get(), rig::kArmBox, j.shoulderFront, p.armFront, true);
  limb(legBack.get(), rig::kLegBox, j.hipBack, p.legBack, false, p.foldBack);
  limb(legFront.get(), rig::kLegBox, j.hipFront, p.legFront, false, p.foldFront);
  place(body.get(), rig::kBodyBox, About(BoxCentre(rig::kBodyBox, {0, 0}), hips, -p.lean), -p.lean, true);
  // The number is never mirrored: placed where the mirrored shirt has it, it
  // reads the right way whichever way the character faces.
  place(number.get(), rig::kNumberBox,
        About(BoxCentre(rig::kNumberBox, {rig::kCentreX, j.shoulderY}), hips, -p.lean), -p.lean, false);
}

void CharacterMotion::ApplyWhole(SpriteRenderer& own) {
  // No parts: the whole picture leans, bobs and squashes about its feet.
  const motion::Pose& p = pose_;
  const float uy = ownSize_.y / static_cast<float>(rig::kCanvasH);
  const bool left = state_.facing < 0;
  Vec2 c = Turned({0, kCentreAboveSole * p.scaleY}, -p.lean * 0.6f);
  c.y += p.lift;
  float deg = -p.lean * 0.6f;
  if (left) {
    c.x = -c.x;
    deg = -deg;
  }
  own.offset = {c.x * uy, (c.y - kCentreAboveSole) * uy};
  own.turn = deg;
  own.size = {ownSize_.x * p.scaleX, ownSize_.y * p.scaleY};
  own.flipX = left;
}

}  // namespace kick
