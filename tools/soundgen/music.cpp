/*
 * Renders the menu and match loops from short text patterns. The parsers turn each pattern into
 * events counted in sixteenth steps, Grid turns steps into sample positions and held times, and
 * the instruments add their notes into one wrapping buffer per group of parts. Those groups are
 * then set to fixed RMS levels, sent to a looped reverb and echo, summed and mastered. Each track
 * draws its random numbers from a single seeded generator, so the order of the rendering calls is
 * part of the result.
 */
#include "music.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "instruments.hpp"
#include "mix.hpp"
#include "pattern.hpp"

namespace soundgen {

namespace {

LoopShape shapeFor(double bpm, int bars) {
    // Tempos are chosen so a sixteenth is a whole number of samples; the
    // loop is then exactly its bars long, with no rounding drift to click on.
    const double step = kSampleRate * 60.0 / bpm / 4.0;
    // Rounding only absorbs floating-point error when the tempo fits. At 44100 Hz, for example,
    // 126 bpm gives 5250 samples and 140 bpm gives 4725.
    return {bpm, bars, static_cast<std::size_t>(std::lround(step))};
}

// Turns step counts into samples and seconds. Both come from the rounded samplesPerStep rather
// than from bpm, so note lengths agree with note positions.
struct Grid {
    LoopShape shape;

