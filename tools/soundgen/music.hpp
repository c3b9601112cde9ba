// The two music loops. Both are rendered circularly: their length is a
// whole number of bars and every tail (notes, echo, reverb) wraps into the
// start, so the game can loop them with no seam.
#pragma once

#include <cstddef>

#include "dsp.hpp"

namespace soundgen {

struct LoopShape {
    double bpm = 120.0;
    int bars = 8;
    std::size_t samplesPerStep = 0;  // a sixteenth note

    std::size_t samplesPerBar() const;
    std::size_t samples() const;
};

LoopShape menuLoopShape();
LoopShape matchLoopShape();

Buffer makeMenuMusic();
Buffer makeMatchMusic();

}  // namespace soundgen
