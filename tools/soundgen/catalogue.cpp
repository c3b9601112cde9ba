/*
 * Holds the table of the game's sounds, renders them in parallel and writes them out as WAV files.
 * The table's order ties it together: renderAll returns the buffers in that order, and writeAll
 * pairs buffer i with file name i.
 */
#include "catalogue.hpp"

#include <array>
#include <future>
#include <system_error>

#include "effects.hpp"
#include "music.hpp"
#include "wav.hpp"

namespace soundgen {

namespace {

// Other parts of the game load these by name; renaming one is an interface change.
constexpr std::array<SoundEntry, 11> kSounds = {{
    {"whistle.wav", SoundKind::Effect, makeWhistle},
    {"final_whistle.wav", SoundKind::Effect, makeFinalWhistle},
    {"ball_hit.wav", SoundKind::Effect, makeBallHit},
    {"crossbar_hit.wav", SoundKind::Effect, makeCrossbarHit},
    {"goal_cheer.wav", SoundKind::Effect, makeGoalCheer},
    {"boo.wav", SoundKind::Effect, makeBoo},
    {"splash.wav", SoundKind::Effect, makeSplash},
    {"hurt.wav", SoundKind::Effect, makeHurt},
    {"confetti.wav", SoundKind::Effect, makeConfetti},
    {"music_menu.wav", SoundKind::Music, makeMenuMusic},
    {"music_match.wav", SoundKind::Music, makeMatchMusic},
}};

}  // namespace

std::span<const SoundEntry> catalogue() { return kSounds; }

// Each sound gets a thread of its own, so the make functions must not share mutable state.
// Collecting in table order keeps the result the same whichever thread finishes first.
std::vector<Buffer> renderAll() {
    std::vector<std::future<Buffer>> jobs;
    jobs.reserve(kSounds.size());
    for (const SoundEntry& s : kSounds) jobs.push_back(std::async(std::launch::async, s.make));
    std::vector<Buffer> out;
    out.reserve(jobs.size());
    for (auto& j : jobs) out.push_back(j.get());
    return out;
}

// Stops at the first failure, and files already written stay in place. Nothing is rendered until
// the directory is known to exist.
bool writeAll(const std::filesystem::path& dir, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "cannot create output directory " + dir.string() + (ec ? ": " + ec.message() : "");
        return false;
    }
    const std::vector<Buffer> sounds = renderAll();
    for (std::size_t i = 0; i < kSounds.size() && i < sounds.size(); ++i) {
        const auto bytes = encodeWav(sounds[i]);
        if (bytes.empty()) {
            error = std::string("cannot encode ") + kSounds[i].file;
            return false;
        }
        if (!writeFile(dir / kSounds[i].file, bytes, error)) return false;
    }
    return true;
}

}  // namespace soundgen
