// The figures that need whole processes and a real window: cold start, peak
// memory over a journey through every scene and over matches in a row, the
// CPU the idle menu and the match take, the same screens drawn by both
// renderers compared, and the frame loop's pacing. The renderer the game
// chooses has the budgets; OpenGL on llvmpipe is measured beside it. The game runs as a child process beside the bare window program
// (bare_window.cpp), alternately and repeatedly, and each figure is the ratio
// of the medians. Run by ./bench under a virtual X server.
//
//   kickabout_process_figures --game EXE --bare EXE --journey SCRIPT --diff EXE [--rounds N]
// KICKABOUT_PROCESS_FIGURES_ONLY=memory (or journey, or soak) runs only those.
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
/// away; the figures come from wait4's accounting of that one child. `env`
/// adds NAME=VALUE settings to this process's environment for it.
Run Spawn(const std::vector<std::string>& args, const std::filesystem::path& scratch,
          const std::vector<std::string>& env = {}) {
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
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const int err = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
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
  std::string game, bare, journey, diff;
  std::filesystem::path scratch;
  int rounds = 11;
};

/// The game's two ways of drawing under a virtual X server: the renderer it
/// chooses itself (SDL's software renderer, the GL driver being llvmpipe) and
/// OpenGL on llvmpipe, asked for as a player would.
struct RendererCase {
  const char* name;
  std::vector<std::string> env;
};
const RendererCase kChosen{"chosen renderer", {}};
const RendererCase kOpenGl{"OpenGL on llvmpipe", {"SDL_RENDER_DRIVER=opengl"}};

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
                bool warmUp, std::vector<Run>* games, std::vector<Run>* bares, const std::vector<std::string>& env = {}) {
  if (warmUp) {
    Spawn(bare, p.scratch);
    Spawn(game, p.scratch, env);
  }
  for (int i = 0; i < rounds; ++i) {
    const bool gameFirst = i % 2 == 1;
    if (gameFirst) games->push_back(Spawn(game, p.scratch, env));
    bares->push_back(Spawn(bare, p.scratch));
    if (!gameFirst) games->push_back(Spawn(game, p.scratch, env));
    if (!games->back().ok || !bares->back().ok) return false;
  }
  return true;
}

/// "name (renderer)", or the name alone for the renderer the game chooses.
std::string Named(const char* name, const RendererCase& r) {
  return &r == &kChosen ? std::string(name) : std::string(name) + " (" + r.name + ")";
}

void RendererChosen(const Paths& p) {
  const Run r = Spawn(Game(p, {"--frames", "1"}), p.scratch);
  const std::size_t at = r.out.find("Renderer: ");
  std::printf("%s\n", at == std::string::npos ? "renderer: not logged"
                                              : r.out.substr(at, r.out.find('\n', at) - at).c_str());
}

void ColdStart(const Paths& p, const RendererCase& rc) {
  std::vector<Run> games, bares;
  const std::string name = Named("cold start, first Menu frame presented / bare window", rc);
  if (!Interleave(p, Game(p, {"--frames", "1"}), {p.bare}, p.rounds, true, &games, &bares, rc.env)) {
    Figure(name.c_str(), 0, "x", "<= 1.3", false);
    return;
  }
  std::vector<double> g, b, ratios;
  for (const Run& r : games) g.push_back(r.wall);
  for (const Run& r : bares) b.push_back(r.wall);
  // Pair by pair, so a slower spell of the machine weighs on both alike.
  for (std::size_t i = 0; i < games.size() && i < bares.size(); ++i) ratios.push_back(g[i] / b[i]);
  Report(Named("cold start: game to its first Menu frame and exit", rc).c_str(), Median(g) * 1e3, "ms");
  Report("cold start: bare SDL window, one frame and exit", Median(b) * 1e3, "ms");
  if (&rc == &kChosen) Figure(name.c_str(), Median(ratios), "x", "<= 1.3", Median(ratios) <= 1.3);
  else Report(name.c_str(), Median(ratios), "x");
}

/// Peak resident memory of `args` against the bare window's, `rounds` pairs.
void PeakMemory(const Paths& p, const std::string& name, const std::vector<std::string>& args, const RendererCase& rc,
                int rounds, bool budgeted) {
  std::vector<Run> games, bares;
  if (!Interleave(p, Game(p, args), {p.bare}, rounds, false, &games, &bares, rc.env)) {
    Figure(name.c_str(), 0, "x", "<= 1.3", false);
    return;
  }
  std::vector<double> g, b;
  for (const Run& r : games) g.push_back(r.maxRssMb);
  for (const Run& r : bares) b.push_back(r.maxRssMb);
  Report((name + ": game's peak resident").c_str(), Median(g), "MiB");
  Report((name + ": bare window's").c_str(), Median(b), "MiB");
  if (budgeted) Figure(name.c_str(), Median(g) / Median(b), "x", "<= 1.3", Median(g) <= 1.3 * Median(b));
  else Report(name.c_str(), Median(g) / Median(b), "x");
}

