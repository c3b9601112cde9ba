// artprerender SRC OUT: draws every SVG under SRC once, at the size its author
// gave it, into OUT/<same path>.png. Decoding such a PNG at start-up is an order
// of magnitude faster than rasterising the vector source (a full-screen
// background takes a third of a second through nanosvg), so the game shows its
// screens at once and keeps the SVG for sizes the PNG would blur.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Job {
  fs::path svg;
  fs::path png;
};

bool Render(const Job& job, std::string* error) {
  SDL_RWops* rw = SDL_RWFromFile(job.svg.string().c_str(), "rb");
  if (!rw) {
    *error = SDL_GetError();
    return false;
  }
  SDL_Surface* s = IMG_LoadSizedSVG_RW(rw, 0, 0);
  SDL_RWclose(rw);
  if (!s) {
    *error = IMG_GetError();
    return false;
  }
  std::error_code ec;
  fs::create_directories(job.png.parent_path(), ec);
  // Written aside and renamed, so an interrupted build never leaves half a PNG
  // that a later build would take as up to date.
  const fs::path tmp = job.png.string() + ".tmp";
  const bool ok = IMG_SavePNG(s, tmp.string().c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) {
    *error = IMG_GetError();
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, job.png, ec);
  if (ec) *error = ec.message();
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: artprerender SRC_DIR OUT_DIR\n");
    return 2;
  }
  const fs::path src = argv[1], out = argv[2];
  std::error_code ec;
  if (!fs::is_directory(src, ec)) {
    std::fprintf(stderr, "artprerender: %s is not a folder\n", src.string().c_str());
    return 1;
  }
  std::vector<Job> jobs;
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
    Job j{it->path(), out / (fs::relative(it->path(), src).string() + ".png")};
    // Only what changed since the last build.
    if (fs::exists(j.png) && fs::last_write_time(j.png) >= fs::last_write_time(j.svg)) continue;
    jobs.push_back(std::move(j));
  }
  // Heaviest first (file size is a fair guess), so no thread is left with a
  // background at the end.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    return fs::file_size(a.svg) > fs::file_size(b.svg);
  });
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex printing;
  auto work = [&] {
    for (std::size_t i; (i = next++) < jobs.size();) {
      std::string error;
      if (!Render(jobs[i], &error)) {
        std::lock_guard lock(printing);
        std::fprintf(stderr, "artprerender: %s: %s\n", jobs[i].svg.string().c_str(), error.c_str());
        failed = true;
      }
    }
  };
  const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < n; ++t) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  return failed ? 1 : 0;
}
