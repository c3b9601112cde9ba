#pragma once
/// Writes a component's fields as JSON through the same visitor that loads them,
/// in the form a scene file uses, so a dump shows what data set and code changed.
#include <nlohmann/json.hpp>

namespace kick {

class Component;
struct UiLayout;

/// {"name": value, ...} for every field the component's class names.
nlohmann::json FieldsToJson(Component& c);
nlohmann::json LayoutToJson(UiLayout& l);

}  // namespace kick
