#include "effects.hpp"

#include <algorithm>
#include <cmath>

#include "mix.hpp"

namespace soundgen {

namespace {

// Adds a little of an open-air room so effects do not sound pasted on.
void addAmbience(Buffer& b, double size, double damp, double wet) {
    Reverb room(size, damp);
    for (float& s : b) s = static_cast<float>(s + wet * room.process(s));
}

// ---------------------------------------------------------------- whistle

// One blast of a pea whistle. The pea spinning in the chamber chops the air
// ~30 times a second, which is the trill: a deep tremolo with a little
// vibrato riding on it, plus breath noise around the tone.
Buffer whistleBlast(double seconds, std::uint64_t seed, double pitchHz) {
    Buffer out(samplesFor(seconds), 0.0f);
    Rng rng(seed);
    SmoothNoise wander(seed + 1, 9.0);
    SmoothNoise pressure(seed + 2, 4.0);
    Biquad breathBand;
    breathBand.set(Biquad::Type::Bandpass, pitchHz, 6.0);
    Biquad hiss;
    hiss.set(Biquad::Type::Highpass, 3500.0, 0.7);
    const double trillHz = rng.range(30.0, 35.0);
    double trillPhase = 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = timeOf(i);
        const double left = seconds - t;
        const double env = smoothstep(t / 0.03) * smoothstep(left / 0.08);
        // Blowing starts a touch flat and sags as the breath runs out.
        const double bend = (1.0 - 0.07 * std::exp(-t / 0.018)) * (1.0 - 0.04 * (1.0 - smoothstep(left / 0.1)));
        trillPhase += trillHz * (1.0 + 0.08 * wander.next()) / kSampleRate;
        const double trill = std::sin(kTwoPi * trillPhase);
        const double am = 0.58 + 0.42 * trill;
        const double hz = pitchHz * bend * (1.0 + 0.022 * std::cos(kTwoPi * trillPhase)) * (1.0 + 0.004 * pressure.next());
        phase += hz / kSampleRate;
        phase -= std::floor(phase);
        const double tone = std::sin(kTwoPi * phase) + 0.14 * std::sin(2.0 * kTwoPi * phase) + 0.05 * std::sin(3.0 * kTwoPi * phase);
        const double noise = rng.bipolar();
        const double breath = 0.9 * breathBand.process(noise) * (0.6 + 0.4 * trill) + 0.05 * hiss.process(noise);
        out[i] = static_cast<float>(env * (0.8 * am * tone + breath));
    }
    return out;
}

// ---------------------------------------------------------------- hits

// Low sine whose pitch drops quickly: the body of every impact.
void addThump(Buffer& b, std::size_t at, double fromHz, double toHz, double dropTau, double attack, double tau, double gain) {
    double phase = 0.0;
    for (std::size_t i = at; i < b.size(); ++i) {
        const double t = timeOf(i - at);
        const double hz = toHz + (fromHz - toHz) * std::exp(-t / dropTau);
        phase += hz / kSampleRate;
        b[i] += static_cast<float>(gain * hitEnvelope(t, attack, tau) * std::sin(kTwoPi * phase));
    }
}

// Band-limited noise burst: a slap, a click, a pop.
void addBurst(Buffer& b, std::size_t at, std::uint64_t seed, Biquad::Type type, double hz, double q, double attack, double tau,
              double gain) {
    Rng rng(seed);
    Biquad f;
    f.set(type, hz, q);
    const std::size_t len = std::min(b.size() - std::min(at, b.size()), samplesFor(attack + 8.0 * tau));
    for (std::size_t k = 0; k < len; ++k) {
        const double t = timeOf(k);
        b[at + k] += static_cast<float>(gain * hitEnvelope(t, attack, tau) * f.process(rng.bipolar()));
    }
}

struct Partial {
    double hz;
    double tau;
    double gain;
};

// ---------------------------------------------------------------- crowds

// A crowd's roar: noise split into bands whose loudness wanders on its own,
// which is what turns flat hiss into thousands of separate throats.
Buffer crowdBed(std::size_t n, std::uint64_t seed, const std::vector<double>& bandsHz, double wanderHz) {
    Buffer out(n, 0.0f);
    Rng rng(seed);
    OnePole pinkish;
    pinkish.setCutoff(1500.0);
    std::vector<Biquad> bands(bandsHz.size());
    std::vector<SmoothNoise> levels;
    for (std::size_t k = 0; k < bandsHz.size(); ++k) {
        bands[k].set(Biquad::Type::Bandpass, bandsHz[k], 1.4);
        levels.emplace_back(seed + 11 * (k + 1), wanderHz * rng.range(0.7, 1.4));
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double w = rng.bipolar();
        const double x = 0.6 * pinkish.lowpass(w) * 3.0 + 0.4 * w;
        double y = 0.0;
        for (std::size_t k = 0; k < bands.size(); ++k) y += bands[k].process(x) * (0.65 + 0.35 * levels[k].next());
        out[i] = static_cast<float>(y);
    }
    return out;
}

struct Shout {
    double start;       // seconds
    double end;         // seconds, when the voice lets go
    double f0;          // Hz at full voice
    double scale;       // formant scale (vocal tract length)
    double gain;
    std::uint64_t seed;
};

// A crowd of buzzing voices. vowelAt and pitchAt shape each voice over its
// own lifetime u in [0, 1] (and absolute time t for the pitch).
template <typename VowelAt, typename PitchAt>
Buffer crowdVoices(std::size_t n, const std::vector<Shout>& shouts, double breath, double vibratoHz, double vibratoDepth, VowelAt vowelAt,
                   PitchAt pitchAt) {
    Buffer out(n, 0.0f);
    for (const Shout& s : shouts) {
        Voice voice(s.seed, s.scale);
        Rng rng(s.seed * 7 + 3);
        const double vibRate = vibratoHz * rng.range(0.85, 1.15);
        const double vibPhase = rng.uniform();
        const double release = 0.25;
        const std::size_t first = std::min(samplesFor(s.start), n);
        const std::size_t last = std::min(samplesFor(s.end + release), n);
        for (std::size_t i = first; i < last; ++i) {
            const double t = timeOf(i);
            const double age = t - s.start;
            const double u = age / std::max(s.end - s.start, 1e-3);
            const double env = smoothstep(age / 0.08) * (1.0 - smoothstep((t - s.end) / release));
            const double vib = 1.0 + vibratoDepth * std::sin(kTwoPi * (vibRate * age + vibPhase));
            const double f0 = s.f0 * pitchAt(u, t) * vib;
            out[i] += static_cast<float>(s.gain * env * voice.next(f0, vowelAt(u), breath));
        }
    }
    return out;
}

}  // namespace

