#pragma once
namespace kick {
class ComponentRegistry;
/// Makes every game class known to scene data by its name.
void RegisterGameComponents(ComponentRegistry& registry);
}  // namespace kick