void Memory(const Paths& p, const RendererCase& rc) {
  // A journey is a minute of drawing; the peak is much the same every time.
  PeakMemory(p, Named("memory, peak over a journey through every scene / bare", rc), {"--script", p.journey}, rc, 3,
             &rc == &kChosen);
}

/// A script that plays `matches` matches one after the other (rematch from
/// the result screen), from the team selection on.
std::filesystem::path SoakScript(const Paths& p, int matches) {
  const std::filesystem::path file = p.scratch / ("soak-" + std::to_string(matches) + ".script");
  if (std::FILE* f = std::fopen(file.string().c_str(), "w")) {
    std::fputs("expect-scene Team Selection\nclick ButtonNext\nframes 2\nclick ButtonPlay\nframes 2\n", f);
    for (int i = 0; i < matches; ++i) {
      std::fputs("expect-scene Game\nwait 96\nexpect-scene EndGame\nwait 1\n", f);
      if (i + 1 < matches) std::fputs("click ButtonRematch\nframes 2\nwait 1\n", f);
    }
    std::fputs("quit\n", f);
    std::fclose(f);
  }
  return file;
}

/// Matches in a row in one window: once the first match is over, the peak must
/// not grow with the matches played after it (the second match's first frame,
/// after the result screen, is the session's peak; 7 against 2 shows growth).
void Soak(const Paths& p) {
  constexpr int kMatches = 7;
  auto args = [&](int matches) {
    return std::vector<std::string>{"--scene", "Team Selection", "--script", SoakScript(p, matches).string()};
  };
  std::vector<double> first, second, all, bare;
  for (int i = 0; i < 2; ++i) {
    const Run a = Spawn(Game(p, args(1)), p.scratch), b = Spawn(Game(p, args(2)), p.scratch);
    const Run c = Spawn(Game(p, args(kMatches)), p.scratch), d = Spawn({p.bare}, p.scratch);
    if (!a.ok || !b.ok || !c.ok || !d.ok) {
      Figure("memory, soak: peak over 7 matches / over 2", 0, "x", "<= 1.03", false);
      return;
    }
    first.push_back(a.maxRssMb);
    second.push_back(b.maxRssMb);
    all.push_back(c.maxRssMb);
    bare.push_back(d.maxRssMb);
  }
  Report("memory, soak: peak over the first match", Median(first), "MiB");
  Report("memory, soak: peak over 2 matches", Median(second), "MiB");
  Report("memory, soak: peak over 7 matches (11 minutes of game time)", Median(all), "MiB");
  Figure("memory, soak: peak over 7 matches / over 2", Median(all) / Median(second), "x", "<= 1.03",
         Median(all) <= 1.03 * Median(second));
  Figure("memory, soak: peak over 7 matches / bare window", Median(all) / Median(bare), "x", "<= 1.3",
         Median(all) <= 1.3 * Median(bare));
}

/// CPU seconds a second, as a run printed them ("cpu: C s in W s"), or -1.
double PrintedCpuRate(const Run& r) {
  const std::size_t at = r.out.rfind("cpu: ");
  double cpu = 0, wall = 0;
  if (!r.ok || at == std::string::npos || std::sscanf(r.out.c_str() + at, "cpu: %lf s in %lf s", &cpu, &wall) != 2 ||
      !(wall > 0))
    return -1;
  return cpu / wall;
}

/// The CPU a scene costs a second in the window once it is under way: the
/// game counts its own CPU time (every thread's) from `from` seconds to the
/// end of its loop, so start-up and exit stay out of it. Measured inside the
/// process, a screen that costs next to nothing reads as that, not as the
/// noise of two whole runs' start-ups.
double SceneCpu(const Paths& p, const char* scene, double from, double to, const RendererCase& rc) {
  std::vector<double> rates;
  for (int i = 0; i < 3; ++i) {
    const Run r = Spawn(Game(p, {"--scene", scene, "--seconds", std::to_string(to), "--print-cpu-from",
                                 std::to_string(from)}),
                        p.scratch, rc.env);
    const double rate = PrintedCpuRate(r);
    if (rate < 0) return -1;
    rates.push_back(rate);
  }
  return Median(rates);
}

/// The bare window presenting with vsync, measured the same way.
double BareCpu(const Paths& p) {
  std::vector<double> rates;
  for (int i = 0; i < 3; ++i) {
    const double rate = PrintedCpuRate(Spawn({p.bare, "--frames", "390", "--print-cpu-from", "0.5"}, p.scratch));
    if (rate < 0) return -1;
    rates.push_back(rate);
  }
  return Median(rates);
}

