// The preference store's reader on arbitrary file bytes, then one write, which
// runs the writer's read-back check over whatever the reader kept.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "platform/prefs.h"

namespace fs = std::filesystem;

namespace {

// On tmpfs when there is one: every write is fsynced.
fs::path Folder() {
  static const fs::path folder = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path f = base / ("kickabout-fuzz-prefs-" + std::to_string(::getpid()));
    fs::create_directories(f, ec);
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = Folder();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
  const fs::path file = folder / "prefs.json";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::size_t logged = 0;
  kick::PrefStore store(file, [&logged](std::string_view line) { logged += line.size(); });
  (void)store.GetInt("selectTeam", 0);
  (void)store.GetFloat("GameVolume", 1.0f);
  store.SetInt("selectTeam", store.GetInt("selectTeam", 0) + 1);
  // What was written must open again with the value just set.
  kick::PrefStore reopened(file, {});
  if (reopened.HasKey("selectTeam") && reopened.GetInt("selectTeam", 0) != store.GetInt("selectTeam", 0)) {
    __builtin_trap();
  }
  return 0;
}
