// selfplay: whole matches of a scripted person against the computer, headless
// and in process, with a referee's figures at the end. For tuning the match
// scene; see docs/playtest.md.
#include <SDL.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/backends.h"
#include "tools/selfplay/match_run.h"
#include "tools/selfplay/soak.h"
#include "tools/selfplay/tricks.h"

namespace {

using kick::selfplay::MatchReport;

// Parse prints this to stdout for --help and main to stderr for a command line it cannot use. The
// limits and defaults quoted here are plain text, so a change to Args or to a range in Parse has
// to be repeated by hand.
constexpr const char* kUsage =
    "usage: selfplay [--matches N] [--seed S] [--policy NAME] [--scene NAME] [--assets DIR] [--shots DIR] [--quiet]\n"
    "                [--trace | --trace-every N]\n"
    "       selfplay --soak [--matches N] [--journeys N] [--seed S] [--assets DIR] [--quiet]\n"
    "  --matches N   matches to play, 1 to 10000 (default 50)\n"
    "  --seed S      seed of the first match; each further match takes the next one (default 1)\n"
    "  --policy NAME who plays the left side: human (default, plays to win), idle (touches nothing),\n"
    "                masher (random presses), score-and-stand (scores once, then stands still),\n"
    "                push-spam (pushes 60 times a second while close), ground (never jumps),\n"
    "                header (jumps again as soon as it lands)\n"
    "  --scene NAME  the match scene (default Game)\n"
    "  --assets DIR  the built asset folder (default: this build's)\n"
    "  --shots DIR   save the first jump, header, push and goal as play-<moment>.png there\n"
    "  --quiet       no line per match, only the summary\n"
    "  --trace       print where the ball and both characters are every quarter second\n"
    "  --trace-every N  the same every N frames\n"
    "  --soak        one process: N matches (default 200) with random presses of every control and panel\n"
    "                button, then N journeys through the screens (default 50); exits 1 on any failure\n"
    "  --journeys N  journeys of the soak, 0 to 10000\n";

// Holds the defaults that apply when an option is absent; Parse overwrites fields as it meets
// options, so the last of two equal options wins.
struct Args {
  int matches = 50;
  // Tells an explicit --matches 50 from the untouched default of 50: under --soak the first stays
  // 50 and the second becomes 200.
  bool matchesGiven = false;
  bool soak = false;
  int journeys = 50;
  std::uint64_t seed = 1;
  std::string scene = "Game";
  std::string policy{kick::selfplay::kDefaultPolicy};
  std::filesystem::path assets = SELFPLAY_ASSETS;
  // Empty means no pictures: main then builds no camera and leaves onMoment unset, and PlayMatch
  // tells the engine it is not watched.
  std::filesystem::path shots;
  bool quiet = false;
  bool trace = false;
  // Frames, not seconds: main leaves fps at its default of 60, so 15 frames are the quarter second
  // that the usage text promises.
  int traceEvery = 15;
};

// Succeeds only when the whole text is one number from lo to hi, both included, and leaves *out
// alone otherwise, so a default survives a refused value. Callers name T themselves because bounds
// such as 0 and UINT64_MAX / 2 differ in type and could not be deduced together.
template <class T>
bool ParseNumber(std::string_view s, T lo, T hi, T* out) {
  T v{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The error code catches empty text and overflow, the end pointer catches leftovers: "12x" reads
  // as 12 but stops one character short and is refused.
  if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// An empty result makes main print the usage and return 2. Arguments are handled from left to
// right, so --help ends the process at once with status 0 unless an earlier argument was already
// refused.
std::optional<Args> Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop does not
    // read it again as an option: "--policy --quiet" asks for a policy called "--quiet". At the
    // end of the line it returns nothing, which is why callers test val before they dereference
    // it.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    std::optional<std::string_view> val;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (arg == "--trace") {
      a.trace = true;
    } else if (arg == "--trace-every") {
      // The lower limit of 1 matters: PlayMatch takes the frame number modulo this value, and 0
      // would divide by zero.
      if (!(val = value()) || !ParseNumber<int>(*val, 1, 100000, &a.traceEvery)) return std::nullopt;
      a.trace = true;
    } else if (arg == "--quiet") {
      a.quiet = true;
    } else if (arg == "--soak") {
      a.soak = true;
    } else if (arg == "--journeys") {
      if (!(val = value()) || !ParseNumber<int>(*val, 0, 10000, &a.journeys)) return std::nullopt;
    } else if (arg == "--matches") {
      // Zero passes here because a soak may consist of journeys alone. Whether this is a soak is
      // known only after the loop, since --soak may come later on the line.
      if (!(val = value()) || !ParseNumber<int>(*val, 0, 10000, &a.matches)) return std::nullopt;
      a.matchesGiven = true;
    } else if (arg == "--seed") {
      // Stopping at half the 64-bit range leaves room for main to add the match index, at most
      // 9999, without wrapping round.
      if (!(val = value()) || !ParseNumber<std::uint64_t>(*val, 0, UINT64_MAX / 2, &a.seed)) return std::nullopt;
    } else if (arg == "--policy") {
      if (!(val = value())) return std::nullopt;
      // Checking the name here turns a misspelling into the usage text, before any scene is
      // loaded.
      const auto& names = kick::selfplay::PolicyNames();
      if (std::find(names.begin(), names.end(), *val) == names.end()) return std::nullopt;
      a.policy = *val;
    } else if (arg == "--scene") {
      if (!(val = value()) || val->empty()) return std::nullopt;
      a.scene = *val;
    } else if (arg == "--assets") {
      if (!(val = value()) || val->empty()) return std::nullopt;
      a.assets = std::string(*val);
    } else if (arg == "--shots") {
      if (!(val = value()) || val->empty()) return std::nullopt;
      a.shots = std::string(*val);
    } else {
      return std::nullopt;
    }
  }
  // A soak may play no match of its own (journeys only); self-play needs one.
  if (!a.soak && a.matches < 1) return std::nullopt;
  // Done after the loop so that --soak and --matches may come in either order.
  if (a.soak && !a.matchesGiven) a.matches = 200;
  return a;
}

