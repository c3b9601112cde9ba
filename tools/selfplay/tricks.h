#pragma once
/// The tricks people play on a match beside playing it well: doing nothing,
/// hammering every control, scoring once and standing still, pushing as fast as
/// a key repeats, never leaving the ground, living in the air. Each is chosen by
/// name on the command line; the match's rules must hold against all of them.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tools/selfplay/policy.h"

namespace kick::selfplay {

/// The name of the scripted person that plays to win, and the default.
inline constexpr std::string_view kDefaultPolicy = "human";

/// Every policy `MakePolicy` knows, the default first.
const std::vector<std::string_view>& PolicyNames();

/// The policy of that name, playing with `seed`; null for an unknown name.
std::unique_ptr<Policy> MakePolicy(std::string_view name, std::uint64_t seed);

}  // namespace kick::selfplay
