// How long one choice takes to save whatever else the store holds: the game's
// own key changed in a store of N other keys, the same after another process
// saved in between (the store is read and laid over), and, as the floor, the
// same bytes written as a new file, synced and renamed without the store.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/prefs.h"
#include "platform/prefs_format.h"

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  const fs::path dir = fs::temp_directory_path() / ("kickabout-prefs-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// A store of `others` keys of some other program's, about 20 bytes each.
fs::path StoreWith(int others) {
  const fs::path file = Folder() / ("prefs-" + std::to_string(others) + ".json");
  kick::prefs_format::Values values;
  for (int k = 0; k < others; ++k) values.emplace("someone-else-" + std::to_string(k), 0.5f);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << kick::prefs_format::Serialize(values);
  return file;
}

void BM_PrefsSave(benchmark::State& state) {
  const fs::path file = StoreWith(static_cast<int>(state.range(0)));
  kick::PrefStore store(file, {});
  int team = 0;
  for (auto _ : state) store.SetInt("selectTeam", ++team % 4);
  state.counters["bytes"] = static_cast<double>(fs::file_size(file));
}
BENCHMARK(BM_PrefsSave)->Arg(0)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

void BM_PrefsSaveAfterAnotherProcess(benchmark::State& state) {
  const fs::path file = StoreWith(static_cast<int>(state.range(0)));
  kick::PrefStore store(file, {});
  kick::PrefStore other(file, {});
  int team = 0;
  for (auto _ : state) {
    state.PauseTiming();
    other.SetFloat("GameVolume", static_cast<float>(team % 10) / 10);
    state.ResumeTiming();
    store.SetInt("selectTeam", ++team % 4);
  }
}
BENCHMARK(BM_PrefsSaveAfterAnotherProcess)->Arg(0)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The floor: the bytes of the same store written, synced and renamed.
void BM_RawStoreWrite(benchmark::State& state) {
  const fs::path file = StoreWith(static_cast<int>(state.range(0)));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path temp = file.string() + ".raw";
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
    ::fsync(fd);
    ::close(fd);
    std::rename(temp.c_str(), file.c_str());
  }
}
BENCHMARK(BM_RawStoreWrite)->Arg(0)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
