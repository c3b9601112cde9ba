/*
 * Tests the sound generator end to end: the WAV bytes and files it writes, the wrap-around of loop
 * buffers, the parsers for its text tables, and the finished sounds. Encoded bytes go through a
 * separate parser whose result is then compared field by field. The tests on finished sounds share
 * one map, filled once before the first of them runs, and measure length, level, silence, spectrum
 * or loop seam from it.
 */
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "catalogue.hpp"
#include "effects.hpp"
#include "mix.hpp"
#include "music.hpp"
#include "pattern.hpp"
#include "wav.hpp"

namespace sg = soundgen;

namespace {

// Independent reader: checks the bytes the way a loader would, not by
// reusing the writer's code.
struct ParsedWav {
    std::string error;
    std::uint32_t riffSize = 0, fmtSize = 0, rate = 0, byteRate = 0, dataSize = 0;
    std::uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Expects a fixed 44-byte header with the data tag at offset 36, and returns early with error set
// when that does not hold. The size check must come first: tag reads through iterators without
// bounds checks, and b.size() - 44 would wrap on a shorter input.
ParsedWav parseWav(const std::vector<std::uint8_t>& b) {
    ParsedWav w;
    if (b.size() < 44) {
        w.error = "short file";
        return w;
    }
    auto u16 = [&](std::size_t at) { return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8)); };
    auto u32 = [&](std::size_t at) { return static_cast<std::uint32_t>(u16(at) | (static_cast<std::uint32_t>(u16(at + 2)) << 16)); };
    auto tag = [&](std::size_t at) { return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4)); };
    if (tag(0) != "RIFF" || tag(8) != "WAVE" || tag(12) != "fmt " || tag(36) != "data") {
        w.error = "bad chunk tags";
        return w;
    }
    w.riffSize = u32(4);
    w.fmtSize = u32(16);
    w.format = u16(20);
    w.channels = u16(22);
    w.rate = u32(24);
    w.byteRate = u32(28);
    w.blockAlign = u16(32);
    w.bits = u16(34);
    w.dataSize = u32(40);
    if (w.dataSize != b.size() - 44) {
        w.error = "data size does not match the file";
        return w;
    }
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) w.samples.push_back(static_cast<std::int16_t>(u16(at)));
    return w;
}

// A fatal assertion here leaves only this helper, so the calling test still goes on after a parse
// error. For 100 samples it expects a dataSize of 200 and a riffSize of 236; 44100 samples of 2
// bytes give the 88200 bytes per second.
void expectValidHeader(const ParsedWav& w, std::size_t sampleCount) {
    ASSERT_EQ(w.error, "");
    EXPECT_EQ(w.riffSize, 36u + w.dataSize);
    EXPECT_EQ(w.fmtSize, 16u);
    EXPECT_EQ(w.format, 1u);
    EXPECT_EQ(w.channels, 1u);
    EXPECT_EQ(w.rate, 44100u);
    EXPECT_EQ(w.byteRate, 88200u);
    EXPECT_EQ(w.blockAlign, 2u);
    EXPECT_EQ(w.bits, 16u);
    EXPECT_EQ(w.dataSize, 2u * sampleCount);
    EXPECT_EQ(w.samples.size(), sampleCount);
}

double seconds(const sg::Buffer& b) { return static_cast<double>(b.size()) / sg::kSampleRate; }

// Magnitude of one frequency over a stretch of samples (Goertzel).
double magnitudeAt(const sg::Buffer& b, std::size_t from, std::size_t count, double hz) {
    // The sum is not divided by count, so results compare only between windows of equal length. A
    // window running past the end is cut short.
    const double k = 2.0 * std::cos(sg::kTwoPi * hz / sg::kSampleRate);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = from; i < std::min(from + count, b.size()); ++i) {
        const double s0 = b[i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2));
}

// Tries lo, lo + 25 and so on up to hi, so the answer is a grid point, not an exact peak. Starting
// bestMag below zero lets lo win even on silence, and ties keep the lower frequency.
double loudestHz(const sg::Buffer& b, std::size_t from, std::size_t count, double lo, double hi) {
    double best = lo, bestMag = -1.0;
    for (double hz = lo; hz <= hi; hz += 25.0) {
        const double m = magnitudeAt(b, from, count, hz);
        if (m > bestMag) {
            bestMag = m;
            best = hz;
        }
    }
    return best;
}

