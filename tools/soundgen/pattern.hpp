// The music is written as small text tables; this turns them into events.
// Time is counted in steps (sixteenth notes). A malformed table throws
// std::runtime_error naming the offending token, so a typo fails the build
// with a message instead of producing a loop that drifts off the bar grid.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace soundgen {

inline constexpr int kStepsPerBar = 16;

// "C4" = 60, "F#5", "Eb3".
int parseNoteName(std::string_view name);

struct Chord {
    int root = 0;                // pitch class, C = 0
    std::vector<int> intervals;  // semitones above the root, starting with 0
};

// "C", "Am", "G7", "Dm7", "Fmaj7", "Bsus4", "F#m".
Chord parseChord(std::string_view symbol);

// "C | Am | F G": bars separated by '|', the chords inside a bar share it
// evenly. Returns the chord sounding at every step of the song; a shorter
// progression repeats.
std::vector<Chord> parseProgression(std::string_view text, int bars);

struct NoteEvent {
    int step = 0;
    int length = 0;  // steps
    int midi = 0;
};

// "E5/3 D5/1 r/2 | G5/4 ...": note (or r for a rest) and length in steps.
// '|' marks a bar line and must fall on one; the whole line must fill
// exactly the song's bars.
std::vector<NoteEvent> parseMelody(std::string_view text, int bars);

struct DegreeEvent {
    int step = 0;
    int length = 0;
    char degree = 'R';  // R root, 3 third, 5 fifth, 7 seventh, 8 octave
};

// One bar of chord-relative notes, "R/3 R/3 5/2 8/2 r/2 ...", repeated over
// the song.
std::vector<DegreeEvent> parseDegrees(std::string_view text, int bars);

struct Hit {
    int step = 0;
    int length = 1;
    double velocity = 1.0;
};

// Step strings, one character per step: X loud, x normal, o soft (ghost),
// '-' holds the previous hit, '.' rests. Bars are separated by '|', a bar
// may carry a repeat count ("x...x...x...x...*3"), and the whole list
// repeats to fill the song.
std::vector<Hit> parseSteps(std::string_view text, int bars);

// Semitones above the root for a degree of a chord; a missing seventh falls
// back to the octave.
int degreeInterval(const Chord& chord, char degree);

}  // namespace soundgen