Buffer makeWhistle() {
    Buffer b(samplesFor(0.6), 0.0f);
    addAt(b, samplesFor(0.005), whistleBlast(0.5, 101, 2900.0));
    addAmbience(b, 0.35, 0.5, 0.6);
    finishEffect(b, 0.003, 0.06);
    return b;
}

Buffer makeFinalWhistle() {
    // Short, short, long: the same whistle and the same breath each time.
    Buffer b(samplesFor(2.5), 0.0f);
    addAt(b, samplesFor(0.01), whistleBlast(0.3, 201, 2900.0));
    addAt(b, samplesFor(0.47), whistleBlast(0.3, 202, 2900.0));
    addAt(b, samplesFor(0.93), whistleBlast(1.42, 203, 2890.0));
    addAmbience(b, 0.35, 0.5, 0.6);
    finishEffect(b, 0.003, 0.1);
    return b;
}

Buffer makeBallHit() {
    Buffer b(samplesFor(0.15), 0.0f);
    const std::size_t at = samplesFor(0.001);
    addThump(b, at, 180.0, 60.0, 0.03, 0.0015, 0.035, 1.0);
    // Leather slap, then the brief "pock" of the ball's skin.
    addBurst(b, at, 301, Biquad::Type::Bandpass, 1900.0, 0.8, 0.0004, 0.006, 2.2);
    addBurst(b, at, 302, Biquad::Type::Highpass, 4000.0, 0.7, 0.0002, 0.0015, 0.8);
    addThump(b, at, 420.0, 330.0, 0.01, 0.0008, 0.012, 0.25);
    finishEffect(b, 0.0005, 0.03);
    return b;
}

