#pragma once
/// The opponent's push: a trigger zone on the computer's character that throws
/// the person's character back on contact, takes its controls away for `delay`
/// seconds, and stays disarmed for `recharge` seconds. It fires whatever the
/// match state and whoever stands where.
#include <string_view>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace kick {

class GameObject;

class Push : public Component {
  KICK_COMPONENT(Push);

 public:
  Ref<GameObject> _player;
  /// The push zone; its collider is switched off while it recharges.
  Ref<GameObject> _pushAI;
  /// The five on-screen controls, hidden while the character is thrown.
  Ref<GameObject> _button1;
  Ref<GameObject> _button2;
  Ref<GameObject> _button3;
  Ref<GameObject> _button4;
  Ref<GameObject> _button5;
  /// Seconds the person's character stays without control after a push.
  float delay = 0;
  /// Seconds the zone stays disarmed after a push.
  float recharge = 0;

  /// Gives the controls back after `delay` seconds.
  Routine Pushings(float delay);
  /// Arms the zone again after `recharge` seconds.
  Routine Recharge(float recharge);

  void OnFirstFrame() override;
  void OnTriggerEnter(GameObject& other) override;
  void VisitFields(FieldVisitor& v) override;

 private:
  void ShowButtons(bool on);
};

}  // namespace kick
