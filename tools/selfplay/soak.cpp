/*
 * Plays the match over and over in one engine, with a scripted person at the controls and random
 * presses on top, then walks through the menu screens with plain matches in between. Run owns the
 * order: PlayMatch for the soak, then Journey from the Menu and back, then the totals. All of it
 * advances through Frame, which runs one fixed step and checks the log and the score labels.
 * Failures go through Fail, and their count decides the exit status. The random choices come from
 * one generator, so their order matters for repeating a run.
 */
#include "tools/selfplay/soak.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "app/register.h"
#include "match/game_controller.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "tools/selfplay/controls.h"
#include "tools/selfplay/policy.h"

namespace kick::selfplay {

namespace {

// The step is fixed and not taken from the wall clock, so the soak runs as fast as the machine
// allows. At this step 200 s of play is about 12000 frames, and 600 frames is 10 s.
constexpr float kDt = 1.0f / 60;
/// Game time since the kickoff or the last restart after which a match that
/// never ends counts as hung (a match lasts 90 s, goal pauses included).
constexpr double kGiveUpSeconds = 200;
/// Frames a screen change may take (the buttons' handlers load two frames later).
constexpr int kSceneFrames = 600;
/// Failures printed in full; the rest are only counted.
constexpr int kPrintedFailures = 30;

// Linux only: statm counts in pages, total size first and resident second, so the first number is
// read just to get past it. With 4096-byte pages, 25000 resident pages give 25000 * 4 = 100000
// KiB. Returns -1 when the file cannot be read.
long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Null when the object is missing or has no body, so callers make one check for both.
Body* BodyOf(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->body() : nullptr;
}

Collider* ColliderOf(Engine& e, const char* name) {
  GameObject* o = e.Find(name);
  return o ? o->GetComponent<Collider>() : nullptr;
}

/// The end of a match as a tuple that two different matches share only by chance.
using Fingerprint = std::tuple<int, int, long, long>;

// One engine and one input serve every match and journey. That is the point of the soak: whatever
// a match leaves behind is still there when the next one counts its objects.
class Soak {
 public:
  // The components are registered here because Run loads a scene straight away. The chaos
  // generator gets a seed of its own (seed 1 gives 7936), apart from the one handed to the engine
  // and the ones handed to each match's policy.
  explicit Soak(const SoakConfig& c) : config_(c), engine_(MakeConfig(c)), chaos_(c.seed * 7919 + 17) {
    RegisterGameComponents(engine_.registry());
    input_.SetScreen(Screen::ForPixels(1920, 1080));
  }

  int Run();

 private:
  // Static because the constructor's initialiser list calls it while the object is still being
  // built, so it must not touch any member.
  static EngineConfig MakeConfig(const SoakConfig& c) {
    EngineConfig ec;
    ec.assetRoot = c.assets;
    ec.seed = c.seed;
    ec.seeded = true;
    ec.echoLog = false;  // preferences stay in memory: a soak never touches a player's store
    return ec;
  }

  // The arguments go straight to fprintf, so they must match the format exactly: strings as
  // c_str(), seeds cast to unsigned long long. The count rises before the test, so failure 30 is
  // still printed and failure 31 is only counted.
  template <class... A>
  void Fail(const char* fmt, A... a) {
    if (++failures_ <= kPrintedFailures) {
      std::fprintf(stderr, "soak: FAIL ");
      std::fprintf(stderr, fmt, a...);
      std::fputc('\n', stderr);
    }
  }

  // Each call takes a draw from chaos_, so adding, removing or reordering calls changes everything
  // that follows for the same seed.
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(chaos_) < p; }
  // Both ends are included: Between(0, 99) has 100 outcomes, which lets its result be read as a
  // percentage.
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(chaos_); }