Buffer makeCrossbarHit() {
    Buffer b(samplesFor(1.0), 0.0f);
    const std::size_t at = samplesFor(0.002);
    // Inharmonic partials of a struck tube; near-twin pairs beat against each
    // other, which is the shimmer of a ringing bar.
    const Partial partials[] = {{520.0, 0.30, 0.55},  {523.2, 0.34, 0.35}, {1390.0, 0.22, 0.40}, {1394.5, 0.20, 0.22},
                                {2450.0, 0.14, 0.30}, {3700.0, 0.09, 0.22}, {5180.0, 0.05, 0.12}, {890.0, 0.04, 0.10}};
    for (const Partial& p : partials) {
        for (std::size_t i = at; i < b.size(); ++i) {
            const double t = timeOf(i - at);
            b[i] += static_cast<float>(p.gain * hitEnvelope(t, 0.0006, p.tau) * std::sin(kTwoPi * p.hz * t));
        }
    }
    addBurst(b, at, 401, Biquad::Type::Highpass, 2200.0, 0.7, 0.0002, 0.004, 0.9);
    addThump(b, at, 160.0, 70.0, 0.02, 0.001, 0.03, 0.5);
    addAmbience(b, 0.45, 0.4, 0.5);
    finishEffect(b, 0.001, 0.2);
    return b;
}

Buffer makeGoalCheer() {
    constexpr double kSeconds = 3.0;
    const std::size_t n = samplesFor(kSeconds);
    Rng rng(501);

    Buffer bed = crowdBed(n, 502, {380.0, 650.0, 1000.0, 1500.0, 2300.0, 3400.0}, 6.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        // Erupts, keeps swelling as the goal sinks in, and settles at the end.
        const double erupt = 1.0 - std::exp(-t / 0.2);
        const double swell = 0.7 + 0.3 * std::sin(kPi * std::clamp(t / 2.4, 0.0, 1.0));
        const double settle = 1.0 - 0.65 * smoothstep((t - 2.2) / 0.8);
        bed[i] = static_cast<float>(bed[i] * erupt * swell * settle);
    }
    setRms(bed, 1.0);

    std::vector<Shout> shouts;
    for (int k = 0; k < 22; ++k) {
        const bool high = rng.uniform() < 0.4;
        shouts.push_back({rng.range(0.0, 0.35), rng.range(2.2, 2.75), high ? rng.range(270.0, 420.0) : rng.range(140.0, 230.0),
                          high ? rng.range(1.14, 1.24) : rng.range(0.96, 1.08), rng.range(0.5, 1.0), 600u + static_cast<std::uint64_t>(k)});
    }
    // "Oooh" on the way up, opening into a long "aaah".
    const Vowel oo = vowel('u');
    const Vowel ah = vowel('a');
    Buffer voices = crowdVoices(
        n, shouts, 0.25, 5.5, 0.015, [&](double u) { return blendVowels(oo, ah, smoothstep((u - 0.1) / 0.12)); },
        [](double u, double) { return (0.82 + 0.18 * smoothstep(u / 0.15)) * (1.0 + 0.04 * u) * (1.0 - 0.08 * smoothstep((u - 0.85) / 0.15)); });
    setRms(voices, 0.75);

    Buffer claps(n, 0.0f);
    for (int k = 0; k < 48; ++k) {
        const double t = 0.25 + 2.5 * std::sqrt(rng.uniform()) * rng.uniform();
        const std::size_t at = samplesFor(t);
        const double gain = rng.range(0.3, 1.0);
        const double hz = rng.range(900.0, 1900.0);
        // A hand clap is a few reflections between the palms in quick succession.
        for (int burst = 0; burst < 3; ++burst) {
            addBurst(claps, at + samplesFor(0.0035 * burst), 700u + 5u * static_cast<std::uint64_t>(k) + static_cast<std::uint64_t>(burst),
                     Biquad::Type::Bandpass, hz, 1.3, 0.0002, burst == 2 ? 0.012 : 0.002, gain);
        }
    }
    setRms(claps, 0.35);

    Buffer b(n, 0.0f);
    addAt(b, 0, bed);
    addAt(b, 0, voices);
    addAt(b, 0, claps);
    addAmbience(b, 0.8, 0.5, 1.5);
    finishEffect(b, 0.02, 0.35);
    return b;
}