    // Widened before multiplying, so late steps in a long loop cannot overflow int.
    std::int64_t at(int step) const { return static_cast<std::int64_t>(step) * static_cast<std::int64_t>(shape.samplesPerStep); }
    double seconds(int steps) const { return static_cast<double>(steps) * static_cast<double>(shape.samplesPerStep) / kSampleRate; }
    // Held time of a note: its length less a breath, so repeated notes re-strike.
    double gate(int steps, double gap = 0.012) const { return std::max(seconds(steps) - gap, 0.01); }
};

// Chord tones placed in [low, low + 12): neighbouring chords then share or
// move by a step, which is what makes changes sound smooth.
std::vector<int> voiceChord(const Chord& c, int low) {
    // Each tone is folded into the octave above low on its own. With low = 55, C major becomes 55,
    // 60, 64 and A minor 57, 60, 64, so only one voice moves between them.
    std::vector<int> notes;
    for (int iv : c.intervals) {
        const int pc = (c.root + iv) % 12;
        notes.push_back(low + (((pc - low) % 12) + 12) % 12);
    }
    // Folding breaks the interval order (C major from 55 comes out as 60, 64, 55), and the
    // arpeggio indexes these notes from lowest to highest.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Gives the one MIDI note in [low, low + 12) with the chord's root: from low = 36, C is 36, A is
// 45 and B is 47.
int rootIn(const Chord& c, int low) { return low + (((c.root - low) % 12) + 12) % 12; }

// Takes one draw from rng per call, so adding or removing a call shifts the random values of
// everything rendered after it.
double humanise(Rng& rng, double v) { return v * (0.9 + 0.1 * rng.uniform()); }

// The progression holds one chord per step, not per bar, so the step indexes it directly. It must
// not be empty, which parseProgression ensures by throwing.
const Chord& chordAt(const std::vector<Chord>& progression, int step) {
    return progression[static_cast<std::size_t>(step) % progression.size()];
}

// Hands each hit to play with a ready-made NoteOn whose hz is 0. Drum callbacks can leave that
// alone, but pitched ones must set hz before calling their instrument. The callbacks take the note
// by value and may change it freely.
template <typename Play>
void playSteps(std::string_view pattern, const Grid& g, Play&& play) {
    for (const Hit& h : parseSteps(pattern, g.shape.bars)) play(h, NoteOn{g.at(h.step), g.gate(h.length), 0.0, h.velocity});
}

// Chord-relative bass line over the progression.
void playBass(std::string_view pattern, const std::vector<Chord>& progression, const Grid& g, int low, const BassTone& tone, Rng& rng,
              LoopBuffer& out) {
    for (const DegreeEvent& e : parseDegrees(pattern, g.shape.bars)) {
        const Chord& c = chordAt(progression, e.step);
        // The degree is added above the root, so notes can rise past low + 12. For A minor from
        // 36, R is 45, 5 is 52 and 8 is 57.
        const int midi = rootIn(c, low) + degreeInterval(c, e.degree);
        // Notes starting on a quarter-note beat are played louder than those between.
        const double accent = e.step % 4 == 0 ? 1.0 : 0.85;
        bass(out, {g.at(e.step), g.gate(e.length), midiToHz(midi), humanise(rng, accent)}, tone);
    }
}

// Sidechain-style ducking on every beat: the kick punches a hole in the pads,
// which is most of what makes dance music feel like it is pushing forward.
// It depends only on the position within a beat, so it loops with the music.
void duckOnBeats(Buffer& b, const Grid& g, double depth, double tau) {
    const std::size_t beat = 4 * g.shape.samplesPerStep;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i % beat) / kSampleRate;
        // Gain drops to 1 - depth on the beat and recovers with time constant tau. With depth 0.6
        // and tau 0.09 it is 0.4 at the beat and about 0.78 after 0.09 s.
        b[i] = static_cast<float>(b[i] * (1.0 - depth * std::exp(-t / tau)));
    }
}

Buffer reverbLooped(const Buffer& send, double size, double damp) {
    Reverb room(size, damp);
    // The room is captured by reference so its state carries from the first pass into the second,
    // which is what brings the tail round to the start.
    return processLooped(send, [&](double x) { return room.process(x); });
}

Buffer echoLooped(const Buffer& send, const Grid& g, int steps, double feedback) {
    // The delay is given in steps so that repeats land on the grid; 3 steps is a dotted eighth.
    Echo echo(g.seconds(steps), feedback, 3000.0);
    return processLooped(send, [&](double x) { return echo.process(x); });
}

// Master bus: rumble and DC out (circularly), gentle saturation to tame the
// drum peaks so the loop is not quiet, then a fixed peak level.
void master(Buffer& mix, double dbfs) {
    Biquad hp;
    hp.set(Biquad::Type::Highpass, 25.0, 0.707);
    mix = processLooped(mix, [&](double x) { return hp.process(x); });
    removeDc(mix);
    // Saturation normalises the peak first, so the summed level of the mix does not affect how
    // hard it is driven. Bending an asymmetric wave can bring back an offset, hence the second DC
    // removal, and the final level is set once nothing else will alter the peak.
    saturate(mix, 1.4);
    removeDc(mix);
    normalisePeak(mix, dbfs);
}

// ---------------------------------------------------------------- menu

// C major, bouncy and bright: FM piano comping, a singing pulse lead with a
// glockenspiel joining the second time round.
constexpr double kMenuBpm = 126.0;
constexpr int kMenuBars = 12;
// One bar per cell, twelve in all. The last two bars hold two chords each, which get 8 steps
// apiece.
constexpr std::string_view kMenuChords = "C | Am | F | G | C | Am | F | G | F | G | Em Am | Dm G";
// Lengths must add up to exactly 12 * 16 = 192 steps, with bar lines on multiples of 16, or
// parseMelody throws. Changing the bar count means rewriting this line.
constexpr std::string_view kMenuLead =
    "E5/3 D5/1 C5/2 E5/2 G5/4 r/2 E5/2 | A5/3 G5/1 E5/2 C5/2 E5/4 r/4 | F5/3 E5/1 D5/2 C5/2 A4/2 C5/2 F5/2 E5/2 | D5/4 G4/2 B4/2 D5/4 r/4 |"
    "E5/3 D5/1 C5/2 E5/2 G5/4 r/2 E5/2 | A5/3 G5/1 E5/2 C5/2 E5/4 r/4 | F5/3 E5/1 D5/2 C5/2 A4/2 C5/2 F5/2 E5/2 | B4/2 C5/2 D5/4 G5/6 r/2 |"
    "A5/4 G5/2 F5/2 A5/4 C6/4 | B5/4 A5/2 G5/2 D5/4 G5/4 | G5/3 E5/1 B4/4 C5/3 E5/1 A5/4 | F5/2 E5/2 D5/2 A4/2 B4/2 D5/2 G5/2 F5/2";
// A single bar of 16 steps, repeated over the whole song and transposed by the chord under each
// note.
constexpr std::string_view kMenuBass = "R/3 R/3 R/2 5/2 R/2 8/2 5/2";
constexpr std::string_view kMenuComp = "x-.x-.x---.x-x--";
// The repeat counts place the fill: 11 plain bars and then one variation make up the 12 bars.
constexpr std::string_view kMenuKick = "x.....x.x.......*11|x.....x.x...x.x.";
constexpr std::string_view kMenuSnare = "....x.......x...*11|....x.....o.xoxx";
constexpr std::string_view kMenuClap = "....x.......x...";
// The second bar leaves step 14 empty, which is where the open hat below sounds.
constexpr std::string_view kMenuHat = "x.xox.x.x.xox.xo|x.xox.x.x.xox..o";
constexpr std::string_view kMenuOpenHat = "................|..............x.";
// 1 + 7 + 1 + 3 bars, so the crash falls on the first step of bars 1 and 9.
constexpr std::string_view kMenuCrash = "X...............|................*7|X...............|................*3";

// ---------------------------------------------------------------- match

// E minor at 140, four on the floor: galloping bass, pumping saw stabs on
// the off-beats, a sixteenth arpeggio and a brassy lead.
constexpr double kMatchBpm = 140.0;
constexpr int kMatchBars = 12;
constexpr std::string_view kMatchChords = "Em | C | G | D | Em | C | G | D | C | D | Em | B";
constexpr std::string_view kMatchLead =
    "E5/2 E5/1 r/1 B4/2 E5/2 G5/3 F#5/3 E5/2 | G5/2 G5/1 r/1 E5/2 G5/2 C6/3 B5/3 G5/2 | B5/2 B5/1 r/1 G5/2 B5/2 D6/3 C6/3 B5/2 |"
    "A5/3 F#5/3 D5/2 F#5/2 A5/2 D6/4 |"
    "E5/2 E5/1 r/1 B4/2 E5/2 G5/3 F#5/3 E5/2 | G5/2 G5/1 r/1 E5/2 G5/2 C6/3 B5/3 G5/2 | B5/2 B5/1 r/1 G5/2 B5/2 D6/3 C6/3 B5/2 |"
    "A5/2 B5/2 A5/2 F#5/2 D5/4 r/4 |"
    "E5/4 G5/4 C6/6 B5/2 | A5/4 F#5/4 D6/6 C6/2 | B5/4 G5/4 E5/4 G5/2 A5/2 | B5/6 A5/2 F#5/4 D#5/4";
constexpr std::string_view kMatchBass = "R/1 R/1 R/2 8/2 R/2 R/1 R/1 R/2 8/2 5/2";
// Each stab starts two steps after a beat and is held for two, ending as the next beat arrives.
constexpr std::string_view kMatchStabs = "..x-..x-..x-..x-";
constexpr std::string_view kMatchArpRhythm = "xoxoxoxoxoxoxoxo";
constexpr std::string_view kMatchKick = "x...x...x...x...*11|x...x...x...x.x.";
constexpr std::string_view kMatchSnare = "....x.......x...*11|....x...o.oxoxxx";
constexpr std::string_view kMatchClap = "....x.......x...";
// Rests on steps 2, 6, 10 and 14 leave room for the open hat, which plays exactly there.
constexpr std::string_view kMatchHat = "xo.oxo.oxo.oxo.o";
constexpr std::string_view kMatchOpenHat = "..x...x...x...x.";
constexpr std::string_view kMatchCrash = "X...............|................*7|X...............|................*3";

}  // namespace