  /// One frame, then the checks that hold after every frame.
  void Frame();
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// Presses and lets go of a button as a finger does; false when it is not on screen.
  bool Click(const char* name);
  /// Frames until `scene` is the loaded one with nothing pending.
  bool WaitScene(const std::string& scene);
  /// From the match's first frame to the scene after it; false when it hung.
  bool PlayMatch(std::uint64_t seed, bool chaos);
  // Plays trip number j, starting on the Menu and ending there; false at the first step that
  // fails, which may leave any screen loaded.
  bool Journey(int j);
  void NoteGameStart();

  SoakConfig config_;
  Engine engine_;
  Input input_;
  std::mt19937_64 chaos_;
  // Index of the first log line not yet checked, so each line is reported once however long the
  // log grows.
  std::size_t logSeen_ = 0;
  int failures_ = 0;
  // Counts frames everywhere, menus, pauses and button presses included, not only live play.
  long frames_ = 0;
  int scoreMismatches_ = 0;
  int matchesPlayed_ = 0, exits_ = 0, restarts_ = 0, pauses_ = 0, settings_ = 0, fullTime_ = 0;
  std::map<std::size_t, int> gameStartObjects_;  // objects at a match's start: how often
  std::map<std::size_t, int> menuStartObjects_;
  // Holds ends of the random matches only; the journeys' matches stay out of the distinctness
  // check.
  std::vector<Fingerprint> soakEnds_;
  // Rewritten by PlayMatch before each frame of play, so the values outlive the ball and the
  // controller they came from.
  Fingerprint last_{};
};

void Soak::Frame() {
  engine_.Frame(kDt);
  ++frames_;
  const auto& lines = engine_.log().lines();
  // Carries on from where the last frame stopped. The prefix must stand at the very start of the
  // line; the same words further in do not count.
  for (; logSeen_ < lines.size(); ++logSeen_)
    if (lines[logSeen_].rfind("Error in ", 0) == 0) Fail("frame %ld: %s", frames_, lines[logSeen_].c_str());
  // The HUD writes the score in its frame hook, so after any frame the labels
  // and the controller agree.
  if (engine_.activeScene() != "Game" || !GameController::instance) return;
  // Looked up again every frame, because a pointer kept from an earlier frame could belong to a
  // scene that is gone.
  GameObject* left = engine_.Find("ScoreLeft");
  GameObject* right = engine_.Find("ScoreRight");
  Text* lt = left ? left->GetComponent<Text>() : nullptr;
  Text* rt = right ? right->GetComponent<Text>() : nullptr;
  if (!lt || !rt) {
    // Missing labels and wrong scores share this counter. The first three are reported as
    // failures, and later ones only add to the total in the summary, so a lasting mismatch does
    // not use up the printed failures.
    if (++scoreMismatches_ <= 3) Fail("frame %ld: the match has no ScoreLeft/ScoreRight text", frames_);
    return;
  }
  const std::string wantLeft = std::to_string(GameController::number_GoalsLeft);
  const std::string wantRight = std::to_string(GameController::number_GoalsRight);
  if (lt->text() != wantLeft || rt->text() != wantRight) {
    if (++scoreMismatches_ <= 3)
      Fail("frame %ld: the score shows %s - %s, the controller holds %s - %s", frames_, lt->text().c_str(),
           rt->text().c_str(), wantLeft.c_str(), wantRight.c_str());
  }
}

// A press takes two frames, one with the button held and one after letting go. When the button is
// missing or cannot be pressed, no frame runs at all.
bool Soak::Click(const char* name) {
  GameObject* o = engine_.Find(name);
  Button* b = o ? o->GetComponent<Button>() : nullptr;
  if (!b || !b->CanPress()) return false;
  // The handle is taken before the press because the frame in between may destroy the button and
  // leave the plain pointer dangling.
  const Ref<Button> held = b->ref<Button>();
  b->Press();
  Frame();
  // The frame may have hidden or removed it; Release copes with both.
  if (Button* still = held.get()) still->Release(true);
  Frame();
  return true;
}

// Tests before each frame, so a scene that is already there costs none. The last test after the
// loop covers a change that completes in frame 600. The pending name must be empty too, or the
// scene could be replaced right after the return.
bool Soak::WaitScene(const std::string& scene) {
  for (int i = 0; i < kSceneFrames; ++i) {
    if (engine_.activeScene() == scene && engine_.pendingScene().empty()) return true;
    Frame();
  }
  return engine_.activeScene() == scene && engine_.pendingScene().empty();
}