Buffer makeBoo() {
    constexpr double kSeconds = 2.5;
    const std::size_t n = samplesFor(kSeconds);
    Rng rng(801);

    std::vector<Shout> shouts;
    for (int k = 0; k < 26; ++k) {
        shouts.push_back({rng.range(0.0, 0.3), rng.range(1.8, 2.25), rng.range(110.0, 220.0), rng.range(0.95, 1.12), rng.range(0.5, 1.0),
                          900u + static_cast<std::uint64_t>(k)});
    }
    // A round "oooo" with a hint of "oh" in it, sagging in pitch as the crowd
    // runs out of breath.
    const Vowel v = blendVowels(vowel('u'), vowel('o'), 0.25);
    Buffer voices = crowdVoices(
        n, shouts, 0.12, 4.5, 0.01, [&](double) { return v; },
        [](double, double t) { return (0.93 + 0.07 * smoothstep(t / 0.25)) * (1.0 - 0.1 * t / 2.5); });
    setRms(voices, 1.0);

    Buffer bed = crowdBed(n, 802, {180.0, 300.0, 480.0}, 3.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        bed[i] = static_cast<float>(bed[i] * smoothstep(t / 0.35) * (1.0 - 0.8 * smoothstep((t - 1.8) / 0.6)));
    }
    setRms(bed, 0.3);

    Buffer b(n, 0.0f);
    addAt(b, 0, voices);
    addAt(b, 0, bed);
    addAmbience(b, 0.8, 0.5, 1.2);
    finishEffect(b, 0.02, 0.3);
    return b;
}

Buffer makeSplash() {
    Buffer b(samplesFor(0.3), 0.0f);
    const std::size_t at = samplesFor(0.002);
    addThump(b, at, 110.0, 50.0, 0.04, 0.004, 0.05, 1.0);
    addBurst(b, at, 1001, Biquad::Type::Lowpass, 300.0, 0.7, 0.003, 0.03, 1.2);

    // Swish: noise whose band slides down as the blades settle back.
    Rng rng(1002);
    Biquad band;
    SmoothNoise flutter(1003, 60.0);
    for (std::size_t i = at; i < b.size(); ++i) {
        const double t = timeOf(i - at);
        if ((i - at) % 32 == 0) band.set(Biquad::Type::Bandpass, 2200.0 + 2800.0 * std::exp(-t / 0.06), 0.9);
        const double env = hitEnvelope(t, 0.008, 0.07) * (0.7 + 0.3 * flutter.next());
        b[i] += static_cast<float>(0.5 * env * band.process(rng.bipolar()));
    }
    // A scatter of tiny ticks: individual blades flicking.
    for (int k = 0; k < 40; ++k) {
        const double t = 0.2 * rng.uniform() * rng.uniform();
        addBurst(b, at + samplesFor(t), 1100u + static_cast<std::uint64_t>(k), Biquad::Type::Highpass, 3000.0, 0.7, 0.0001, 0.0006,
                 0.25 * rng.uniform() * std::exp(-t / 0.1));
    }
    finishEffect(b, 0.001, 0.06);
    return b;
}

