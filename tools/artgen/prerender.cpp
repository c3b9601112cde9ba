// artprerender SRC OUT [SIZES INDEX]: draws every SVG under SRC once, at the
// size its author gave it, into OUT/<same path>.png. Decoding such a PNG at
// start-up is an order of magnitude faster than rasterising the vector source
// (a full-screen background takes a third of a second through nanosvg), so the
// game shows its screens at once and keeps the SVG for sizes the PNG would blur.
//
// With SIZES (tools/artgen/prerender_sizes.txt) it also draws the pictures at
// the sizes the scenes show them at, filling each size exactly as the
// renderer would fill it, into OUT/<same path>.<W>x<H>.kpx (see
// platform/sdl/pixel_file.h, faster again to decode than a PNG), and lists
// them in INDEX, one "<picture> <W> <H>" a line, the picture named as the game
// names it (the name of SRC's folder, then its path inside SRC).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/pixel_file.h"

namespace fs = std::filesystem;

namespace {

struct Job {
  fs::path svg;
  fs::path out;
  /// 0 x 0: the authored size, as a PNG; else the size to fill, as a pixel file.
  int w = 0, h = 0;
};

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

SurfacePtr Rasterise(const fs::path& svg, int w, int h, std::string* error) {
  SDL_RWops* rw = SDL_RWFromFile(svg.string().c_str(), "rb");
  if (!rw) {
    *error = SDL_GetError();
    return nullptr;
  }
  SurfacePtr s(IMG_LoadSizedSVG_RW(rw, w, h));
  SDL_RWclose(rw);
  if (!s) *error = IMG_GetError();
  return s;
}

/// The picture drawn to fill exactly `w` x `h` pixels, stretched as the
/// renderer would stretch it into a rectangle of another shape, but drawn
/// sharp at that size: the root <svg>'s width and height become the size,
/// and preserveAspectRatio="none" lets its viewBox fill it on both axes.
SurfacePtr Filling(const fs::path& svg, int w, int h, std::string* error) {
  std::ifstream in(svg, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string doc = text.str();
  const std::size_t open = doc.find("<svg"), close = open == std::string::npos ? open : doc.find('>', open);
  if (close == std::string::npos) {
    *error = "no <svg> element";
    return nullptr;
  }
  std::string tag = doc.substr(open, close - open);
  if (tag.find("viewBox=\"") == std::string::npos) {
    *error = "the root <svg> has no viewBox to stretch";
    return nullptr;
  }
  for (const std::string name : {" width=\"", " height=\"", " preserveAspectRatio=\""}) {
    if (const std::size_t at = tag.find(name); at != std::string::npos) {
      const std::size_t end = tag.find('"', at + name.size());
      if (end == std::string::npos) {
        *error = "an unfinished attribute in the root <svg>";
        return nullptr;
      }
      tag.erase(at, end + 1 - at);
    }
  }
  tag += " width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" preserveAspectRatio=\"none\"";
  doc.replace(open, close - open, tag);
  SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), static_cast<int>(doc.size()));
  SurfacePtr s(rw ? IMG_LoadSizedSVG_RW(rw, 0, 0) : nullptr);
  if (rw) SDL_RWclose(rw);
  if (!s) {
    *error = IMG_GetError();
    return nullptr;
  }
  if (s->w != w || s->h != h) {
    *error = "came out " + std::to_string(s->w) + "x" + std::to_string(s->h) + ", not " + std::to_string(w) + "x" +
             std::to_string(h);
    return nullptr;
  }
  SurfacePtr bgra(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_BGRA32, 0));
  if (!bgra) *error = SDL_GetError();
  return bgra;
}

bool Opaque(const SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x)
      if (row[x * 4 + 3] != 255) return false;
  }
  return true;
}

/// Written aside and renamed, so an interrupted build never leaves half a file
/// that a later build would take as up to date.
bool Publish(const fs::path& tmp, const fs::path& dst, std::string* error) {
  std::error_code ec;
  fs::rename(tmp, dst, ec);
  if (ec) *error = ec.message();
  return !ec;
}

bool Render(const Job& job, std::string* error) {
  std::error_code ec;
  fs::create_directories(job.out.parent_path(), ec);
  const fs::path tmp = job.out.string() + ".tmp";
  if (job.w > 0) {
    SurfacePtr s = Filling(job.svg, job.w, job.h, error);
    if (!s) return false;
    const std::string bytes = kick::pixel_file::Encode(static_cast<const std::uint8_t*>(s->pixels), s->w, s->h,
                                                       s->pitch, Opaque(s.get()));
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) {
      *error = "cannot write " + tmp.string();
      fs::remove(tmp, ec);
      return false;
    }
    return Publish(tmp, job.out, error);
  }
  SurfacePtr s = Rasterise(job.svg, 0, 0, error);
  if (!s) return false;
  if (IMG_SavePNG(s.get(), tmp.string().c_str()) != 0) {
    *error = IMG_GetError();
    fs::remove(tmp, ec);
    return false;
  }
  return Publish(tmp, job.out, error);
}

