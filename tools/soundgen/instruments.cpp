/*
 * Synthesises the music's drums and pitched instruments, adding each note sample by sample into a
 * LoopBuffer. Every function works out a render length, runs oscillators or noise through filters
 * and envelopes made fresh for that call, and adds the result from n.start onward, scaled by
 * velocity. The drums and the bell run for a fixed time and rely on taper to end at zero; the
 * other pitched notes last gate plus release and rely on Adsr for that. Functions that take an Rng
 * advance the caller's generator, so reordering notes or adding a draw changes the noise of
 * everything rendered after them.
 */
#include "instruments.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace soundgen {

namespace {

// Brings a fixed-length hit to exactly zero over its last 30 ms, so cutting
// the render there leaves no step.
double taper(double t, double length) { return 1.0 - smoothstep((t - (length - 0.03)) / 0.03); }

// Six square waves at clangorous ratios: the classic drum-machine metal.
class Metal {
public:
    // Takes six draws from rng for the starting phases, so the squares do not all jump together on
    // the first sample. Those draws come before any noise the caller takes from the same
    // generator. A scale of 1.6 moves the lowest square from 205.3 to about 328.5 Hz.
    Metal(double scale, Rng& rng) {
        static constexpr std::array<double, 6> kHz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        for (std::size_t k = 0; k < kHz.size(); ++k) {
            hz_[k] = kHz[k] * scale;
            osc_[k] = Osc(rng.uniform());
        }
    }
    // Advances all six oscillators by one sample, so it must be called exactly once per output
    // sample to stay in tune.
    double next() {
        double y = 0.0;
        for (std::size_t k = 0; k < osc_.size(); ++k) y += osc_[k].next(hz_[k], Osc::Wave::Pulse);
        return y / 6.0;
    }

private:
    std::array<Osc, 6> osc_{};
    std::array<double, 6> hz_{};
};

}  // namespace

void kickDrum(LoopBuffer& out, const NoteOn& n, double pitchHz) {
    constexpr double kLength = 0.45;
    const std::size_t len = samplesFor(kLength);
    // Counted in cycles and accumulated, because the pitch changes on every sample. The sweep
    // starts at four times pitchHz and is down to about 2.1 times after 22 ms.
    double phase = 0.0;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // The fast pitch dive is the beater's click; the settled pitch is the boom.
        phase += pitchHz * (1.0 + 3.0 * std::exp(-t / 0.022)) / kSampleRate;
        const double amp = hitEnvelope(t, 0.0008, 0.17) * taper(t, kLength);
        // The envelope sits inside the tanh, so the loud start is squashed while the tail rounds
        // off to a clean sine. Dividing by tanh(1.8), about 0.947, brings a full-level peak back
        // to 1.
        const double y = std::tanh(1.8 * amp * std::sin(kTwoPi * phase)) / std::tanh(1.8);
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * y);
    }
}

void snareDrum(LoopBuffer& out, const NoteOn& n, Rng& rng) {
    constexpr double kLength = 0.3;
    const std::size_t len = samplesFor(kLength);
    Biquad wires, soft;
    wires.set(Biquad::Type::Highpass, 1200.0, 0.7);
    soft.set(Biquad::Type::Lowpass, 8000.0, 0.7);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        const double shell = 0.6 * std::sin(kTwoPi * 185.0 * t) * hitEnvelope(t, 0.0005, 0.045) +
                             0.3 * std::sin(kTwoPi * 330.0 * t) * hitEnvelope(t, 0.0005, 0.03);
        // The noise decays more slowly than both shell tones, so the tail is nearly all wires.
        // With a 90 ms tau some 4% is still left at 0.3 s, which the taper has to remove.
        const double snares = soft.process(wires.process(rng.bipolar())) * hitEnvelope(t, 0.0005, 0.09);
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * (shell + 0.9 * snares) * taper(t, kLength));
    }
}

void handClap(LoopBuffer& out, const NoteOn& n, Rng& rng) {
    constexpr double kLength = 0.3;
    const std::size_t len = samplesFor(kLength);
    Biquad band;
    band.set(Biquad::Type::Bandpass, 1300.0, 1.1);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // Several hands never land together: three flams, then the room.
        double env = 0.0;
        // Hits start at 0, 8, 16 and 24 ms. The first three fall to about 7% before the next one
        // lands, and the last rings on with a 50 ms tau. One summed envelope shapes a single noise
        // stream, so there is one draw per sample, not four.
        for (int k = 0; k < 4; ++k) env += hitEnvelope(t - 0.008 * k, 0.0003, k == 3 ? 0.05 : 0.003);
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * 2.5 * env * band.process(rng.bipolar()) * taper(t, kLength));
    }
}

