/*
 * Supplies the signal blocks that sounds are built from: seeded noise, envelopes, oscillators,
 * filters, a formant voice, reverb and echo. The envelopes are plain functions of time in seconds.
 * The other blocks keep state and move on by one sample per call, so each needs its own instance
 * per sound and one call per output sample. Voice shows how they join: a saw and noise go through
 * a lowpass and a bank of formant bands.
 */
#include "dsp.hpp"

#include <algorithm>
#include <cmath>

namespace soundgen {

// Zero and negative lengths give 0, since a negative number cast to an unsigned size would become
// enormous.
std::size_t samplesFor(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::lround(seconds * kSampleRate));
}

// Note 69 is 440 Hz and twelve notes make an octave: 81 gives 880 and 57 gives 220.
double midiToHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

// Gain on amplitude, not power: 0 dB is 1 and -20 dB is 0.1.
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

// ---------------------------------------------------------------- noise

std::uint64_t Rng::next() {
    // Unsigned overflow wraps by definition, so a seed gives the same sequence on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result can be 0 but never
// reaches 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Rng::bipolar() { return 2.0 * uniform() - 1.0; }

double Rng::range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

double Rng::gauss() {
    // Irwin-Hall: twelve uniforms have variance 1 and need no log().
    double sum = 0.0;
    for (int i = 0; i < 12; ++i) sum += uniform();
    // Twelve averages of 0.5 sum to 6, so this centres the result on 0 and bounds it to -6..6.
    return sum - 6.0;
}

int Rng::below(int n) {
    // Also avoids a division by zero, and takes no draw from the sequence.
    if (n <= 1) return 0;
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
}

SmoothNoise::SmoothNoise(std::uint64_t seed, double rateHz)
    : rng_(seed), step_(std::max(rateHz, 0.0) / kSampleRate), from_(rng_.bipolar()), to_(rng_.bipolar()) {}

// Glides between random targets along half a cosine, flat at both ends, so the curve has no
// corners where one target hands over to the next.
double SmoothNoise::next() {
    const double w = 0.5 * (1.0 - std::cos(kPi * pos_));
    const double y = from_ + w * (to_ - from_);
    pos_ += step_;
    if (pos_ >= 1.0) {
        pos_ -= 1.0;
        from_ = to_;
        to_ = rng_.bipolar();
    }
    return y;
}

// ---------------------------------------------------------------- envelopes

double Adsr::held(double t) const {
    if (t < attack) return attack > 0.0 ? t / attack : 1.0;
    const double u = t - attack;
    if (decay <= 0.0) return sustain;
    // Exponential fall: sounds like a real decay, and within 'decay' seconds
    // it is within 1% of the sustain level.
    return sustain + (1.0 - sustain) * std::exp(-4.6 * u / decay);
}

// The release starts from the level actually reached. With an attack of 0.1 and a gate of 0.05 it
// falls from 0.5, so a short note does not jump.
double Adsr::at(double t, double gate) const {
    if (t < 0.0) return 0.0;
    if (t < gate) return held(t);
    if (release <= 0.0) return 0.0;
    const double u = (t - gate) / release;
    if (u >= 1.0) return 0.0;
    // Exponential tail times a linear ramp: natural, yet exactly silent at the end.
    return held(gate) * std::exp(-3.0 * u) * (1.0 - u);
}

// Peaks at 1 when the attack ends, then drops to about 0.37 after each tau. An attack of 0 starts
// at the peak without dividing by zero.
double hitEnvelope(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// ---------------------------------------------------------------- oscillators

namespace {

// Rounds off a waveform's jump over one sample on either side, which reduces aliasing. The
// correction runs from -1 to 0 just after the wrap and from 0 to 1 just before it, so a saw at
// phase 0 gives -1 + 1 = 0, the middle of its jump.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

double Osc::next(double hz, Wave wave, double pulseWidth) {
    // Staying under half a cycle per sample keeps the two correction zones apart and lets a single
    // subtraction wrap the phase.
    const double dt = std::clamp(hz / kSampleRate, 0.0, 0.49);
    const double p = phase_;
    double y = 0.0;
    switch (wave) {
        case Wave::Sine:
            y = std::sin(kTwoPi * p);
            break;
        case Wave::Saw:
            y = 2.0 * p - 1.0 - polyBlep(p, dt);
            break;
        case Wave::Pulse: {
            const double pw = std::clamp(pulseWidth, 0.05, 0.95);
            // The pulse jumps twice, up at phase 0 and down at pw. The fmod shifts the phase so
            // that the fall lands on 0: with pw = 0.25, p = 0.25 gives 0.
            y = (p < pw ? 1.0 : -1.0) + polyBlep(p, dt) - polyBlep(std::fmod(p + 1.0 - pw, 1.0), dt);
            break;
        }
        case Wave::Triangle:
            // Runs from 1 at phase 0 to -1 at 0.5 and back. It has no jump, so it needs no
            // correction.
            y = 4.0 * std::abs(p - 0.5) - 1.0;
            break;
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return y;
}

// ---------------------------------------------------------------- filters

void OnePole::setCutoff(double hz) {
    const double f = std::clamp(hz, 1.0, 0.45 * kSampleRate);
    a_ = 1.0 - std::exp(-kTwoPi * f / kSampleRate);
}

double OnePole::lowpass(double x) {
    z_ += a_ * (x - z_);
    return z_;
}

// Only the coefficients change and the filter's memory stays, so a sweep can call this in the
// middle of a sound.
void Biquad::set(Type type, double hz, double q, double gainDb) {
    // Clamping keeps sweeps that overshoot from making the filter unstable.
    const double f = std::clamp(hz, 10.0, 0.45 * kSampleRate);
    const double qq = std::max(q, 0.05);
    const double w0 = kTwoPi * f / kSampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * qq);
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a0 = 1.0, a1 = 0.0, a2 = 0.0;
    switch (type) {
        case Type::Lowpass:
            b0 = (1.0 - c) / 2.0;
            b1 = 1.0 - c;
            b2 = b0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        case Type::Highpass:
            b0 = (1.0 + c) / 2.0;
            b1 = -(1.0 + c);
            b2 = b0;
            a0 = 1.0 + alpha;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        case Type::Bandpass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            a0 = 1.0 + alpha;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha;
            break;
        case Type::Peak: {
            // Dividing by 40 gives the square root of the gain, because boost and cut each supply
            // half. For +12 dB a is about 1.995, and the centre is raised by a * a, about 3.98.
            const double a = std::pow(10.0, gainDb / 40.0);
            b0 = 1.0 + alpha * a;
            b1 = -2.0 * c;
            b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;
            a1 = -2.0 * c;
            a2 = 1.0 - alpha / a;
            break;
        }
    }
    // Dividing by a0 here spares process a division on every sample.
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

double Biquad::process(double x) {
    const double y = b0_ * x + z1_;
    // The order matters: this line needs the old z2_, which the next one overwrites.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
}

// ---------------------------------------------------------------- voices

Vowel vowel(char name) {
    switch (name) {
        case 'o': return {{570, 840, 2410, 3400}, {80, 90, 140, 200}, {0, -7, -20, -26}};
        case 'u': return {{310, 870, 2240, 3300}, {70, 90, 130, 200}, {0, -13, -26, -32}};
        case 'e': return {{530, 1840, 2480, 3500}, {70, 100, 140, 200}, {0, -8, -12, -20}};
        case 'i': return {{280, 2250, 2900, 3700}, {60, 110, 150, 200}, {0, -14, -12, -20}};
        case 'U': return {{640, 1190, 2390, 3400}, {80, 100, 140, 200}, {0, -6, -17, -24}};
        default: return {{750, 1150, 2500, 3500}, {90, 110, 150, 200}, {0, -4, -14, -22}};
    }
}

Vowel blendVowels(const Vowel& from, const Vowel& to, double amount) {
    const double t = std::clamp(amount, 0.0, 1.0);
    Vowel v;
    for (std::size_t i = 0; i < v.hz.size(); ++i) {
        v.hz[i] = from.hz[i] + t * (to.hz[i] - from.hz[i]);
        v.bw[i] = from.bw[i] + t * (to.bw[i] - from.bw[i]);
        v.db[i] = from.db[i] + t * (to.db[i] - from.db[i]);
    }
    return v;
}

void FormantFilter::set(const Vowel& v, double scale) {
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        const double hz = v.hz[i] * scale;
        // Scaling both frequency and bandwidth keeps the sharpness: 570 / 80 = 7.125 at any scale.
        // The floor of 1 prevents a division by zero.
        bands_[i].set(Biquad::Type::Bandpass, hz, hz / std::max(v.bw[i] * scale, 1.0));
        gains_[i] = dbToGain(v.db[i]);
    }
}

double FormantFilter::process(double x) {
    double y = 0.0;
    for (std::size_t i = 0; i < bands_.size(); ++i) y += gains_[i] * bands_[i].process(x);
    return y;
}

// The starting phase comes from a separate generator, so voices with different seeds do not start
// in step and rng_ keeps its whole sequence.
Voice::Voice(std::uint64_t seed, double formantScale) : rng_(seed), osc_(Rng(seed ^ 0x5bd1e995).uniform()), scale_(formantScale) {
    tilt_.setCutoff(2200.0);
}

double Voice::next(double f0, const Vowel& v, double breath) {
    // Setting the formants costs sines, cosines and powers for each band, so it is done once every
    // 32 samples; vowel changes take effect at that pace.
    if (untilUpdate_ <= 0) {
        formants_.set(v, scale_);
        untilUpdate_ = 32;
        // Slow random walk of pitch: a held shout is never perfectly steady.
        jitter_ = 0.97 * jitter_ + 0.03 * rng_.gauss() * 0.05;
    }
    --untilUpdate_;
    const double hz = f0 * (1.0 + jitter_ + 0.004 * rng_.bipolar());
    const double buzz = tilt_.lowpass(osc_.next(hz, Osc::Wave::Saw));
    const double air = breath * rng_.bipolar();
    return formants_.process(buzz + air);
}

// ---------------------------------------------------------------- delays

DelayLine::DelayLine(std::size_t length) : buf_(std::max<std::size_t>(length, 1), 0.0) {}

// Distance 1 is the newest sample and n the oldest. With n = 4 and pos_ = 1, d = 2 reads slot (1 +
// 4 - 2) % 4 = 3.
double DelayLine::tap(std::size_t d) const {
    const std::size_t n = buf_.size();
    const std::size_t dd = std::clamp<std::size_t>(d, 1, n);
    return buf_[(pos_ + n - dd) % n];
}

void DelayLine::write(double x) {
    buf_[pos_] = x;
    pos_ = (pos_ + 1) % buf_.size();
}

Reverb::Reverb(double size, double damp)
    : feedback_(0.7 + 0.28 * std::clamp(size, 0.0, 1.0)), damp_(0.4 * std::clamp(damp, 0.0, 1.0)) {
    // Mutually prime lengths so the echoes smear instead of ringing as a chord.
    for (std::size_t len : {1116u, 1188u, 1277u, 1356u, 1422u, 1491u, 1557u, 1617u}) combs_.push_back({DelayLine(len), 0.0});
    for (std::size_t len : {556u, 441u, 341u, 225u}) allpasses_.emplace_back(len);
}

// Eight combs run side by side and are summed, hence the small input gain; the allpasses then
// follow one another to thicken the echoes. Feedback lies between 0.7 and 0.98, below 1, so the
// tail dies away, and the store dulls it on each round.
double Reverb::process(double x) {
    const double in = 0.015 * x;
    double out = 0.0;
    for (auto& c : combs_) {
        const double y = c.line.read();
        c.store = y * (1.0 - damp_) + c.store * damp_;
        c.line.write(in + c.store * feedback_);
        out += y;
    }
    for (auto& a : allpasses_) {
        const double b = a.read();
        a.write(out + 0.5 * b);
        out = b - out;
    }
    return out;
}

Echo::Echo(double seconds, double feedback, double toneHz) : line_(samplesFor(seconds)), feedback_(feedback) {
    tone_.setCutoff(toneHz);
}

// Returns the delayed sound alone, so the caller mixes in the dry signal. Each repeat passes
// through the tone filter again and comes back duller.
double Echo::process(double x) {
    const double y = line_.read();
    line_.write(x + feedback_ * tone_.lowpass(y));
    return y;
}

}  // namespace soundgen
