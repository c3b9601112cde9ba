// Every sound the game loads, by file name, and the step that writes them.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "dsp.hpp"

namespace soundgen {

enum class SoundKind { Effect, Music };

struct SoundEntry {
    const char* file;
    SoundKind kind;
    Buffer (*make)();
};

std::span<const SoundEntry> catalogue();

// Renders the whole catalogue, in catalogue order. Sounds are independent, so
// they render side by side; an exception from any of them is rethrown.
std::vector<Buffer> renderAll();

// Renders every sound into dir (created if missing). Returns false with a
// message in error on the first failure.
bool writeAll(const std::filesystem::path& dir, std::string& error);

}  // namespace soundgen
