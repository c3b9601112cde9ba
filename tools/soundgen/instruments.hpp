// The music's instruments. Each renders one note into a loop buffer,
// wrapping past the end, so a note struck late in the loop rings on into
// its start.
#pragma once

#include <cstdint>

#include "dsp.hpp"
#include "mix.hpp"

namespace soundgen {

struct NoteOn {
    std::int64_t start = 0;  // sample
    double gate = 0.1;       // seconds the key is held
    double hz = 440.0;
    double velocity = 1.0;
};

// Drums take only the start and velocity of the note.
void kickDrum(LoopBuffer& out, const NoteOn& n, double pitchHz);
void snareDrum(LoopBuffer& out, const NoteOn& n, Rng& rng);
void handClap(LoopBuffer& out, const NoteOn& n, Rng& rng);
void hiHat(LoopBuffer& out, const NoteOn& n, bool open, Rng& rng);
void crashCymbal(LoopBuffer& out, const NoteOn& n, Rng& rng);

struct BassTone {
    double cutoffFrom = 1800.0;  // filter opens here at the pluck...
    double cutoffTo = 350.0;     // ...and settles here
    double cutoffTau = 0.08;
    double pulse = 0.0;          // pulse mixed in with the saw, 0..1
    double sub = 0.5;            // sine an octave down
    double drive = 1.2;
    Adsr env{0.003, 0.25, 0.6, 0.05};
};
void bass(LoopBuffer& out, const NoteOn& n, const BassTone& tone);

// Two-operator FM electric piano: bright bark on the strike, mellow after.
void electricPiano(LoopBuffer& out, const NoteOn& n);
// Stack of detuned saws for the match music's chord stabs.
void superSaw(LoopBuffer& out, const NoteOn& n, Rng& rng);
// Short square pluck for arpeggios.
void pluck(LoopBuffer& out, const NoteOn& n);
// Hollow pulse lead with a delayed vibrato, the menu's singing line.
void pulseLead(LoopBuffer& out, const NoteOn& n);
// Brassy detuned-saw lead for the match.
void sawLead(LoopBuffer& out, const NoteOn& n);
// Glockenspiel: inharmonic bar partials that die away fast.
void bell(LoopBuffer& out, const NoteOn& n);

}  // namespace soundgen
