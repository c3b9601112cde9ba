/*
 * Holds the score and a function pointer that is asked anew on each lookup, so no match pointer is
 * kept here.
 */
#include "match_state/match_state.h"

#include "platform/handle.h"

namespace kick {

namespace {
// Null until SetSource runs; current() then returns nullptr.
MatchState::Source source = nullptr;
}  // namespace

MatchState::Score MatchState::score;

MatchState* MatchState::current() { return source ? source() : nullptr; }

MatchState& MatchState::live() {
  MatchState* m = current();
  if (!m) throw MissingReference("reference to a removed or missing object");
  return *m;
}

void MatchState::SetSource(Source s) { source = s; }

}  // namespace kick
