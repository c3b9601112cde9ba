/*
 * Counts and journals the hooks a component receives, so a test can check how often they came and
 * in which order. The hooks report through Note, which writes entries such as "r.frame"; recorders
 * given the same vector interleave their entries in call order.
 */
#pragma once
// A component that writes down every hook it gets, for tests of the frame loop.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/object.h"

namespace kick::test {

class Recorder : public Component {
 public:
  // Not owned: the vector must outlive the recorder's hooks. While null, only the counters and
  // lastOther change.
  std::vector<std::string>* journal = nullptr;
  std::string label = "r";
  int frames = 0, steps = 0, enters = 0, exits = 0;
  std::string lastOther;

  void OnCreate() override { Note("create"); }
  void OnFirstFrame() override { Note("first"); }
  void OnFrame() override {
    ++frames;
    Note("frame");
  }
  void OnPhysicsStep() override {
    ++steps;
    Note("step");
  }
  void OnTriggerEnter(GameObject& other) override {
    ++enters;
    lastOther = other.name();
    Note("enter:" + other.tag());
  }
  void OnTriggerExit(GameObject& other) override {
    ++exits;
    lastOther = other.name();
    Note("exit:" + other.tag());
  }
  void VisitFields(FieldVisitor& v) override { v.Field("label", label); }

 private:
  void Note(const std::string& what) {
    if (journal) journal->push_back(label + "." + what);
  }
};

}  // namespace kick::test