// Renders the catalogue once for the whole suite and keys the buffers by file name. Tests read
// them through const references from sound(), so one test does not change what another sees.
class Sounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto entries = sg::catalogue();
        auto sounds = sg::renderAll();
        ASSERT_EQ(sounds.size(), entries.size());
        // Names and buffers are paired by index alone, so renderAll must return sounds in
        // catalogue order; the size check above only guards the subscript.
        for (std::size_t i = 0; i < entries.size(); ++i) rendered()[entries[i].file] = std::move(sounds[i]);
    }
    static std::map<std::string, sg::Buffer>& rendered() {
        static std::map<std::string, sg::Buffer> sounds;
        return sounds;
    }
    // at throws on an unknown name, where operator[] would insert an empty buffer under it.
    static const sg::Buffer& sound(const std::string& name) { return rendered().at(name); }
};

}  // namespace

TEST(Wav, HeaderAndSamplesAreLittleEndianPcm) {
    const sg::Buffer in = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, NAN};
    const auto bytes = sg::encodeWav(in);
    ASSERT_EQ(bytes.size(), 44u + 2u * in.size());
    EXPECT_EQ(bytes[46], 0x00);  // 0.5 -> 16384 = 0x4000, low byte first
    EXPECT_EQ(bytes[47], 0x40);
    const ParsedWav w = parseWav(bytes);
    expectValidHeader(w, in.size());
    // Out-of-range input saturates rather than wrapping to the other sign.
    EXPECT_EQ(w.samples, (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767, 0}));
}

TEST(Wav, WritesThroughToDiskAndReportsBadDirectories) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("soundgen_test_out-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto bytes = sg::encodeWav(sg::Buffer(100, 0.25f));
    std::string error;
    ASSERT_TRUE(sg::writeFile(dir / "a.wav", bytes, error)) << error;
    std::ifstream f(dir / "a.wav", std::ios::binary);
    const std::vector<std::uint8_t> back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, bytes);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.wav.tmp"));

    // A directory cannot be made beneath a regular file.
    EXPECT_FALSE(sg::writeAll(dir / "a.wav" / "sounds", error));
    EXPECT_NE(error.find("cannot create"), std::string::npos);
}

TEST(Loop, TailsWrapIntoTheStart) {
    sg::LoopBuffer loop(100);
    loop.add(103, 1.0);
    loop.add(-1, 0.5);
    EXPECT_EQ(loop.data()[3], 1.0f);
    EXPECT_EQ(loop.data()[99], 0.5f);

    // An echo of an impulse near the end must come back at the start.
    sg::Buffer in(1000, 0.0f);
    in[995] = 1.0f;
    sg::DelayLine line(10);
    const sg::Buffer out = sg::processLooped(in, [&](double x) {
        // The line is read before the new sample goes in, and the test counts on that giving ten
        // samples of delay: 995 + 10 = 1005, which wraps to 5.
        const double y = line.read();
        line.write(x);
        return y;
    });
    EXPECT_EQ(out[5], 1.0f);
    EXPECT_EQ(out[995], 0.0f);
}

TEST(Pattern, ParsesNotesChordsAndSteps) {
    EXPECT_EQ(sg::parseNoteName("C4"), 60);
    EXPECT_EQ(sg::parseNoteName("A4"), 69);
    EXPECT_EQ(sg::parseNoteName("F#5"), 78);
    EXPECT_EQ(sg::parseNoteName("Eb3"), 51);
    // The accidental shifts the pitch but not the octave number: Cb4 is 60 - 1 = 59, and B#3 is 59
    // + 1 = 60.
    EXPECT_EQ(sg::parseNoteName("Cb4"), 59);
    EXPECT_EQ(sg::parseNoteName("B#3"), 60);
    EXPECT_EQ(sg::parseChord("Am").intervals, (std::vector<int>{0, 3, 7}));
    EXPECT_EQ(sg::parseChord("Bb7").root, 10);

    // Two bars of text fill four, so step 40 maps back to step 8 and step 56 to step 24. The
    // second bar is split in half: Em from 16, Am from 24.
    const auto prog = sg::parseProgression("C | Em Am", 4);
    ASSERT_EQ(prog.size(), 64u);
    EXPECT_EQ(prog[8].root, 0);
    EXPECT_EQ(prog[16].root, 4);
    EXPECT_EQ(prog[24].root, 9);
    EXPECT_EQ(prog[40].root, 0);  // repeats
    EXPECT_EQ(prog[56].root, 9);

    // The repeated bar holds two hits, so two passes give four, and the loud hit of the third bar
    // is the fifth, at 2 * 16 = 32. The '-' stretches the first x to 2 steps without counting as a
    // hit.
    const auto hits = sg::parseSteps("x-..o...........*2|X...............", 3);
    ASSERT_EQ(hits.size(), 5u);
    EXPECT_EQ(hits[0].length, 2);
    EXPECT_EQ(hits[1].step, 4);
    EXPECT_EQ(hits[4].step, 32);
    EXPECT_EQ(hits[4].velocity, 1.0);
}