void hiHat(LoopBuffer& out, const NoteOn& n, bool open, Rng& rng) {
    const double length = open ? 0.6 : 0.15;
    const double tau = open ? 0.2 : 0.022;
    const std::size_t len = samplesFor(length);
    Metal metal(1.0, rng);
    Biquad band, high, air;
    band.set(Biquad::Type::Bandpass, 10000.0, 1.0);
    high.set(Biquad::Type::Highpass, 7000.0, 0.7);
    air.set(Biquad::Type::Highpass, 8000.0, 0.7);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // The squares' fundamentals, 205 to 800 Hz, lie far below both filters, so what is heard
        // of them is their upper harmonics.
        const double y = high.process(band.process(metal.next())) + 0.4 * air.process(rng.bipolar());
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * y * hitEnvelope(t, 0.0004, tau) * taper(t, length));
    }
}

void crashCymbal(LoopBuffer& out, const NoteOn& n, Rng& rng) {
    constexpr double kLength = 2.5;
    const std::size_t len = samplesFor(kLength);
    Metal metal(1.6, rng);
    Biquad high;
    high.set(Biquad::Type::Highpass, 4000.0, 0.7);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // Metal and noise share one highpass here, unlike the hi-hat, which filters them apart.
        const double y = high.process(0.6 * metal.next() + 0.5 * rng.bipolar());
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * y * hitEnvelope(t, 0.001, 0.7) * taper(t, kLength));
    }
}

void bass(LoopBuffer& out, const NoteOn& n, const BassTone& tone) {
    const std::size_t len = samplesFor(tone.env.length(n.gate));
    Osc saw, pulse, sub;
    Biquad lp;
    // Scales the driven signal so an input of 1 still comes out as 1. tone.drive and
    // tone.cutoffTau both end up as divisors, so neither may be zero.
    const double norm = std::tanh(tone.drive);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // Recomputing coefficients every 16 samples, about 0.36 ms, keeps the sweep smooth at a
        // fraction of the cost. Sample 0 is included, so the filter is set before it is first
        // used.
        if (i % 16 == 0) lp.set(Biquad::Type::Lowpass, tone.cutoffTo + (tone.cutoffFrom - tone.cutoffTo) * std::exp(-t / tone.cutoffTau), 1.1);
        double y = (1.0 - tone.pulse) * saw.next(n.hz, Osc::Wave::Saw) + tone.pulse * pulse.next(n.hz, Osc::Wave::Pulse, 0.35);
        // The sub, an octave below the note, joins after the lowpass so the closing filter cannot
        // thin it.
        y = lp.process(y) + tone.sub * sub.next(0.5 * n.hz, Osc::Wave::Sine);
        y = std::tanh(tone.drive * y) / norm;
        // The envelope comes after the tanh, so the amount of distortion does not change as the
        // note fades, the reverse of the kick.
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * tone.env.at(t, n.gate) * y);
    }
}

void electricPiano(LoopBuffer& out, const NoteOn& n) {
    const Adsr env{0.002, 2.0, 0.25, 0.2};
    const std::size_t len = samplesFor(env.length(n.gate));
    // Plain sines have no protection against aliasing, so the 14th-harmonic tine is dropped for
    // notes from about 1286 Hz up, well short of the 22050 Hz limit.
    const bool tine = 14.0 * n.hz < 18000.0;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // Harder strikes bark more: the modulation index follows velocity.
        const double index = 1.6 * n.velocity * std::exp(-t / 0.25) + 0.3;
        // Modulator and carrier share one frequency, so the sidebands fall on the note's
        // harmonics. At velocity 1 the index falls from 1.9 towards 0.3, and the tone mellows as
        // it rings.
        double y = std::sin(kTwoPi * n.hz * t + index * std::sin(kTwoPi * n.hz * t));
        if (tine) y += 0.12 * std::exp(-t / 0.02) * std::sin(kTwoPi * 14.0 * n.hz * t);
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * env.at(t, n.gate) * y);
    }
}

void superSaw(LoopBuffer& out, const NoteOn& n, Rng& rng) {
    const Adsr env{0.003, 0.15, 0.5, 0.07};
    const std::size_t len = samplesFor(env.length(n.gate));
    static constexpr std::array<double, 5> kCents = {-14.0, -7.0, 0.0, 7.0, 14.0};
    std::array<Osc, 5> osc{};
    std::array<double, 5> hz{};
    for (std::size_t k = 0; k < osc.size(); ++k) {
        osc[k] = Osc(rng.uniform());
        // Cents to a frequency ratio: for a 440 Hz note the outer voices land near 436.5 and 443.6
        // Hz.
        hz[k] = n.hz * std::exp2(kCents[k] / 1200.0);
    }
    Biquad lp;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        if (i % 16 == 0) lp.set(Biquad::Type::Lowpass, 2200.0 + 2800.0 * std::exp(-t / 0.1), 0.8);
        double y = 0.0;
        for (std::size_t k = 0; k < osc.size(); ++k) y += osc[k].next(hz[k], Osc::Wave::Saw);
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * env.at(t, n.gate) * lp.process(0.3 * y));
    }
}

