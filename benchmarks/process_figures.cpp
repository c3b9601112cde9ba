// The figures that need whole processes and a real window: cold start, peak
// memory over a journey through every scene, and the CPU the frame loop takes
// in a window. The game runs as a child process beside the bare window program
// (bare_window.cpp), alternately and repeatedly, and each figure is the ratio
// of the medians. Run by ./bench under a virtual X server.
//
//   kickabout_process_figures --game EXE --bare EXE --journey SCRIPT [--rounds N]
#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/report.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

using kick::bench::Figure;
using kick::bench::Median;
using kick::bench::Report;

struct Run {
  bool ok = false;
  double wall = 0;    // seconds from spawn to exit
  double cpu = 0;     // user + system seconds
  double maxRssMb = 0;
  std::string out;    // what it printed on stdout
};

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

/// Runs `args` to its end with stdout captured into a file and stderr thrown
/// away; the figures come from wait4's accounting of that one child.
Run Spawn(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  Run r;
  const std::string outFile = (scratch / "child-stdout.txt").string();
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const Clock::time_point start = Clock::now();
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (err != 0) {
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(err));
    return r;
  }
  int status = 0;
  rusage use{};
  if (wait4(pid, &status, 0, &use) != pid) return r;
  r.wall = std::chrono::duration<double>(Clock::now() - start).count();
  r.cpu = Seconds(use.ru_utime) + Seconds(use.ru_stime);
  r.maxRssMb = static_cast<double>(use.ru_maxrss) / 1024.0;  // Linux counts kilobytes
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (std::FILE* f = std::fopen(outFile.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
    std::fclose(f);
  }
  if (!r.ok) std::fprintf(stderr, "%s exited with status %d\n", argv[0], WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return r;
}

struct Paths {
  std::string game, bare, journey;
  std::filesystem::path scratch;
  int rounds = 11;
};

/// The game's own arguments for a run that must not touch the player's store.
std::vector<std::string> Game(const Paths& p, std::vector<std::string> more) {
  std::vector<std::string> a{p.game, "--prefs", (p.scratch / "prefs.json").string(), "--seed", "7"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

/// Alternates the two programs (which goes first swaps every round, so
/// neither always inherits the other's warm caches), after one unmeasured
/// round of each when timing; returns false if any run failed.
bool Interleave(const Paths& p, const std::vector<std::string>& game, const std::vector<std::string>& bare, int rounds,
                bool warmUp, std::vector<Run>* games, std::vector<Run>* bares) {
  if (warmUp) {
    Spawn(bare, p.scratch);
    Spawn(game, p.scratch);
  }
  for (int i = 0; i < rounds; ++i) {
    const bool gameFirst = i % 2 == 1;
    if (gameFirst) games->push_back(Spawn(game, p.scratch));
    bares->push_back(Spawn(bare, p.scratch));
    if (!gameFirst) games->push_back(Spawn(game, p.scratch));
    if (!games->back().ok || !bares->back().ok) return false;
  }
  return true;
}

void ColdStart(const Paths& p) {
  std::vector<Run> games, bares;
  if (!Interleave(p, Game(p, {"--frames", "1"}), {p.bare}, p.rounds, true, &games, &bares)) {
    Figure("cold start, first Menu frame presented / bare window", 0, "x", "<= 1.3", false);
    return;
  }
  std::vector<double> g, b;
  for (const Run& r : games) g.push_back(r.wall);
  for (const Run& r : bares) b.push_back(r.wall);
  Report("cold start: game to its first Menu frame and exit", Median(g) * 1e3, "ms");
  Report("cold start: bare SDL window, one frame and exit", Median(b) * 1e3, "ms");
  Figure("cold start, first Menu frame presented / bare window", Median(g) / Median(b), "x", "<= 1.3",
         Median(g) <= 1.3 * Median(b));
}

void Memory(const Paths& p) {
  std::vector<Run> games, bares;
  // A journey is a minute of drawing; the peak is much the same every time.
  const int rounds = 1;
  if (!Interleave(p, Game(p, {"--script", p.journey}), {p.bare}, rounds, false, &games, &bares)) {
    Figure("memory, peak over a journey through every scene / bare", 0, "x", "<= 1.3", false);
    return;
  }
  std::vector<double> g, b;
  for (const Run& r : games) g.push_back(r.maxRssMb);
  for (const Run& r : bares) b.push_back(r.maxRssMb);
  Report("memory: game's peak resident over the journey", Median(g), "MiB");
  Report("memory: bare SDL window's peak resident", Median(b), "MiB");
  Figure("memory, peak over a journey through every scene / bare", Median(g) / Median(b), "x", "<= 1.3",
         Median(g) <= 1.3 * Median(b));
}

/// The display's refresh rate as the game sees it, 60 when it does not say.
double RefreshRate() {
  double hz = 60;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) hz = mode.refresh_rate;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  return hz;
}

/// How many frames a second the display really takes: the bare window
/// presenting with vsync, less its start and exit. A virtual X server's
/// refresh is a timer that need not keep to the rate it states.
/// `cpu` is the bare window's CPU seconds a second over that run, for scale.
double PresentedRate(const Paths& p, double* cpu) {
  constexpr int kFrames = 180;
  std::vector<double> one, many, load;
  for (int i = 0; i < 3; ++i) {
    one.push_back(Spawn({p.bare}, p.scratch).wall);
    const Run r = Spawn({p.bare, "--frames", std::to_string(kFrames + 1)}, p.scratch);
    many.push_back(r.wall);
    if (r.wall > 0) load.push_back(r.cpu / r.wall);
  }
  *cpu = Median(load);
  const double span = Median(many) - Median(one);
  return span > 0 ? kFrames / span : 0;
}

void Pacing(const Paths& p) {
  const double stated = RefreshRate();
  double bareCpu = 0;
  const double shown = PresentedRate(p, &bareCpu);
  Report("frame pacing: the display's refresh rate, as it states it", stated, "Hz");
  Report("frame pacing: frames the display takes a second (bare, vsync)", shown, "fps");
  Report("frame pacing: bare window, vsync: CPU seconds per second", bareCpu, "s/s");
  // The display shows what it takes: never more frames than that, nor than it states.
  const double hz = std::max(stated, shown);
  constexpr double kSeconds = 3;
  const std::string seconds = std::to_string(kSeconds);
  struct Case {
    const char* name;
    const char* scene;
    bool vsync;
  };
  for (const Case& c : {Case{"menu, vsync", "Menu", true}, Case{"menu, no vsync", "Menu", false},
                        Case{"match, vsync", "Game", true}, Case{"match, no vsync", "Game", false}}) {
    std::vector<std::string> args{"--scene", c.scene, "--seconds", seconds, "--print-frames"};
    if (!c.vsync) args.push_back("--no-vsync");
    std::vector<double> cpu, fps;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      const Run r = Spawn(Game(p, args), p.scratch);
      long frames = 0;
      double frameSeconds = 0;
      const std::size_t at = r.out.rfind("frames: ");
      ok = r.ok && at != std::string::npos &&
           std::sscanf(r.out.c_str() + at, "frames: %ld in %lf s", &frames, &frameSeconds) == 2;
      // Frames over the time they were drawn in: the loop's own frame time is
      // real time, without start-up and exit.
      if (ok && frameSeconds > 0) {
        fps.push_back(static_cast<double>(frames) / frameSeconds);
        cpu.push_back(r.cpu / r.wall);
      }
    }
    if (!ok || fps.empty()) {
      Figure((std::string("frame pacing, ") + c.name + ": frames per second").c_str(), 0, "fps", "<= display", false);
      continue;
    }
    Report((std::string("frame pacing, ") + c.name + ": CPU seconds per second").c_str(), Median(cpu), "s/s");
    // A frame more or less is the clock's edge, not a frame the display missed.
    Figure((std::string("frame pacing, ") + c.name + ": frames per second").c_str(), Median(fps), "fps",
           "<= display", Median(fps) <= hz + 1.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Paths p;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--game") p.game = argv[i + 1];
    else if (a == "--bare") p.bare = argv[i + 1];
    else if (a == "--journey") p.journey = argv[i + 1];
    else if (a == "--rounds") p.rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  if (p.game.empty() || p.bare.empty() || p.journey.empty()) {
    std::fprintf(stderr, "usage: kickabout_process_figures --game EXE --bare EXE --journey SCRIPT [--rounds N]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "process figures: no DISPLAY (./bench runs them under xvfb-run)\n");
    return 2;
  }
  char dir[] = "/tmp/kickabout-process-figures-XXXXXX";
  if (!mkdtemp(dir)) {
    std::perror("mkdtemp");
    return 1;
  }
  p.scratch = dir;
  ColdStart(p);
  Memory(p);
  Pacing(p);
  std::error_code ec;
  std::filesystem::remove_all(p.scratch, ec);
  std::printf("%d process figure(s) over budget\n", kick::bench::g_failed);
  return 0;
}