TEST(Pattern, RejectsTablesThatWouldDriftOffTheBar) {
    EXPECT_THROW(sg::parseMelody("C5/4 D5/4 E5/4", 1), std::runtime_error);       // short bar
    EXPECT_THROW(sg::parseMelody("C5/4 | D5/12", 1), std::runtime_error);         // bar line mid-bar
    EXPECT_THROW(sg::parseMelody("C5/x E5/8 G5/4", 1), std::runtime_error);       // bad length
    EXPECT_THROW(sg::parseMelody("H5/16", 1), std::runtime_error);                // bad note
    EXPECT_THROW(sg::parseSteps("x...x...x...x..", 1), std::runtime_error);       // 15 steps
    EXPECT_THROW(sg::parseSteps("x...x...x...x...*3", 2), std::runtime_error);    // longer than the song
    // 4 + 4 + 8 fills the bar, so only the degree 9 can cause the throw.
    EXPECT_THROW(sg::parseDegrees("R/4 5/4 9/8", 1), std::runtime_error);         // bad degree
    EXPECT_THROW(sg::parseChord("Cmaj9"), std::runtime_error);
    EXPECT_NO_THROW(sg::parseMelody("C5/4 r/12 | E5/8 r/8", 2));
}

TEST_F(Sounds, CatalogueHasEveryFileTheGameLoads) {
    const std::set<std::string> expected = {"whistle.wav",  "final_whistle.wav", "ball_hit.wav", "crossbar_hit.wav",
                                            "goal_cheer.wav", "boo.wav",         "splash.wav",   "hurt.wav",
                                            "confetti.wav", "music_menu.wav",    "music_match.wav"};
    std::set<std::string> actual;
    for (const auto& e : sg::catalogue()) actual.insert(e.file);
    EXPECT_EQ(actual, expected);
}

TEST_F(Sounds, EncodeToValidWavWithoutClippingOrDc) {
    for (const auto& e : sg::catalogue()) {
        SCOPED_TRACE(e.file);
        const sg::Buffer& b = sound(e.file);
        const ParsedWav w = parseWav(sg::encodeWav(b));
        expectValidHeader(w, b.size());
        const auto [lo, hi] = std::minmax_element(w.samples.begin(), w.samples.end());
        // toPcm16 clamps to 32767 on both sides, so a sample sitting on either limit may have been
        // cut off there.
        EXPECT_GT(*lo, -32767);
        EXPECT_LT(*hi, 32767);
        const double target = e.kind == sg::SoundKind::Music ? -3.0 : -1.0;
        EXPECT_NEAR(20.0 * std::log10(sg::peakOf(b)), target, 0.05);
        EXPECT_LT(std::abs(sg::meanOf(b)), 1e-3);
        // Looks at the raw floats because toPcm16 turns NaN and infinity into 0, which hides them
        // from the checks on w.
        for (float s : b) ASSERT_TRUE(std::isfinite(s));
    }
}

TEST_F(Sounds, DurationsFitTheirRoles) {
    const std::map<std::string, std::pair<double, double>> range = {
        {"whistle.wav", {0.5, 0.7}},       {"final_whistle.wav", {2.2, 2.8}}, {"ball_hit.wav", {0.1, 0.2}},
        {"crossbar_hit.wav", {0.8, 1.2}},  {"goal_cheer.wav", {2.7, 3.3}},    {"boo.wav", {2.2, 2.8}},
        {"splash.wav", {0.25, 0.35}},      {"hurt.wav", {0.3, 0.5}},          {"confetti.wav", {1.0, 1.4}},
        {"music_menu.wav", {16.0, 24.0}},  {"music_match.wav", {16.0, 24.0}}};
    for (const auto& [file, r] : range) {
        SCOPED_TRACE(file);
        EXPECT_GE(seconds(sound(file)), r.first);
        EXPECT_LE(seconds(sound(file)), r.second);
    }
}