/// Whether `path` matches `pattern`, where a * stands for any run of
/// characters other than '/'.
bool Matches(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  if (pattern[0] == '*') {
    for (std::size_t i = 0;; ++i) {
      if (Matches(pattern.substr(1), path.substr(i))) return true;
      if (i == path.size() || path[i] == '/') return false;
    }
  }
  return !path.empty() && pattern[0] == path[0] && Matches(pattern.substr(1), path.substr(1));
}

struct Planned {
  std::string pattern;
  std::vector<std::pair<int, int>> sizes;
};

/// The lines of the sizes file; false (with the line named) on one it cannot read.
bool ReadPlan(const fs::path& file, std::vector<Planned>* plan, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = "cannot read " + file.string();
    return false;
  }
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    Planned p;
    if (!(words >> p.pattern)) continue;
    for (std::string size; words >> size;) {
      int w = 0, h = 0;
      char x = 0, rest = 0;
      if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || x != 'x' || w < 1 || h < 1 ||
          w > kick::pixel_file::kMaxSide || h > kick::pixel_file::kMaxSide) {
        *error = file.string() + ":" + std::to_string(n) + ": not a size: " + size;
        return false;
      }
      p.sizes.emplace_back(w, h);
    }
    if (p.sizes.empty()) {
      *error = file.string() + ":" + std::to_string(n) + ": no sizes for " + p.pattern;
      return false;
    }
    plan->push_back(std::move(p));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: artprerender SRC_DIR OUT_DIR [SIZES_FILE INDEX_FILE]\n");
    return 2;
  }
  const fs::path src = argv[1], out = argv[2];
  std::error_code ec;
  if (!fs::is_directory(src, ec)) {
    std::fprintf(stderr, "artprerender: %s is not a folder\n", src.string().c_str());
    return 1;
  }
  std::vector<Planned> plan;
  if (argc == 5) {
    std::string error;
    if (!ReadPlan(argv[3], &plan, &error)) {
      std::fprintf(stderr, "artprerender: %s\n", error.c_str());
      return 1;
    }
  }
  // A drawing older than the plan, or than this program (which may draw
  // differently now), is drawn again.
  fs::file_time_type since = fs::file_time_type::min();
  for (const fs::path& input : {fs::path("/proc/self/exe"), fs::path(argv[0]), argc == 5 ? fs::path(argv[3]) : fs::path()}) {
    std::error_code e;
    if (const auto t = fs::last_write_time(input, e); !e && t > since) since = t;
  }
  std::vector<Job> jobs;
  // Every drawing at a scene's size, made now or before: its picture's name
  // and the box it covers.
  std::vector<std::pair<std::string, Job>> sized;
  std::vector<bool> used(plan.size(), false);
  // Only what changed since the last build.
  auto stale = [&](const Job& j) {
    std::error_code e;
    const auto made = fs::last_write_time(j.out, e);
    return e || made < fs::last_write_time(j.svg, e) || made < since;
  };
  for (auto it = fs::recursive_directory_iterator(src, ec); !ec && it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
    const std::string rel = fs::relative(it->path(), src).generic_string();
    Job j{it->path(), out / (rel + ".png")};
    if (stale(j)) jobs.push_back(j);
    for (std::size_t p = 0; p < plan.size(); ++p) {
      if (!Matches(plan[p].pattern, rel)) continue;
      used[p] = true;
      for (const auto& [w, h] : plan[p].sizes) {
        Job v{it->path(), out / (rel + "." + std::to_string(w) + "x" + std::to_string(h) + ".kpx"), w, h};
        if (stale(v)) jobs.push_back(v);
        sized.emplace_back(src.filename().generic_string() + "/" + rel, v);
      }
    }
  }
  for (std::size_t p = 0; p < plan.size(); ++p) {
    if (used[p]) continue;
    std::fprintf(stderr, "artprerender: %s: no picture is called %s\n", argv[3], plan[p].pattern.c_str());
    return 1;
  }
  // Heaviest first (file size and drawn size are a fair guess), so no thread
  // is left with a background at the end.
  std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) {
    const auto weight = [](const Job& j) {
      return static_cast<double>(fs::file_size(j.svg)) * (j.w > 0 ? 1.0 + j.w * j.h / 1e6 : 1.0);
    };
    return weight(a) > weight(b);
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
  if (failed) return 1;
  if (argc == 5) {
    // The index names only what this plan made; a size dropped from the plan
    // leaves its file behind, unlisted and so never read.
    std::vector<std::string> index;
    for (const auto& [name, job] : sized)
      index.push_back(name + " " + std::to_string(job.w) + " " + std::to_string(job.h));
    std::sort(index.begin(), index.end());
    std::ostringstream text;
    for (const std::string& line : index) text << line << '\n';
    const fs::path file = argv[4];
    std::ifstream old(file, std::ios::binary);
    std::ostringstream was;
    was << old.rdbuf();
    if (!old || was.str() != text.str()) {
      fs::create_directories(file.parent_path(), ec);
      const fs::path tmp = file.string() + ".tmp";
      std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
      f << text.str();
      f.close();
      std::string error;
      if (!f || !Publish(tmp, file, &error)) {
        std::fprintf(stderr, "artprerender: cannot write %s %s\n", file.string().c_str(), error.c_str());
        return 1;
      }
    }
  }
  return 0;
}