// Gives 0 when there is nothing to divide by, so a run without live play prints 0 instead of a
// NaN.
double Share(double part, double whole) { return whole > 0 ? part / whole : 0; }

// Needs at least one report, because it divides by their number and reads the first and last seed.
// Parse guarantees a match outside the soak, and main returns before this call if a match throws.
// The seed range printed is right only while the reports stay in the order played.
void Summarise(const std::vector<MatchReport>& reps, const std::string& policy) {
  // A double, so that the integer counts below divide with a fraction: one win in three matches
  // gives 100 * 1 / 3.0 and prints as 33%.
  const double n = static_cast<double>(reps.size());
  double person = 0, computer = 0, live = 0, stuck = 0, air = 0, travel = 0, wall = 0, wallMax = 0;
  int wins = 0, draws = 0, losses = 0, bothScore = 0, personScores = 0, computerScores = 0, stuckSpells = 0;
  int offBall = 0, offPerson = 0, offComputer = 0, ballBar = 0, charBar = 0, ballHead = 0, charHead = 0;
  double jumps = 0, headers = 0, shots = 0, pushes = 0, cShots = 0, cJumps = 0, cPushes = 0;
  int maxPerson = 0, maxComputer = 0, walkThroughs = 0, throws = 0, shortThrows = 0,
      throwsAtWall = 0;
  // Both start far above any real value so that std::min takes the first real one. A match with no
  // measured throw reports 1e9 as well and so leaves the minimum unchanged.
  float leastThrow = 1e9f, computerLeftmost = 1e9f;
  for (const MatchReport& r : reps) {
    person += r.goalsPerson;
    computer += r.goalsComputer;
    maxPerson = std::max(maxPerson, r.goalsPerson);
    maxComputer = std::max(maxComputer, r.goalsComputer);
    // Each comparison adds 0 or 1, and exactly one of the three holds for a match, so wins, draws
    // and losses add up to the number of matches.
    wins += r.goalsPerson > r.goalsComputer;
    draws += r.goalsPerson == r.goalsComputer;
    losses += r.goalsPerson < r.goalsComputer;
    bothScore += r.goalsPerson > 0 && r.goalsComputer > 0;
    personScores += r.goalsPerson > 0;
    computerScores += r.goalsComputer > 0;
    const auto& i = r.incidents;
    live += i.liveSeconds;
    stuck += i.stuckSeconds;
    stuckSpells += i.stuckSpells;
    air += i.ballAirSeconds;
    travel += i.ballTravel;
    offBall += i.offPitch[kick::selfplay::kBall];
    offPerson += i.offPitch[kick::selfplay::kPerson];
    offComputer += i.offPitch[kick::selfplay::kComputer];
    ballBar += i.ballOnBar;
    charBar += i.characterOnBar;
    ballHead += i.ballOnHead;
    charHead += i.characterOnHead;
    jumps += r.jumps;
    headers += r.headers;
    shots += r.shots;
    pushes += r.pushes;
    cShots += r.computerShots;
    cJumps += r.computerJumps;
    cPushes += r.computerPushes;
    walkThroughs += i.walkThroughs;
    computerLeftmost = std::min(computerLeftmost, i.computerLeftmost);
    throws += r.throwsMeasured;
    shortThrows += r.shortThrows;
    throwsAtWall += r.throwsAtWall;
    leastThrow = std::min(leastThrow, r.leastThrow);
    wall += r.wallSeconds;
    wallMax = std::max(wallMax, r.wallSeconds);
  }
  std::printf("\n%d matches, seeds %llu to %llu, policy %s\n", static_cast<int>(reps.size()),
              static_cast<unsigned long long>(reps.front().seed), static_cast<unsigned long long>(reps.back().seed),
              policy.c_str());
  std::printf("goals per match          person %.2f (most %d), computer %.2f (most %d)\n", person / n, maxPerson,
              computer / n, maxComputer);
  std::printf("matches with a goal      person %.0f%%, computer %.0f%%, both %.0f%%\n", 100 * personScores / n,
              100 * computerScores / n, 100 * bothScore / n);
  std::printf("results                  person wins %.0f%%, draws %.0f%%, computer wins %.0f%%\n", 100 * wins / n,
              100 * draws / n, 100 * losses / n);
  // Stuck time is divided by live time over the whole run, so longer matches weigh more: 3 s stuck
  // in 100 s live and none in another 50 s gives 2.00%, not the 1.5% that averaging the matches
  // would give.
  std::printf("ball stuck               %.2f%% of live play (%d spells of 3 s or more; %.0f s live per match)\n",
              100 * Share(stuck, live), stuckSpells, live / n);
  std::printf("left the pitch           ball %d, person %d, computer %d\n", offBall, offPerson, offComputer);
  std::printf("on a roof                ball over 3 s %d, character over 1 s %d\n", ballBar, charBar);
  std::printf("on a head                ball over 3 s %d, character over 1 s %d\n", ballHead, charHead);
  std::printf("went through each other  %d\n", walkThroughs);
  std::printf("computer                 furthest left at x = %.2f\n", computerLeftmost);
  // Without a measured throw leastThrow still holds its starting 1e9, which would be printed as if
  // it were a distance.
  if (throws > 0)
    std::printf("push throws              %d away from the walls, %d of them under 1 unit in 0.5 s (least %.2f); %d into a wall\n",
                throws, shortThrows, leastThrow, throwsAtWall);
  std::printf("person per match         jumps %.1f, headers %.1f, shots %.1f, pushes %.1f\n", jumps / n, headers / n,
              shots / n, pushes / n);
  std::printf("computer per match       shots %.1f, jumps %.1f, pushes %.1f\n", cShots / n, cJumps / n, cPushes / n);
  std::printf("ball                     in the air %.0f%% of live play, %.1f units a second on average\n",
              100 * Share(air, live), Share(travel, live));
  std::printf("wall time per match      %.3f s on average, %.3f s at most\n", wall / n, wallMax);
}

}  // namespace