void pluck(LoopBuffer& out, const NoteOn& n) {
    // With zero sustain the note dies away even while the key is held, so a long gate adds no
    // ringing.
    const Adsr env{0.001, 0.18, 0.0, 0.04};
    const std::size_t len = samplesFor(env.length(n.gate));
    Osc sq;
    Biquad lp;
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // The cutoff falls from 4000 towards 500 Hz, reaching about 1790 Hz at 40 ms, which gives
        // the bright pick and dull tail.
        if (i % 16 == 0) lp.set(Biquad::Type::Lowpass, 500.0 + 3500.0 * std::exp(-t / 0.04), 0.9);
        const double y = lp.process(sq.next(n.hz, Osc::Wave::Pulse, 0.5));
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * env.at(t, n.gate) * y);
    }
}

void pulseLead(LoopBuffer& out, const NoteOn& n) {
    const Adsr env{0.005, 0.15, 0.75, 0.08};
    const std::size_t len = samplesFor(env.length(n.gate));
    Osc pulse, tri;
    OnePole lp;
    lp.setCutoff(4500.0);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        // Vibrato only blooms on held notes, like a singer's.
        const double vib = 1.0 + 0.012 * smoothstep((t - 0.15) / 0.2) * std::sin(kTwoPi * 5.5 * t);
        // Vibrato fades in from 0.15 to 0.35 s and swings about 21 cents each way. It goes in as a
        // frequency because the oscillators accumulate phase, so the waveform never jumps.
        const double hz = n.hz * vib;
        const double y = lp.lowpass(pulse.next(hz, Osc::Wave::Pulse, 0.3) + 0.3 * tri.next(hz, Osc::Wave::Triangle));
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * env.at(t, n.gate) * y);
    }
}

void sawLead(LoopBuffer& out, const NoteOn& n) {
    const Adsr env{0.003, 0.1, 0.8, 0.06};
    const std::size_t len = samplesFor(env.length(n.gate));
    // The second saw starts at another phase so the pair is not in step at note-on. Detuned by
    // about 8 cents either way, they beat roughly four times a second at 440 Hz.
    Osc a, b(0.37), sub;
    Biquad lp;
    const double norm = std::tanh(1.3);
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        if (i % 16 == 0) lp.set(Biquad::Type::Lowpass, 3200.0 + 3300.0 * std::exp(-t / 0.08), 0.8);
        const double vib = 1.0 + 0.01 * smoothstep((t - 0.18) / 0.2) * std::sin(kTwoPi * 6.0 * t);
        const double hz = n.hz * vib;
        double y = 0.5 * (a.next(hz * 0.9954, Osc::Wave::Saw) + b.next(hz * 1.0046, Osc::Wave::Saw)) +
                   0.25 * sub.next(0.5 * hz, Osc::Wave::Pulse, 0.5);
        y = std::tanh(1.3 * lp.process(y)) / norm;
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * env.at(t, n.gate) * y);
    }
}

// Ignores the gate: a struck bell rings its full 1.2 s however short the note.
void bell(LoopBuffer& out, const NoteOn& n) {
    constexpr double kLength = 1.2;
    const std::size_t len = samplesFor(kLength);
    struct Mode {
        double ratio, tau, gain;
    };
    static constexpr std::array<Mode, 3> kModes = {{{1.0, 0.5, 1.0}, {2.76, 0.12, 0.35}, {5.4, 0.05, 0.18}}};
    for (std::size_t i = 0; i < len; ++i) {
        const double t = timeOf(i);
        double y = 0.0;
        for (const Mode& m : kModes) {
            // Skips modes too high to render without aliasing: the 5.4 mode drops out from about
            // 3333 Hz, the 2.76 mode from about 6522 Hz.
            if (m.ratio * n.hz < 18000.0) y += m.gain * std::sin(kTwoPi * m.ratio * n.hz * t) * hitEnvelope(t, 0.0008, m.tau);
        }
        out.add(n.start + static_cast<std::int64_t>(i), n.velocity * y * taper(t, kLength));
    }
}

}  // namespace soundgen
