/*
 * Answers a trigger contact by the person's character: it loses its controls and is thrown, and
 * the zone's collider goes off. Two routines started in the same contact undo this independently,
 * one giving the controls back and the other arming the zone. The objects they work on are looked
 * up by tag once, on the first frame.
 */
#include "players/push.h"

#include "match_state/match_state.h"
#include "match_state/scene_lookup.h"
#include "match_state/tuning.h"
#include "platform/engine.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "players/player.h"

namespace kick {

namespace {

using tuning::kThrowForce;

Collider& ZoneCollider(const Ref<GameObject>& zone) {
  Collider* c = zone->GetComponent<Collider>();
  if (!c) throw MissingReference("push zone \"" + zone->name() + "\" has no collider");
  return *c;
}

Player& PlayerOn(const Ref<GameObject>& obj) {
  Player* p = obj->GetComponent<Player>();
  if (!p) throw MissingReference("object \"" + obj->name() + "\" has no Player");
  return *p;
}

}  // namespace

void Push::VisitFields(FieldVisitor& v) {
  v.Field("delay", delay);
  v.Field("recharge", recharge);
}

void Push::OnFirstFrame() {
  _player = FindTagged(engine(), "Player");
  _button1 = FindTagged(engine(), "Button1");
  _button2 = FindTagged(engine(), "Button2");
  _button3 = FindTagged(engine(), "Button3");
  _button4 = FindTagged(engine(), "Button4");
  _button5 = FindTagged(engine(), "Button5");
  _pushAI = FindTagged(engine(), "PushAI");
}

void Push::ShowButtons(bool on) {
  for (const Ref<GameObject>* b : {&_button1, &_button2, &_button3, &_button4, &_button5})
    if (GameObject* o = b->get()) o->SetActive(on);
}

void Push::OnTriggerEnter(GameObject& other) {
  if (!other.CompareTag("Player")) return;
  StartRoutine(Recharge(recharge));
  ShowButtons(false);
  PlayerOn(_player).SetEnabled(false);
  BodyOf(_player).AddForce(kThrowForce);
  // With delay 1 and recharge 3, the controls return after 1 s and the zone arms 2 s later.
  StartRoutine(Pushings(delay));
  if (MatchState* gc = MatchState::current()) gc->PlayerHit();
  ZoneCollider(_pushAI).SetEnabled(false);
}

Routine Push::Pushings(float seconds) {
  co_await Wait(seconds);
  Player& p = PlayerOn(_player);
  p.SetEnabled(true);
  // The direction stays stored while the component is off, so one held at the throw would set the
  // character running again once enabled.
  p.horialAxis = 0;
  ShowButtons(true);
}

Routine Push::Recharge(float seconds) {
  co_await Wait(seconds);
  ZoneCollider(_pushAI).SetEnabled(true);
}

}  // namespace kick
