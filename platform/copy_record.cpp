/*
 * Copies a component's field values into lists, one per kind of value, and writes them back later,
 * with the component's own VisitFields driving both directions. Record appends each visited value;
 * Restore repeats the visit and hands the values out from the front of each list. Field names are
 * ignored, so only the order of visits within a kind ties a value to its field. The two visitors
 * must therefore send each kind to the same list: integers, layers and enum indexes share one,
 * strings and asset paths another.
 */
#include "platform/copy_record.h"

#include <cstddef>

namespace kick {

class FieldTape::Recorder final : public FieldVisitor {
 public:
  explicit Recorder(FieldTape& t) : t_(t) {}
  void Field(const char*, std::int32_t& v) override { t_.ints_.push_back(v); }
  void Field(const char*, float& v) override { t_.floats_.push_back(v); }
  // Kept as 1 or 0; the Restorer's test against 0 turns it back into a bool.
  void Field(const char*, bool& v) override { t_.bools_.push_back(v ? 1 : 0); }
  void Field(const char*, std::string& v) override { t_.strings_.push_back(v); }
  void Field(const char*, Vec2& v) override { t_.vec2s_.push_back(v); }
  void Field(const char*, Color& v) override { t_.colors_.push_back(v); }
  void Field(const char*, std::vector<std::string>& v) override { t_.stringLists_.push_back(v); }
  void Field(const char*, std::vector<Vec2>& v) override { t_.pointLists_.push_back(v); }
  void Field(const char*, Ref<GameObject>& v) override { t_.objects_.push_back(v); }
  void Field(const char*, std::vector<Ref<GameObject>>& v) override { t_.objectLists_.push_back(v); }
  void Field(const char*, Sprite& v) override { t_.sprites_.push_back(v); }
  void Field(const char*, std::vector<Sprite>& v) override { t_.spriteLists_.push_back(v); }
  void Field(const char*, std::vector<std::vector<Sprite>>& v) override { t_.spriteTables_.push_back(v); }
  void Field(const char*, ObjectTemplate& v) override { t_.templates_.push_back(v); }
  void Field(const char*, LayerMask& v) override { t_.masks_.push_back(v); }
  void Field(const char*, std::vector<HandlerBinding>& v, BindingValue) override { t_.bindings_.push_back(v); }
  // Goes into the integer list in visiting order: an integer 5, a layer 2 and an enum index 1,
  // visited in that order, are stored as 5, 2, 1.
  void Layer(const char*, int& layer) override { t_.ints_.push_back(layer); }
  void Asset(const char*, std::string& path, AssetType) override { t_.strings_.push_back(path); }

 protected:
  void ComponentField(const char*, std::string_view, const ComponentSetter&, const ComponentGetter& get) override {
    const Component* c = get();
    // The getter gives a const pointer, but the Ref needs a mutable component, hence the cast. An
    // unset field still pushes an empty Ref; skipping it would shift every later component
    // reference by one place on restore.
    t_.components_.push_back(c ? Ref<Component>(const_cast<Component*>(c)->shared_from_this()) : Ref<Component>());
  }
  // Keeps the index, not the option's name, so it means the same only while the list of options
  // keeps its order.
  void EnumField(const char*, const std::vector<std::string_view>&, int& index) override { t_.ints_.push_back(index); }