std::size_t LoopShape::samplesPerBar() const { return static_cast<std::size_t>(kStepsPerBar) * samplesPerStep; }

std::size_t LoopShape::samples() const { return static_cast<std::size_t>(bars) * samplesPerBar(); }

LoopShape menuLoopShape() { return shapeFor(kMenuBpm, kMenuBars); }

LoopShape matchLoopShape() { return shapeFor(kMatchBpm, kMatchBars); }

Buffer makeMenuMusic() {
    const Grid g{menuLoopShape()};
    const std::size_t n = g.shape.samples();
    const auto progression = parseProgression(kMenuChords, g.shape.bars);
    // The fixed seed makes the track repeatable. Moving the blocks below changes which draws each
    // instrument gets, and so the sound.
    Rng rng(2001);

    LoopBuffer kicks(n), cymbals(n), snares(n), bassBus(n), keys(n), lead(n), glock(n);
    playSteps(kMenuKick, g, [&](const Hit&, NoteOn on) { kickDrum(kicks, on, 52.0); });
    playSteps(kMenuSnare, g, [&](const Hit&, NoteOn on) { snareDrum(snares, on, rng); });
    playSteps(kMenuClap, g, [&](const Hit&, NoteOn on) {
        on.velocity *= 0.6;
        // Claps go into the snare buffer, so the two are saturated and levelled as one layer.
        handClap(snares, on, rng);
    });
    playSteps(kMenuHat, g, [&](const Hit&, NoteOn on) {
        on.velocity = humanise(rng, on.velocity);
        hiHat(cymbals, on, false, rng);
    });
    playSteps(kMenuOpenHat, g, [&](const Hit&, NoteOn on) {
        on.velocity *= 0.8;
        hiHat(cymbals, on, true, rng);
    });
    playSteps(kMenuCrash, g, [&](const Hit&, NoteOn on) {
        on.velocity *= 0.8;
        crashCymbal(cymbals, on, rng);
    });

    const BassTone tone{1600.0, 300.0, 0.09, 0.3, 0.45, 1.3, Adsr{0.003, 0.3, 0.55, 0.04}};
    playBass(kMenuBass, progression, g, 36, tone, rng, bassBus);

    playSteps(kMenuComp, g, [&](const Hit& h, NoteOn on) {
        for (int midi : voiceChord(chordAt(progression, h.step), 55)) {
            on.hz = midiToHz(midi);
            // Replaces the pattern's velocity: chords on the first step of a bar get 0.8, the
            // others 0.65, before the random variation.
            on.velocity = humanise(rng, h.step % 16 == 0 ? 0.8 : 0.65);
            electricPiano(keys, on);
        }
    });

    for (const NoteEvent& e : parseMelody(kMenuLead, g.shape.bars)) {
        const NoteOn on{g.at(e.step), g.gate(e.length, 0.03), midiToHz(e.midi), humanise(rng, 0.9)};
        pulseLead(lead, on);
        // The glockenspiel doubles the tune an octave up from the repeat on.
        if (e.step >= 4 * kStepsPerBar) bell(glock, {on.start, on.gate, 2.0 * on.hz, on.velocity});
    }

    Buffer d = kicks.data(), c = cymbals.data(), s = snares.data(), b = bassBus.data(), k = keys.data(), l = lead.data(),
           gl = glock.data();
    // Parts are balanced by RMS, so adding notes to a pattern does not by itself make its part
    // louder in the mix.
    setRms(d, 0.15);
    setRms(c, 0.03);
    // Must precede setRms, because saturate leaves the buffer at full peak level.
    saturate(s, 2.5);
    setRms(s, 0.06);
    setRms(b, 0.17);
    setRms(k, 0.09);
    setRms(l, 0.13);
    setRms(gl, 0.035);

    // The send is built from levelled parts. Kick, cymbals and bass are left out, which keeps the
    // low end dry.
    Buffer send(n, 0.0f);
    addAt(send, 0, s, 0.2);
    addAt(send, 0, k, 0.4);
    addAt(send, 0, l, 0.35);
    addAt(send, 0, gl, 0.6);
    const Buffer wet = reverbLooped(send, 0.72, 0.5);
    // Only the lead feeds the echo, and the echo is not passed on to the reverb.
    const Buffer echo = echoLooped(l, g, 3, 0.35);

    Buffer mix(n, 0.0f);
    for (const Buffer* part : {&d, &c, &s, &b, &k, &l, &gl}) addAt(mix, 0, *part);
    addAt(mix, 0, echo, 0.25);
    addAt(mix, 0, wet, 1.2);
    master(mix, -3.0);
    return mix;
}

