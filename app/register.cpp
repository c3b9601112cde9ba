#include "app/register.h"

#include "platform/registry.h"

namespace kick {

void RegisterGameComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace kick