// Files the number of live objects under its own key. A healthy run ends with a single key, and a
// second one means that the number changed between matches.
void Soak::NoteGameStart() { ++gameStartObjects_[engine_.objects().size()]; }

// Expects the match scene to be loaded, and on success leaves EndGame or Menu loaded. With chaos
// off it presses nothing but what the policy decides, so such a match cannot be paused, restarted
// or left from here.
bool Soak::PlayMatch(std::uint64_t seed, bool chaos) {
  NoteGameStart();
  ++matchesPlayed_;
  // Kept as a handle because any frame or click below may remove the controller; it then tests
  // false, and the loop ends without touching the match's objects again.
  const Ref<GameController> controller = GameController::instance;
  Body* ball = BodyOf(engine_, "Ball");
  Body* me = BodyOf(engine_, "Player");
  Body* foe = BodyOf(engine_, "AI");
  Collider* meBox = ColliderOf(engine_, "Player");
  Collider* ballShape = ColliderOf(engine_, "Ball");
  if (!controller || !ball || !me || !foe || !meBox || !ballShape) {
    Fail("seed %llu: the match lacks its controller, ball or characters", static_cast<unsigned long long>(seed));
    return false;
  }
  GameObject& ballObj = ball->gameObject();
  GameObject& meObj = me->gameObject();
  GameObject& foeObj = foe->gameObject();

  View v;
  // The view wants gravity as a positive downward pull, so the sign is dropped and each body's own
  // scale applied. With 9.81 and a scale of 4 a character falls at 39.24.
  const float g = std::fabs(engine_.physics().gravity().y);
  v.ballRadius = ballShape->radius();
  v.ballGravity = g * ball->gravityScale();
  v.meGravity = g * me->gravityScale();
  v.halfHeight = meBox->size().y / 2;
  // The head and the reach are optional: without them the view keeps its default sizes. The head's
  // place is stored relative to the character, so it holds while the character moves. A head at
  // (-3.9, -1) over a character at (-4, -2) gives (0.1, 1).
  if (GameObject* head = engine_.Find("HeadNetPlayer")) {
    v.headOffset = head->position().xy() - meObj.position().xy();
    if (Collider* c = head->GetComponent<Collider>()) v.headHalf = c->size() * 0.5f;
  }
  if (Collider* reach = ColliderOf(engine_, "PlayerReach")) v.reachHalf = reach->size() * 0.5f;

  Controls controls(engine_, input_);
  HumanPolicy policy(seed);
  Intent wild;  // a stretch of random presses over the person's own
  int wildFrames = 0;
  bool exited = false;
  int restartsHere = 0;
  // Two clocks: t feeds the policy and never goes back within a match, while sinceRestart is set
  // to zero by a restart so that each new kickoff gets the full time allowance. Neither moves
  // during the pause branch.
  double t = 0, sinceRestart = 0;
  while (controller && !controller->EndMatch && sinceRestart < kGiveUpSeconds) {
    ReadMoving(v, t, controller->playIsLive(), controls.shown(), ballObj, meObj, foeObj);
    Intent want = policy.Decide(v);
    if (chaos) {
      // A new stretch starts on average after 90 calm frames, or 1.5 s, and lasts 1 to 40 frames.
      // The braces evaluate left to right, so the draws keep a fixed order.
      if (wildFrames == 0 && Chance(1.0 / 90)) {
        wildFrames = Between(1, 40);
        wild = {Between(-1, 1), Chance(0.3), Chance(0.3), Chance(0.3)};
      }
      // Running is replaced outright, while the other presses are only added, each on about one
      // frame in five. That gives short taps instead of a button held for the whole stretch.
      if (wildFrames > 0) {
        --wildFrames;
        want.run = wild.run;
        want.jump = want.jump || (wild.jump && Chance(0.2));
        want.shoot = want.shoot || (wild.shoot && Chance(0.2));
        want.push = want.push || (wild.push && Chance(0.2));
      }
    }
    controls.Apply(want);
    // Taken before the frame, while the ball is known to exist. Positions are kept in whole
    // hundredths, so x = 3.14159 becomes 314 and the tuple compares exactly.
    last_ = {GameController::number_GoalsLeft, GameController::number_GoalsRight,
             std::lround(ballObj.position().x * 100), std::lround(ballObj.position().y * 100)};

    // One chance in 1500 per frame is a pause about every 25 s of play. Click comes last in the
    // condition, so the button is pressed only when the dice say so.
    if (chaos && Chance(1.0 / 1500) && Click("ButtonPause")) {
      ++pauses_;
      // The pause panel: a look around, the settings now and then, and a way out.
      bool open = controller && controller->panelPause && controller->panelPause->activeSelf();
      if (!open) Fail("seed %llu: ButtonPause showed no pause panel", static_cast<unsigned long long>(seed));
      for (int tries = 0; open && tries < 8 && controller; ++tries) {
        Frames(Between(0, 45));
        if (!controller) break;
        // Out of 100: 20 open the settings, 55 resume, 13 restart, 10 only look and 2 leave for
        // the menu. A choice whose button cannot be pressed falls through to another try, up to
        // eight in all.
        const int pick = Between(0, 99);
        if (pick < 20) {
          if (Click("SettingsGame")) {
            ++settings_;
            Frames(Between(0, 30));
            if (!Click("SettingsGameBack")) Fail("seed %llu: the match settings would not close",
                                                 static_cast<unsigned long long>(seed));
          }
        } else if (pick < 75) {
          if (Click("ButtonResume")) break;
        } else if (pick < 88) {
          if (Click("ButtonRestart")) {
            ++restarts_;
            ++restartsHere;
            sinceRestart = 0;
            break;
          }
        } else if (pick < 98) {
          // Only a look at the panel.
        } else if (Click("ButtonExit")) {
          exited = true;
          break;
        }
      }
      // Whatever the dice said, play goes on (or the exit was taken).
      if (controller && !exited && controller->panelPause && controller->panelPause->activeSelf() &&
          !Click("ButtonResume"))
        Fail("seed %llu: the pause panel would not resume", static_cast<unsigned long long>(seed));
      if (!controller) break;
      if (exited) break;
      // Starts the pass again without a frame of its own, so the view, the controls and the loop's
      // conditions are read afresh after the panel closes.
      continue;
    }
    Frame();
    t += kDt;
    sinceRestart += kDt;
  }
  // The controls are let go through the match's own buttons while it still exists; otherwise the
  // touches are cancelled at the input, so none stays down into the next scene.
  if (controller) controls.ReleaseAll();
  else input_.CancelAll();
  // The message prints -1 for whatever can no longer be read because the controller or the panel
  // is gone.
  if (sinceRestart >= kGiveUpSeconds) {
    const GameController* gc = controller.get();
    Fail("seed %llu: the match never ended (clock %.1f, time scale %.2f, goal pause %d, pause panel %d, %d restarts)",
         static_cast<unsigned long long>(seed), gc ? gc->timeMatch : -1.0f, engine_.time().timeScale(),
         gc ? static_cast<int>(gc->isScore) : -1,
         gc && gc->panelPause ? static_cast<int>(gc->panelPause->activeSelf()) : -1, restartsHere);
    return false;
  }
  const std::string next = exited ? "Menu" : "EndGame";
  if (!WaitScene(next)) {
    Fail("seed %llu: the match ended in \"%s\", not \"%s\"", static_cast<unsigned long long>(seed),
         engine_.activeScene().c_str(), next.c_str());
    return false;
  }
  if (exited) ++exits_;
  else ++fullTime_;
  return true;
}