Buffer makeMatchMusic() {
    const Grid g{matchLoopShape()};
    const std::size_t n = g.shape.samples();
    const auto progression = parseProgression(kMatchChords, g.shape.bars);
    Rng rng(3001);

    LoopBuffer kicks(n), cymbals(n), snares(n), bassBus(n), stabs(n), arp(n), lead(n);
    playSteps(kMatchKick, g, [&](const Hit&, NoteOn on) { kickDrum(kicks, on, 55.0); });
    playSteps(kMatchSnare, g, [&](const Hit&, NoteOn on) { snareDrum(snares, on, rng); });
    playSteps(kMatchClap, g, [&](const Hit&, NoteOn on) {
        on.velocity *= 0.7;
        handClap(snares, on, rng);
    });
    playSteps(kMatchHat, g, [&](const Hit&, NoteOn on) {
        on.velocity = humanise(rng, on.velocity);
        hiHat(cymbals, on, false, rng);
    });
    playSteps(kMatchOpenHat, g, [&](const Hit&, NoteOn on) {
        // A fixed base level stands in for the pattern's velocity here.
        on.velocity = humanise(rng, 0.7);
        hiHat(cymbals, on, true, rng);
    });
    playSteps(kMatchCrash, g, [&](const Hit&, NoteOn on) {
        on.velocity *= 0.9;
        crashCymbal(cymbals, on, rng);
    });

    const BassTone tone{2600.0, 500.0, 0.05, 0.0, 0.35, 1.8, Adsr{0.002, 0.15, 0.7, 0.03}};
    playBass(kMatchBass, progression, g, 36, tone, rng, bassBus);

    playSteps(kMatchStabs, g, [&](const Hit& h, NoteOn on) {
        for (int midi : voiceChord(chordAt(progression, h.step), 59)) {
            on.hz = midiToHz(midi);
            on.velocity = humanise(rng, 0.8);
            superSaw(stabs, on, rng);
        }
    });

    // Up-and-down through the chord plus its octave, restarting every bar so
    // each bar (and so the loop) begins on the root.
    static constexpr int kArpOrder[] = {0, 1, 2, 3, 2, 1};
    playSteps(kMatchArpRhythm, g, [&](const Hit& h, NoteOn on) {
        std::vector<int> tones = voiceChord(chordAt(progression, h.step), 64);
        // Guarantees that the octave lands at index 3, the highest that kArpOrder uses. For E
        // minor the tones are 64, 67, 71 and 76.
        tones.resize(3);
        tones.push_back(tones.front() + 12);
        // The six-entry order does not divide 16, so steps 12 to 15 play entries 0 to 3 before the
        // next bar starts over at 0.
        const int idx = kArpOrder[(h.step % kStepsPerBar) % 6];
        on.hz = midiToHz(tones[static_cast<std::size_t>(idx)]);
        on.velocity = humanise(rng, on.velocity);
        pluck(arp, on);
    });

    for (const NoteEvent& e : parseMelody(kMatchLead, g.shape.bars)) {
        sawLead(lead, {g.at(e.step), g.gate(e.length, 0.025), midiToHz(e.midi), humanise(rng, 0.9)});
    }

    Buffer d = kicks.data(), c = cymbals.data(), s = snares.data(), b = bassBus.data(), st = stabs.data(), a = arp.data(),
           l = lead.data();
    // Ducking comes before setRms so the level lost to it is made up again. The beats it follows
    // are the steps 0, 4, 8 and 12 that the kick plays in every bar.
    duckOnBeats(st, g, 0.6, 0.09);
    duckOnBeats(a, g, 0.4, 0.07);
    duckOnBeats(b, g, 0.3, 0.05);
    setRms(d, 0.16);
    setRms(c, 0.035);
    saturate(s, 2.5);
    setRms(s, 0.06);
    setRms(b, 0.17);
    setRms(st, 0.08);
    setRms(a, 0.045);
    setRms(l, 0.11);

    Buffer send(n, 0.0f);
    addAt(send, 0, s, 0.15);
    addAt(send, 0, st, 0.3);
    addAt(send, 0, a, 0.3);
    addAt(send, 0, l, 0.25);
    const Buffer wet = reverbLooped(send, 0.6, 0.55);
    const Buffer echo = echoLooped(l, g, 3, 0.3);

    Buffer mix(n, 0.0f);
    for (const Buffer* part : {&d, &c, &s, &b, &st, &a, &l}) addAt(mix, 0, *part);
    addAt(mix, 0, echo, 0.2);
    addAt(mix, 0, wet, 1.0);
    master(mix, -3.0);
    return mix;
}

}  // namespace soundgen
