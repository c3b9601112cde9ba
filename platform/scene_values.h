#pragma once
/// The scene loader's own helpers (not for game code): typed reads out of JSON
/// that name the object and field of every problem.
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

namespace kick::scene {

using json = nlohmann::json;

/// The first problem found; thrown out of the build and turned into one message.
struct SceneError {
  std::string object;
  std::string field;
  std::string message;
  /// The file the problem is in when it is not the scene's own (a shared template file).
  std::string file;
};

[[noreturn]] inline void Fail(const std::string& obj, const std::string& field, const std::string& msg) {
  throw SceneError{obj, field, msg, {}};
}

const char* KindOf(const json& j);

/// Where a value sits: the object it belongs to and the path of the field in it.
struct In {
  std::string obj;
  std::string field;

  In At(const std::string& sub) const {
    if (sub.empty()) return *this;
    return {obj, field.empty() ? sub : field + "." + sub};
  }
  In Index(std::size_t i) const { return {obj, field + "[" + std::to_string(i) + "]"}; }
  [[noreturn]] void Wrong(const char* want, const json& j) const {
    Fail(obj, field, std::string("expected ") + want + ", got " + KindOf(j));
  }
  [[noreturn]] void Error(const std::string& msg) const { Fail(obj, field, msg); }

  float Float(const json& j) const;
  std::int32_t Int(const json& j) const;
  bool Bool(const json& j) const;
  std::string Str(const json& j) const;
  const json& Arr(const json& j) const;
  const json& Obj(const json& j) const;
  Vec2 V2(const json& j) const;
  Vec3 V3(const json& j) const;
  Color Col(const json& j) const;
  /// Every key of the object `j` must be one of `allowed`.
  void Keys(const json& j, std::initializer_list<const char*> allowed) const;
  /// The same, with further keys that `alsoAllowed` accepts.
  void Keys(const json& j, std::initializer_list<const char*> allowed,
            const std::function<bool(std::string_view)>& alsoAllowed) const;
};

}  // namespace kick::scene