bool Soak::Journey(int j) {
  // Each journey has two seeds of its own, well above those of the random matches. With a base
  // seed of 1, journey 3 gets 100007 and 100008.
  const std::uint64_t seed = config_.seed + 100000 + static_cast<std::uint64_t>(j) * 2;
  // Presses a button and waits for the screen it leads to. Callers chain the steps with &&, so the
  // first broken one is reported and the rest are skipped.
  auto step = [&](const char* button, const char* scene) {
    if (!Click(button)) {
      Fail("journey %d: \"%s\" cannot be pressed on \"%s\"", j, button, engine_.activeScene().c_str());
      return false;
    }
    if (!WaitScene(scene)) {
      Fail("journey %d: \"%s\" led to \"%s\", not \"%s\"", j, button, engine_.activeScene().c_str(), scene);
      return false;
    }
    return true;
  };
  auto toMatch = [&](std::uint64_t s) {
    return step("ButtonNext", "Skin Selection") && step("ButtonPlay", "Game") && PlayMatch(s, false);
  };
  // Counted before the first press, which is why the caller must have the Menu loaded and settled.
  ++menuStartObjects_[engine_.objects().size()];
  if (!step("ButtonPlay", "Team Selection") || !toMatch(seed)) return false;
  // The result screen has three ways on, taken in turn. The last two play a second match, so 50
  // completed journeys make 17 + 2 * 33 = 83 matches.
  switch (j % 3) {
    case 0: return step("ButtonMenu", "Menu");
    case 1: return step("ButtonRematch", "Game") && PlayMatch(seed + 1, false) && step("ButtonMenu", "Menu");
    default:
      return step("ButtonTeamSelection", "Team Selection") && toMatch(seed + 1) && step("ButtonMenu", "Menu");
  }
}