void SceneCpuFigures(const Paths& p) {
  const double bare = BareCpu(p);
  Report("CPU: bare window presenting with vsync", bare, "s/s");
  struct Case {
    const char* name;
    const char* scene;
    double from, to;
  };
  // The menu's loading sequence runs its first 6 seconds; the match moves all along.
  for (const Case& c : {Case{"idle menu after its loading sequence", "Menu", 6.5, 12.5},
                        Case{"match", "Game", 2, 8}}) {
    for (const RendererCase* rc : {&kChosen, &kOpenGl}) {
      const double cpu = SceneCpu(p, c.scene, c.from, c.to, *rc);
      Report(Named((std::string("CPU: ") + c.name).c_str(), *rc).c_str(), cpu, "s/s");
      const std::string name = Named((std::string("CPU, ") + c.name + " / bare window").c_str(), *rc);
      const double ratio = bare > 0 && cpu >= 0 ? cpu / bare : 0;
      if (rc == &kChosen) Figure(name.c_str(), ratio, "x", "<= 1.5", cpu >= 0 && ratio <= 1.5);
      else Report(name.c_str(), ratio, "x");
    }
  }
}

/// The same screens drawn by the chosen renderer and by OpenGL, compared pixel
/// by pixel. GL places copies at fractions of a pixel and filters them there,
/// SDL's software renderer at whole pixels, so sharp edges may move by a
/// pixel; what differs by more than 32 in a channel even with a one-pixel
/// shift allowed is what the figure counts.
void RendererPictures(const Paths& p) {
  const std::filesystem::path script = p.scratch / "screens.script";
  if (std::FILE* f = std::fopen(script.string().c_str(), "w")) {
    std::fputs("expect-scene Menu\nwait 7\nscreenshot menu.png\nclick ButtonCredits\nframes 2\nwait 2\n"
               "screenshot credits.png\nclick ButtonBack\nframes 2\nwait 7\nclick ButtonPlay\nframes 2\n"
               "screenshot team-selection.png\nclick ButtonNext\nframes 2\nscreenshot skin-selection.png\n"
               "click ButtonPlay\nframes 2\nwait 3\nscreenshot match.png\nquit\n",
               f);
    std::fclose(f);
  }
  for (const RendererCase* rc : {&kChosen, &kOpenGl}) {
    const std::filesystem::path dir = p.scratch / (rc == &kChosen ? "shots-chosen" : "shots-gl");
    const Run r = Spawn(Game(p, {"--script", script.string(), "--screenshot-dir", dir.string()}), p.scratch, rc->env);
    if (!r.ok) {
      Figure("renderers: screens compared", 0, "", "drawn", false);
      return;
    }
  }
  for (const char* screen : {"menu", "credits", "team-selection", "skin-selection", "match"}) {
    const std::string png = std::string(screen) + ".png";
    const Run d = Spawn({p.diff, (p.scratch / "shots-chosen" / png).string(), (p.scratch / "shots-gl" / png).string()},
                        p.scratch);
    double differ = 0, over8 = 0, over32 = 0, shifted = 0, mean = 0;
    int largest = 0;
    long long pixels = 0;
    const bool read = d.ok && std::sscanf(d.out.c_str(),
                                          "pixels %lld differ %lf %% over8 %lf %% over32 %lf %% shifted-over32 %lf "
                                          "%% largest %d mean %lf",
                                          &pixels, &differ, &over8, &over32, &shifted, &largest, &mean) == 7;
    std::printf("renderers, %-15s pixels differing %6.2f %%, by > 8: %5.2f %%, by > 32: %5.2f %%, mean %.2f\n",
                screen, differ, over8, over32, mean);
    const std::string name = std::string("renderers, ") + screen + ": by > 32 a pixel shift allowed";
    Figure(name.c_str(), shifted, "%", "<= 2", read && shifted <= 2);
  }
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
    else if (a == "--diff") p.diff = argv[i + 1];
    else if (a == "--rounds") p.rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  if (p.game.empty() || p.bare.empty() || p.journey.empty() || p.diff.empty()) {
    std::fprintf(stderr,
                 "usage: kickabout_process_figures --game EXE --bare EXE --journey SCRIPT --diff EXE [--rounds N]\n");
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
  // KICKABOUT_PROCESS_FIGURES_ONLY=memory runs the memory figures alone (the
  // journey, then the matches in a row), =journey or =soak one of the two:
  // the whole set takes most of an hour.
  const char* only = std::getenv("KICKABOUT_PROCESS_FIGURES_ONLY");
  const std::string part = only ? only : "";
  if (part.empty()) RendererChosen(p);
  if (part.empty()) {
    for (const RendererCase* rc : {&kChosen, &kOpenGl}) ColdStart(p, *rc);
  }
  if (part.empty() || part == "memory" || part == "journey") {
    for (const RendererCase* rc : {&kChosen, &kOpenGl}) Memory(p, *rc);
  }
  if (part.empty() || part == "memory" || part == "soak") Soak(p);
  if (part.empty()) {
    SceneCpuFigures(p);
    RendererPictures(p);
    Pacing(p);
  }
  std::error_code ec;
  std::filesystem::remove_all(p.scratch, ec);
  std::printf("%d process figure(s) over budget\n", kick::bench::g_failed);
  return 0;
}