// Returns 2 for a command line it cannot act on, 1 when a match, the picture folder or a picture
// fails, and otherwise 0; a soak passes on the status of RunSoak.
int main(int argc, char** argv) {
  const auto args = Parse(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  if (args->soak) {
    if (args->matches == 0 && args->journeys == 0) {
      // Nothing played cannot have passed.
      std::fputs("selfplay: --soak with --matches 0 and --journeys 0 plays nothing\n", stderr);
      return 2;
    }
    // These five settings are all that a soak receives; scene, policy, trace and shots are
    // accepted on the command line but have no effect in this branch.
    kick::selfplay::SoakConfig soak;
    soak.assets = args->assets;
    soak.matches = args->matches;
    soak.journeys = args->journeys;
    soak.seed = args->seed;
    soak.quiet = args->quiet;
    const int status = kick::selfplay::RunSoak(soak);
    SDL_Quit();
    return status;
  }

  // Filled once and shared by all matches of the run; from one match to the next only the seed
  // changes.
  kick::selfplay::MatchConfig config;
  config.assets = args->assets;
  config.scene = args->scene;
  config.policy = args->policy;
  if (args->trace) config.trace = stdout;
  config.traceEvery = args->traceEvery;

  // The camera, the set and the counter live outside the block below because the callback captures
  // them by reference and is called during the match loop.
  std::unique_ptr<kick::HeadlessBackend> camera;
  std::set<kick::selfplay::Moment> taken;
  int shotFailures = 0;
  if (!args->shots.empty()) {
    // With an error code the call does not throw, and a folder that already exists is no error.
    std::error_code ec;
    std::filesystem::create_directories(args->shots, ec);
    if (ec) {
      std::fprintf(stderr, "selfplay: cannot make %s: %s\n", args->shots.string().c_str(), ec.message().c_str());
      return 1;
    }
    camera = std::make_unique<kick::HeadlessBackend>(60);
    config.onMoment = [&](kick::selfplay::Moment m, kick::Engine& e) {
      if (taken.count(m)) return;
      // Marked before the picture is tried, so each kind of moment gets one attempt in the whole
      // run, not one per match, and a failed one is not repeated.
      taken.insert(m);
      const auto file = args->shots / (std::string("play-") + kick::selfplay::MomentName(m) + ".png");
      std::string error;
      if (camera->Screenshot(e, file, &error)) {
        std::printf("saved %s\n", file.string().c_str());
      } else {
        std::fprintf(stderr, "selfplay: screenshot %s failed: %s\n", file.string().c_str(), error.c_str());
        // Play goes on and the summary is still printed; the failure shows only in the exit
        // status.
        ++shotFailures;
      }
    };
  }

  std::vector<MatchReport> reps;
  reps.reserve(static_cast<std::size_t>(args->matches));
  if (!args->quiet)
    std::printf("%6s %7s %8s %7s %5s %6s %6s %5s %5s %7s\n", "seed", "score", "stuck", "off", "jumps", "heads",
                "shots", "push", "cpush", "wall");
  // With --seed 7 --matches 3 the seeds are 7, 8 and 9, so a match that stands out in the table
  // can be asked for alone with --seed 8 --matches 1.
  for (int i = 0; i < args->matches; ++i) {
    const std::uint64_t seed = args->seed + static_cast<std::uint64_t>(i);
    MatchReport r;
    try {
      r = kick::selfplay::PlayMatch(config, seed);
    } catch (const std::exception& ex) {
      // One failed match ends the run without a summary, and the message names its seed so that
      // the match can be started again by itself.
      std::fprintf(stderr, "selfplay: match with seed %llu: %s\n", static_cast<unsigned long long>(seed), ex.what());
      return 1;
    }
    // The referee's notes belong to the trace, so --quiet does not silence them.
    if (args->trace)
      for (const auto& note : r.incidents.notes)
        std::printf("  at %6.2f s: %s (%.2f, %.2f)\n", note.time, note.what, note.at.x, note.at.y);
    if (!args->quiet) {
      const auto& in = r.incidents;
      const int off = in.offPitch[0] + in.offPitch[1] + in.offPitch[2];
      std::printf("%6llu %3d - %-3d %7.1fs %7d %5d %6d %6d %5d %5d %6.3fs\n", static_cast<unsigned long long>(seed),
                  r.goalsPerson, r.goalsComputer, in.stuckSeconds, off, r.jumps, r.headers, r.shots, r.pushes,
                  r.computerPushes, r.wallSeconds);
    }
    reps.push_back(r);
  }
  Summarise(reps, args->policy);
  // The camera has to go before SDL_Quit; left to the end of main, its destructor would run after
  // SDL had shut down.
  camera.reset();
  SDL_Quit();
  return shotFailures > 0 ? 1 : 0;
}