int Soak::Run() {
  const auto wallStart = std::chrono::steady_clock::now();
  auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count(); };
  if (!engine_.LoadSceneNow("Game")) {
    std::fprintf(stderr, "soak: the match scene did not load\n");
    return 1;
  }
  // The first match is loaded directly and not through WaitScene. This frame runs before the
  // memory baseline is taken and the first objects are counted.
  Frame();
  const long rssStart = ResidentKiB();
  long rssMark = rssStart;
  std::printf("soak: %d matches from seed %llu, then %d journeys; resident %ld KiB at the start\n", config_.matches,
              static_cast<unsigned long long>(config_.seed), config_.journeys, rssStart);

  for (int i = 0; i < config_.matches; ++i) {
    const std::uint64_t seed = config_.seed + static_cast<std::uint64_t>(i);
    // Only the first match finds the scene already loaded, since a match that succeeds ends in
    // EndGame or Menu.
    if (engine_.activeScene() != "Game") {
      // After the final whistle the result screen's Rematch; after an exit the menu's way in.
      const bool ok = engine_.activeScene() == "EndGame" ? Click("ButtonRematch") && WaitScene("Game")
                                                         : (engine_.LoadScene("Game"), WaitScene("Game"));
      if (!ok) {
        Fail("match %d: no way back into the match from \"%s\"", i + 1, engine_.activeScene().c_str());
        break;
      }
    }
    const bool ended = PlayMatch(seed, true);
    // Stored before the result is checked, so a match that hung still counts as played; its own
    // failure has already been recorded.
    soakEnds_.push_back(last_);
    if (!ended) break;
    if ((i + 1) % 50 == 0) {
      const long rss = ResidentKiB();
      if (!config_.quiet)
        std::printf("  %4d matches  %6.1f s  resident %ld KiB (+%ld over the last 50)\n", i + 1, wall(), rss,
                    rss - rssMark);
      // Moved on even in a quiet run, so each figure is the growth over the last 50 matches and
      // not since the start.
      rssMark = rss;
    }
  }
  const int soakMatches = static_cast<int>(soakEnds_.size());
  const double soakWall = wall();
  // Copied now because the journeys' matches go on raising fullTime_. The number of exits needs no
  // copy, as journeys never leave a match early.
  const int soakFullTime = fullTime_;

  int journeysDone = 0;
  if (config_.journeys > 0) {
    if (engine_.activeScene() != "Menu") engine_.LoadScene("Menu");
    if (!WaitScene("Menu")) Fail("the menu did not load");
    for (int j = 0; j < config_.journeys; ++j) {
      if (Journey(j)) {
        ++journeysDone;
      } else {
        // A failed journey may stop on any screen, so the menu is loaded again to give the next
        // one its starting point. If even that fails, the remaining journeys are given up.
        engine_.LoadScene("Menu");
        if (!WaitScene("Menu")) break;
      }
      if (!config_.quiet && (j + 1) % 10 == 0)
        std::printf("  %4d journeys %6.1f s  resident %ld KiB\n", j + 1, wall(), ResidentKiB());
    }
  }
  const long rssEnd = ResidentKiB();

  const std::set<Fingerprint> distinct(soakEnds_.begin(), soakEnds_.end());
  // The empty case is kept apart to avoid dividing zero by zero.
  const double distinctShare = soakEnds_.empty() ? 0 : static_cast<double>(distinct.size()) / soakEnds_.size();
  if (soakMatches < config_.matches) Fail("only %d of %d matches were played", soakMatches, config_.matches);
  if (journeysDone < config_.journeys) Fail("only %d of %d journeys were completed", journeysDone, config_.journeys);
  // Nearly identical ends would mean that the seeds no longer change the play. In 200 matches 180
  // distinct ends pass and 179 fail; below ten matches the share says too little to judge.
  if (soakMatches >= 10 && distinctShare < 0.9)
    Fail("only %zu distinct match ends in %d matches", distinct.size(), soakMatches);
  if (gameStartObjects_.size() > 1) Fail("the live objects at a match's start changed from match to match");
  if (menuStartObjects_.size() > 1) Fail("the live objects at a journey's start changed from journey to journey");

  // Writes the map as text: 200 matches that all start with 412 objects give "412 (x200)", and an
  // empty map gives "-".
  auto counts = [](const std::map<std::size_t, int>& m) {
    std::string s;
    for (const auto& [n, times] : m) s += (s.empty() ? "" : ", ") + std::to_string(n) + " (x" + std::to_string(times) + ")";
    return s.empty() ? std::string("-") : s;
  };
  std::printf("\nmatches          %d with random presses (%d to full time, %d left by Menu), %d more in journeys\n",
              soakMatches, soakFullTime, exits_, matchesPlayed_ - soakMatches);
  std::printf("panel presses    %d pauses, %d restarts, %d settings panels, %d exits\n", pauses_, restarts_, settings_,
              exits_);
  std::printf("journeys         %d of %d (Menu -> Team Selection -> Skin Selection -> Game -> EndGame -> Menu)\n",
              journeysDone, config_.journeys);
  std::printf("frames           %ld\n", frames_);
  std::printf("objects          at a match's start: %s; at a journey's start: %s\n", counts(gameStartObjects_).c_str(),
              counts(menuStartObjects_).c_str());
  std::printf("distinct ends    %zu of %d matches (%.0f%%)\n", distinct.size(), soakMatches, 100 * distinctShare);
  std::printf("score labels     %d frames disagreeing with the controller\n", scoreMismatches_);
  std::printf("log errors       %s\n", failures_ ? "see above" : "none");
  std::printf("resident memory  %ld KiB at the start, %ld KiB at the end (+%ld)\n", rssStart, rssEnd,
              rssEnd - rssStart);
  std::printf("wall time        %.1f s (matches %.1f s, journeys %.1f s)\n", wall(), soakWall, wall() - soakWall);
  std::printf("%s: %d failure%s\n", failures_ ? "FAILED" : "passed", failures_, failures_ == 1 ? "" : "s");
  return failures_ ? 1 : 0;
}

}  // namespace

// The Soak is built inside the try, so an exception from setting up the engine also becomes exit
// status 1. No summary is printed in that case.
int RunSoak(const SoakConfig& config) {
  try {
    Soak soak(config);
    return soak.Run();
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "soak: FAIL %s\n", ex.what());
    return 1;
  }
}

}  // namespace kick::selfplay
