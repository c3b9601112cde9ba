// The game's one-shot sound effects. Each call renders the finished effect
// (faded, DC-free, peak at -1 dBFS) from fixed seeds.
#pragma once

#include "dsp.hpp"

namespace soundgen {

Buffer makeWhistle();
Buffer makeFinalWhistle();
Buffer makeBallHit();
Buffer makeCrossbarHit();
Buffer makeGoalCheer();
Buffer makeBoo();
Buffer makeSplash();
Buffer makeHurt();
Buffer makeConfetti();

}  // namespace soundgen