 private:
  FieldTape& t_;
};

/// Reads the tape back in the order it was written. A class visits the same
/// fields every time, so each kind's values come back to the fields they came
/// from; a visit that asks for more than was recorded leaves the rest alone.
class FieldTape::Restorer final : public FieldVisitor {
 public:
  explicit Restorer(const FieldTape& t) : t_(t) {}
  void Field(const char*, std::int32_t& v) override { Take(t_.ints_, ints_, v); }
  void Field(const char*, float& v) override { Take(t_.floats_, floats_, v); }
  void Field(const char*, bool& v) override {
    if (bools_ < t_.bools_.size()) v = t_.bools_[bools_++] != 0;
  }
  void Field(const char*, std::string& v) override { Take(t_.strings_, strings_, v); }
  void Field(const char*, Vec2& v) override { Take(t_.vec2s_, vec2s_, v); }
  void Field(const char*, Color& v) override { Take(t_.colors_, colors_, v); }
  void Field(const char*, std::vector<std::string>& v) override { Take(t_.stringLists_, stringLists_, v); }
  void Field(const char*, std::vector<Vec2>& v) override { Take(t_.pointLists_, pointLists_, v); }
  void Field(const char*, Ref<GameObject>& v) override { Take(t_.objects_, objects_, v); }
  void Field(const char*, std::vector<Ref<GameObject>>& v) override { Take(t_.objectLists_, objectLists_, v); }
  void Field(const char*, Sprite& v) override { Take(t_.sprites_, sprites_, v); }
  void Field(const char*, std::vector<Sprite>& v) override { Take(t_.spriteLists_, spriteLists_, v); }
  void Field(const char*, std::vector<std::vector<Sprite>>& v) override { Take(t_.spriteTables_, spriteTables_, v); }
  void Field(const char*, ObjectTemplate& v) override { Take(t_.templates_, templates_, v); }
  void Field(const char*, LayerMask& v) override { Take(t_.masks_, masks_, v); }
  void Field(const char*, std::vector<HandlerBinding>& v, BindingValue) override { Take(t_.bindings_, bindings_, v); }
  // Shares the cursor of the integer fields, as the Recorder shares their list; a cursor of its
  // own would start again at the first integer.
  void Layer(const char*, int& layer) override { Take(t_.ints_, ints_, layer); }
  void Asset(const char*, std::string& path, AssetType) override { Take(t_.strings_, strings_, path); }

 protected:
  void ComponentField(const char*, std::string_view, const ComponentSetter& set, const ComponentGetter&) override {
    // With the list used up the setter isn't called, so the field keeps its present value. That
    // differs from a recorded empty reference, which calls the setter with a null pointer.
    if (components_ >= t_.components_.size()) return;
    Component* c = t_.components_[components_++].get();
    set(c ? c->shared_from_this() : std::shared_ptr<Component>());
  }
  void EnumField(const char*, const std::vector<std::string_view>&, int& index) override {
    Take(t_.ints_, ints_, index);
  }

 private:
  // The cursor moves only when a value is taken. With floats 1.5 and 2 on the tape, the first
  // float visited gets 1.5, the second gets 2, and a third finds the cursor at 2 and is left
  // alone.
  template <class V, class T>
  static void Take(const std::vector<V>& from, std::size_t& at, T& to) {
    if (at < from.size()) to = from[at++];
  }
  const FieldTape& t_;
  // One cursor per list, each starting at 0; a new kind of field needs its list, its cursor and an
  // override in both visitors.
  std::size_t ints_ = 0, floats_ = 0, bools_ = 0, strings_ = 0, vec2s_ = 0, colors_ = 0, stringLists_ = 0,
              pointLists_ = 0, objects_ = 0, objectLists_ = 0, sprites_ = 0, spriteLists_ = 0, spriteTables_ = 0,
              templates_ = 0, masks_ = 0, bindings_ = 0, components_ = 0;
};

// Appends without clearing the tape: values from a second call land behind those of the first,
// while Restore begins at the front. The component is taken as mutable because VisitFields hands
// out mutable references, though the Recorder only reads the fields.
void FieldTape::Record(Component& c) {
  Recorder r(*this);
  c.VisitFields(r);
}

// The cursors live in the local Restorer and the tape stays unchanged, so one recording can be
// restored again and again. The component should be of the class that was recorded, since nothing
// here checks that the visits match.
void FieldTape::Restore(Component& c) const {
  Restorer r(*this);
  c.VisitFields(r);
}

}  // namespace kick
