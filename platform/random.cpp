#include "platform/random.h"

namespace kick {

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min + 1) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(gen_);
}

float Random::Value() {
  // uniform_real_distribution excludes its upper end; drawing whole numbers over a
  // closed range and dividing keeps both 0 and 1 reachable.
  constexpr std::uint32_t kSteps = 1u << 24;
  std::uniform_int_distribution<std::uint32_t> d(0, kSteps);
  return static_cast<float>(d(gen_)) / static_cast<float>(kSteps);
}

}  // namespace kick
