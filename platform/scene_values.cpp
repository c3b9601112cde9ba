/*
 * Converts JSON values to the engine's plain types, or throws a SceneError saying where the bad
 * value sits. Each reader tests the kind before converting, and the compound ones narrow the path
 * by index, so a bad second coordinate is reported as "position[1]". No state is kept between
 * calls.
 */
#include "platform/scene_values.h"

namespace kick::scene {

const char* KindOf(const json& j) {
  switch (j.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    // Both integer storage types share one name, while 2.0 is stored as a float, so Int refuses it
    // with "expected an integer, got a number".
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

float In::Float(const json& j) const {
  if (!j.is_number()) Wrong("a number", j);
  const double d = j.get<double>();
  // Tested as a double before narrowing: 1e39 is finite here but above the largest float, about
  // 3.4e38.
  if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Error("number out of range");
  return static_cast<float>(d);
}

std::int32_t In::Int(const json& j) const {
  if (!j.is_number_integer()) Wrong("an integer", j);
  // Unsigned JSON integers above INT64_MAX would wrap if read as signed.
  if (j.is_number_unsigned()) {
    if (j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
      Error("integer out of 32-bit range");
    return static_cast<std::int32_t>(j.get<std::uint64_t>());
  }
  const auto v = j.get<std::int64_t>();
  // Reached by signed values such as negatives: -2147483648 is accepted and -2147483649 is not.
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    Error("integer out of 32-bit range");
  return static_cast<std::int32_t>(v);
}

bool In::Bool(const json& j) const {
  if (!j.is_boolean()) Wrong("true or false", j);
  return j.get<bool>();
}

std::string In::Str(const json& j) const {
  if (!j.is_string()) Wrong("a string", j);
  return j.get<std::string>();
}

const json& In::Arr(const json& j) const {
  if (!j.is_array()) Wrong("an array", j);
  return j;
}

const json& In::Obj(const json& j) const {
  if (!j.is_object()) Wrong("an object", j);
  return j;
}

Vec2 In::V2(const json& j) const {
  // The size test must come first, as indexing a const array past its end is undefined.
  if (!j.is_array() || j.size() != 2) Wrong("[x, y]", j);
  return {Index(0).Float(j[0]), Index(1).Float(j[1])};
}

Vec3 In::V3(const json& j) const {
  if (!j.is_array() || (j.size() != 2 && j.size() != 3)) Wrong("[x, y] or [x, y, z]", j);
  // A missing z becomes 0.
  return {Index(0).Float(j[0]), Index(1).Float(j[1]), j.size() == 3 ? Index(2).Float(j[2]) : 0.0f};
}

Color In::Col(const json& j) const {
  auto byte = [&](const json& v, std::size_t i) {
    const int x = Index(i).Int(v);
    if (x < 0 || x > 255) Index(i).Wrong("0..255", v);
    return static_cast<std::uint8_t>(x);
  };
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if (s.size() != 7 && s.size() != 9) Error("bad colour \"" + s + "\" (use #rrggbb or #rrggbbaa)");
    if (s[0] != '#') Error("bad colour \"" + s + "\"");
    // The digits are tested first because stoi alone would accept "+f" as 15 and throw its own
    // exception on "zz". "#ff8000" gives 255, 128, 0 and the default alpha 255.
    auto hex = [&](std::size_t at) {
      const std::string h = s.substr(at, 2);
      if (h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) Error("bad colour \"" + s + "\"");
      return static_cast<std::uint8_t>(std::stoi(h, nullptr, 16));
    };
    return {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : std::uint8_t{255}};
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) Wrong("a colour ([r, g, b, a] or \"#rrggbb\")", j);
  return {byte(j[0], 0), byte(j[1], 1), byte(j[2], 2), j.size() == 4 ? byte(j[3], 3) : std::uint8_t{255}};
}

void In::Keys(const json& j, std::initializer_list<const char*> allowed) const { Keys(j, allowed, {}); }

void In::Keys(const json& j, std::initializer_list<const char*> allowed,
              const std::function<bool(std::string_view)>& alsoAllowed) const {
  Obj(j);
  // Only unknown keys are reported; a missing one passes.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* a : allowed) ok = ok || it.key() == a;
    if (!ok && alsoAllowed) ok = alsoAllowed(it.key());
    // For an empty key At returns this same place, so the error then names the enclosing field.
    if (!ok) At(it.key()).Error("unknown field");
  }
}

}  // namespace kick::scene