Buffer makeHurt() {
    constexpr double kSeconds = 0.4;
    Buffer b(samplesFor(kSeconds), 0.0f);
    Voice voice(1201, 1.12);
    Rng rng(1202);
    const Vowel uh = vowel('U');
    const Vowel oo = vowel('u');
    constexpr double kVoiceEnd = 0.3;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = timeOf(i);
        // Air forced out first, then the voice catches: "(h)ooof".
        const double f0 = 300.0 * std::exp2(-std::min(t / kVoiceEnd, 1.0));
        const double env = smoothstep(t / 0.018) * (1.0 - smoothstep((t - 0.12) / (kVoiceEnd - 0.12)));
        const double breath = 0.15 + 0.6 * std::exp(-t / 0.02);
        const Vowel v = blendVowels(uh, oo, smoothstep(t / 0.15));
        const double voiced = t < kVoiceEnd + 0.01 ? voice.next(f0, v, breath) : 0.0;
        b[i] = static_cast<float>(env * voiced);
    }
    setRms(b, 0.3);
    // The trailing "f": soft, bright breath through the lips.
    Buffer f(b.size(), 0.0f);
    Biquad lips, soft;
    lips.set(Biquad::Type::Bandpass, 3500.0, 0.7);
    soft.set(Biquad::Type::Lowpass, 8000.0, 0.7);
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double t = timeOf(i);
        const double env = smoothstep((t - 0.17) / 0.1) * (1.0 - smoothstep((t - 0.29) / 0.08));
        f[i] = static_cast<float>(env * soft.process(lips.process(rng.bipolar())));
    }
    setRms(f, 0.04);
    addAt(b, 0, f);
    // The shove itself, felt more than heard.
    addThump(b, samplesFor(0.001), 140.0, 70.0, 0.02, 0.002, 0.03, 0.3);
    finishEffect(b, 0.002, 0.05);
    return b;
}

Buffer makeConfetti() {
    const std::size_t n = samplesFor(1.2);
    Buffer b(n, 0.0f);
    Rng rng(1301);
    const std::size_t at = samplesFor(0.005);

    // Pop: a sharp bang with a little body behind it.
    addBurst(b, at, 1302, Biquad::Type::Highpass, 400.0, 0.6, 0.0002, 0.007, 1.6);
    addBurst(b, at, 1303, Biquad::Type::Bandpass, 1200.0, 1.2, 0.0002, 0.012, 1.0);
    addThump(b, at, 170.0, 55.0, 0.015, 0.0008, 0.025, 0.8);

    // Paper flutter: bright noise whose loudness flickers as pieces turn.
    Buffer rustle(n, 0.0f);
    Biquad paper;
    paper.set(Biquad::Type::Bandpass, 6500.0, 0.7);
    SmoothNoise flicker(1304, 35.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = timeOf(i);
        const double env = smoothstep((t - 0.02) / 0.08) * std::exp(-t / 0.45);
        rustle[i] = static_cast<float>(env * std::max(0.0, 0.3 + flicker.next()) * paper.process(rng.bipolar()));
    }
    setRms(rustle, 0.05);
    addAt(b, 0, rustle);

    // Crackles: tiny clicks, thick at first, thinning as the confetti lands.
    for (int k = 0; k < 260; ++k) {
        const double t = 0.03 - 0.45 * std::log(1.0 - 0.9 * rng.uniform());
        if (t > 1.1) continue;
        addBurst(b, samplesFor(t), 1400u + static_cast<std::uint64_t>(k), Biquad::Type::Highpass, rng.range(4000.0, 8000.0), 0.7, 0.0001,
                 rng.range(0.0003, 0.0012), 0.35 * rng.uniform());
    }

    // A few glittering tings, a bright pentatonic run in scattered order.
    const double tings[] = {3136.0, 4186.0, 2637.0, 3520.0, 4698.6, 2349.3};
    for (int k = 0; k < 6; ++k) {
        const double t0 = 0.08 + 0.12 * k + 0.05 * rng.uniform();
        const double hz = tings[k];
        const double gain = 0.28 * (1.0 - 0.1 * k);
        const std::size_t start = samplesFor(t0);
        for (std::size_t i = start; i < n; ++i) {
            const double t = timeOf(i - start);
            const double y = std::sin(kTwoPi * hz * t) * hitEnvelope(t, 0.0005, 0.12) +
                             0.3 * std::sin(kTwoPi * 2.76 * hz * t) * hitEnvelope(t, 0.0005, 0.04);
            b[i] += static_cast<float>(gain * y);
        }
    }
    addAmbience(b, 0.5, 0.4, 0.6);
    finishEffect(b, 0.0005, 0.15);
    return b;
}

}  // namespace soundgen
