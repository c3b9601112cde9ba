// Small synthesis toolkit shared by the effects and the music: a seeded noise
// source, envelopes, oscillators, filters and a room reverb. Everything runs
// on doubles internally and hands out floats, one sample at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Buffer = std::vector<float>;

std::size_t samplesFor(double seconds);
double midiToHz(double midi);
double dbToGain(double db);
/// Seconds since the start of a buffer at sample `i`.
inline double timeOf(std::size_t i) { return static_cast<double>(i) / kSampleRate; }
/// 0 below 0, 1 above 1, an S-curve between: for fades that start and end smoothly.
inline double smoothstep(double x) {
    const double t = x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
    return t * t * (3.0 - 2.0 * t);
}

// The std distributions are implementation-defined, so a build on another
// standard library would produce different bytes. SplitMix64 plus our own
// mapping keeps every asset identical everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();                     // [0, 1)
    double bipolar();                     // [-1, 1)
    double range(double lo, double hi);   // [lo, hi)
    double gauss();                       // roughly N(0, 1), bounded to +-6
    int below(int n);                     // [0, n), n > 0

private:
    std::uint64_t state_;
};

// Random values at a given rate with smooth (cosine) interpolation between
// them: the slow wander of a crowd's loudness, a paper flutter, a drifting trill.
class SmoothNoise {
public:
    SmoothNoise(std::uint64_t seed, double rateHz);
    double next();  // in [-1, 1]

private:
    Rng rng_;
    double step_;
    double pos_ = 0.0;
    double from_;
    double to_;
};

// Level of a note at time t (seconds from note-on) whose key is held for gate
// seconds. The release always reaches exactly zero at gate + release so a
// rendered note never ends on a step.
struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;

    double at(double t, double gate) const;
    double length(double gate) const { return gate + release; }

private:
    double held(double t) const;
};

// Exponential decay with a short linear attack: the shape of most percussive
// hits. tau is the time to fall to 1/e.
double hitEnvelope(double t, double attack, double tau);

// Band-limited (polyBLEP) oscillator: the music's saws and pulses would
// otherwise alias audibly in the upper register.
class Osc {
public:
    enum class Wave { Sine, Saw, Pulse, Triangle };

    Osc() = default;
    explicit Osc(double phase) : phase_(phase) {}
    double next(double hz, Wave wave, double pulseWidth = 0.5);
    double phase() const { return phase_; }

private:
    double phase_ = 0.0;
};

class OnePole {
public:
    void setCutoff(double hz);
    double lowpass(double x);
    double highpass(double x) { return x - lowpass(x); }

private:
    double a_ = 1.0;
    double z_ = 0.0;
};

// RBJ cookbook biquad in transposed direct form II.
class Biquad {
public:
    enum class Type { Lowpass, Highpass, Bandpass, Peak };

    void set(Type type, double hz, double q, double gainDb = 0.0);
    double process(double x);
    void reset() { z1_ = z2_ = 0.0; }

private:
    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double z1_ = 0.0, z2_ = 0.0;
};

// Four formants: centre frequency, bandwidth and level per formant.
struct Vowel {
    std::array<double, 4> hz{};
    std::array<double, 4> bw{};
    std::array<double, 4> db{};
};

// 'a' as in "ahh", 'o' as in "oh", 'u' as in "ooh", 'e' as in "eh",
// 'i' as in "ee", 'U' as in "uh". Unknown letters give 'a'.
Vowel vowel(char name);
Vowel blendVowels(const Vowel& from, const Vowel& to, double amount);

// Parallel resonators that turn a buzzy source into a vowel. scale shifts
// every formant, which is how a shorter vocal tract (a child, a woman) differs
// from a longer one.
class FormantFilter {
public:
    void set(const Vowel& v, double scale = 1.0);
    double process(double x);

private:
    std::array<Biquad, 4> bands_{};
    std::array<double, 4> gains_{};
};

// A buzzing voice: band-limited glottal pulse with pitch jitter, breath noise
// and a formant filter. Filter coefficients update every few samples so the
// vowel can glide without costing a cos() per sample per formant.
class Voice {
public:
    Voice(std::uint64_t seed, double formantScale);
    double next(double f0, const Vowel& v, double breath);

private:
    Rng rng_;
    Osc osc_;
    OnePole tilt_;
    FormantFilter formants_;
    double scale_;
    double jitter_ = 0.0;
    int untilUpdate_ = 0;
};

class DelayLine {
public:
    explicit DelayLine(std::size_t length);
    double read() const { return buf_[pos_]; }
    // Tap d samples behind the write head, 1 <= d <= length.
    double tap(std::size_t d) const;
    void write(double x);

private:
    std::vector<double> buf_;
    std::size_t pos_ = 0;
};

// Mono Schroeder/Moorer room: eight damped combs into four allpasses.
// size 0..1 maps to the comb feedback, damp 0..1 to the high-frequency loss.
class Reverb {
public:
    Reverb(double size, double damp);
    double process(double x);

private:
    struct Comb {
        DelayLine line;
        double store = 0.0;
    };
    std::vector<Comb> combs_;
    std::vector<DelayLine> allpasses_;
    double feedback_;
    double damp_;
};

// Feedback echo with a darkening loop, for the music's lead lines.
class Echo {
public:
    Echo(double seconds, double feedback, double toneHz);
    double process(double x);

private:
    DelayLine line_;
    OnePole tone_;
    double feedback_;
};

}  // namespace soundgen