TEST_F(Sounds, EffectsStartAndEndInSilence) {
    for (const auto& e : sg::catalogue()) {
        if (e.kind != sg::SoundKind::Effect) continue;
        SCOPED_TRACE(e.file);
        const sg::Buffer& b = sound(e.file);
        // Keeps the 16-sample windows at the two ends apart and the index b.size() - 1 - i from
        // wrapping.
        ASSERT_GT(b.size(), 64u);
        EXPECT_EQ(sg::toPcm16(b.front()), 0);
        EXPECT_EQ(sg::toPcm16(b.back()), 0);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_LT(std::abs(b[i]), 0.02f);
            EXPECT_LT(std::abs(b[b.size() - 1 - i]), 0.02f);
        }
    }
}

TEST_F(Sounds, MusicIsWholeBarsAndLoopsWithoutAJump) {
    const std::pair<const char*, sg::LoopShape> loops[] = {{"music_menu.wav", sg::menuLoopShape()},
                                                           {"music_match.wav", sg::matchLoopShape()}};
    for (const auto& [file, shape] : loops) {
        SCOPED_TRACE(file);
        const sg::Buffer& b = sound(file);
        ASSERT_EQ(b.size(), shape.samples());
        EXPECT_EQ(b.size() % shape.samplesPerBar(), 0u);
        // Four steps make a beat, so step length times tempo must be 60 * 44100 / 4 = 661500; near
        // 124 bpm a step is about 5335 samples. Changing one without the other fails here.
        EXPECT_DOUBLE_EQ(static_cast<double>(shape.samplesPerStep) * 4.0 * shape.bpm, 60.0 * sg::kSampleRate);

        // The seam (last sample into the first) must look like any other
        // step in the music: no larger than 99.9% of its neighbours.
        std::vector<float> steps;
        for (std::size_t i = 1; i < b.size(); ++i) steps.push_back(std::abs(b[i] - b[i - 1]));
        // nth_element puts just this index in sorted position: with 800000 differences it is
        // 799200, leaving about 800 at or above it. Multiplying before dividing matters, as 999 /
        // 1000 is 0 in integers.
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000), steps.end());
        const float typical = steps[steps.size() * 999 / 1000];
        EXPECT_LE(std::abs(b.front() - b.back()), typical);
    }
    EXPECT_NEAR(sg::menuLoopShape().bpm, 124.0, 4.0);
    EXPECT_NEAR(sg::matchLoopShape().bpm, 140.0, 5.0);
}

TEST_F(Sounds, VoicesSitWhereTheyShould) {
    // The whistle's tone is its loudest component, mid-blast.
    const sg::Buffer& w = sound("whistle.wav");
    const double whistleHz = loudestHz(w, sg::samplesFor(0.2), 8192, 1000.0, 6000.0);
    EXPECT_GE(whistleHz, 2500.0);
    EXPECT_LE(whistleHz, 3200.0);
    // The crossbar rings at its lowest mode after the hit has died.
    const double barHz = loudestHz(sound("crossbar_hit.wav"), sg::samplesFor(0.1), 8192, 300.0, 4000.0);
    // The search runs from 300 in steps of 25, so the results that pass are 500, 525 and 550.
    EXPECT_NEAR(barHz, 520.0, 30.0);
    // A boo is low: more energy at 300 Hz than at 2 kHz.
    const sg::Buffer& boo = sound("boo.wav");
    // Both magnitudes come from the same window, so they compare directly; a factor of 4 in
    // magnitude is 16 in energy, or about 12 dB.
    EXPECT_GT(magnitudeAt(boo, sg::samplesFor(1.0), 8192, 300.0), 4.0 * magnitudeAt(boo, sg::samplesFor(1.0), 8192, 2000.0));
}

TEST_F(Sounds, RenderDeterministically) {
    // Compares floats exactly: a second render must repeat the suite's samples, so a generator
    // whose random state carried over from one call to the next would fail.
    EXPECT_EQ(sg::makeGoalCheer(), sound("goal_cheer.wav"));
    EXPECT_EQ(sg::makeConfetti(), sound("confetti.wav"));
}
