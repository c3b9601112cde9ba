// The ball's zone rules, driven through its trigger hooks on a small scene, and
// the shipped "Game" scene's zones checked where the rules expect them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "players/ai.h"
#include "players/player.h"
#include "tests/match/match_fixture.h"

namespace kick::test {
namespace {

// A controller with the ball's sound cues, a ball, both characters, a stranger
// carrying the person's tag, and one object per zone tag.
constexpr const char* kField = R"({"objects": [
  {"name": "GameController", "components": [{"class": "GameController", "fields": {
     "Whistle": "SWhistle", "Goal": "SGoal", "Boo": "SBoo", "confetti": "SConfetti",
     "crossbarHit": "SCrossbar", "Splash": "SSplash"}}],
   "children": [
     {"name": "SWhistle", "sound": {"clip": "sounds/a.wav"}}, {"name": "SGoal", "sound": {"clip": "sounds/a.wav"}},
     {"name": "SBoo", "sound": {"clip": "sounds/a.wav"}}, {"name": "SConfetti", "sound": {"clip": "sounds/a.wav"}},
     {"name": "SCrossbar", "sound": {"clip": "sounds/a.wav"}}, {"name": "SSplash", "sound": {"clip": "sounds/a.wav"}}]},
  {"name": "Person", "tag": "Player", "components": [{"class": "Player"}]},
  {"name": "Opponent", "tag": "AI", "components": [{"class": "AI"}]},
  {"name": "Stranger", "tag": "Player"},
  {"name": "Ball", "tag": "Ball", "position": [0, 20],
   "body": {"type": "dynamic", "gravityScale": 0},
   "colliders": [{"shape": "circle", "radius": 0.35}],
   "sprite": {"image": "sprites/plain.svg"},
   "components": [{"class": "Ball", "fields": {"BallSprite": "Ball", "panelConfetti": "Confetti",
     "goalCelebration": "Cheer", "party": 1, "Sprites": SPRITES}}]},
  {"name": "Confetti", "active": false},
  {"name": "GoalsRight", "tag": "GoalsRight"}, {"name": "GoalsLeft", "tag": "GoalsLeft"},
  {"name": "BehindGoal", "tag": "BehindGoal"}, {"name": "CrossbarHit", "tag": "CrossbarHit"},
  {"name": "Ground", "tag": "Ground"}, {"name": "canHeadAI", "tag": "canHeadAI"}],
 "templates": [{"name": "Cheer"}]})";

// The small scene the zone tests share. The constructor takes the ball's sprite list as JSON text,
// so a test can pass "[]" for a ball with no sprites of its own, and it returns with the start-up
// frame already run.
struct Field : SmallScene {
  explicit Field(const std::string& sprites = R"(["sprites/first.svg", "sprites/second.svg"])") {
    // Every clip and image that kField or the default sprite list names is put in the scratch
    // folder before the scene that refers to it loads.
    for (const char* a : {"sounds/a.wav", "sprites/plain.svg", "sprites/first.svg", "sprites/second.svg"}) f.Asset(a);
    std::string json = kField;
    // The 7 is the length of the SPRITES placeholder. The search is case-sensitive, so it passes
    // over the "Sprites" key and the lower-case paths and swaps only the value.
    json.replace(json.find("SPRITES"), 7, sprites);
    Load(json);
    // Start-up runs on the first frame, so the hooks called later find a controller and a ball
    // that have been through it.
    RunFrames(engine(), 1);
  }
  Ball& ball() const { return *Obj("Ball").GetComponent<Ball>(); }
  GameController& gc() const { return *Obj("GameController").GetComponent<GameController>(); }
  Player& person() const { return *Obj("Person").GetComponent<Player>(); }
  AI& opponent() const { return *Obj("Opponent").GetComponent<AI>(); }
  // Calls the hook directly, without physics: the zone objects in kField have no colliders, and
  // the effect can be checked at once, with no frame in between.
  void Enter(const std::string& zone) const { ball().OnTriggerEnter(Obj(zone)); }
  void Exit(const std::string& zone) const { ball().OnTriggerExit(Obj(zone)); }
  // Looks for the text "Error" anywhere in a log line, with that capital. It covers everything
  // logged since the scene's engine was made, start-up included.
  bool NoErrors() const {
    for (const auto& l : engine().log().lines())
      if (l.find("Error") != std::string::npos) return false;
    return true;
  }
};

struct ReachCase {
  const char* zone;
  // A plain function pointer is enough because the lambdas below capture nothing; they get the
  // scene as their argument.
  bool (*flag)(const Field&);
};
// GoogleTest finds this by the argument's type and prints the zone's name in failure messages
// instead of the struct's raw bytes.
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.zone; }

class MatchBallReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(MatchBallReach, FollowsTheOverlapAtAllTimes) {
  const ReachCase& c = GetParam();
  Field f;
  f.gc().EndMatch = true;  // reach is no rule of live play
  f.Enter(c.zone);
  EXPECT_TRUE(c.flag(f));
  f.Enter("Ground");  // another zone's exit or entry leaves it alone
  f.Exit("Ground");
  EXPECT_TRUE(c.flag(f));
  f.Exit(c.zone);
  EXPECT_FALSE(c.flag(f));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, MatchBallReach,
    ::testing::Values(ReachCase{"Person", [](const Field& f) { return f.person().canShoot; }},
                      // Whatever object carries the tag, the flag is the person's.
                      ReachCase{"Stranger", [](const Field& f) { return f.person().canShoot; }},
                      ReachCase{"Opponent", [](const Field& f) { return f.opponent().canShootAI; }},
                      ReachCase{"canHeadAI", [](const Field& f) { return f.opponent().canHead; }}),
    [](const auto& p) { return std::string(p.param.zone); });

// The three objects carry the tags but not the Player or AI component whose flag would be set, so
// the hooks must cope with finding no component.
TEST(MatchBallReach, WithoutTheCharactersComponentsNothingHappens) {
  SmallScene s;
  s.f.Asset("sprites/plain.svg");
  s.Load(R"({"objects": [
    {"name": "Person", "tag": "Player"}, {"name": "Opponent", "tag": "AI"}, {"name": "Head", "tag": "canHeadAI"},
    {"name": "Ball", "tag": "Ball", "components": [{"class": "Ball"}]}]})");
  RunFrames(s.engine(), 1);
  auto& ball = *s.Obj("Ball").GetComponent<Ball>();
  for (const char* zone : {"Person", "Opponent", "Head"}) {
    ball.OnTriggerEnter(s.Obj(zone));
    ball.OnTriggerExit(s.Obj(zone));
  }
  // And without a controller, the goal and sound zones do nothing either.
  ball.OnTriggerEnter(s.Obj("Person"));
  for (const auto& l : s.engine().log().lines()) EXPECT_EQ(l.find("Error"), std::string::npos) << l;
}

enum class State { Live, GoalPause, Over };
const char* Name(State s) { return s == State::Live ? "Live" : s == State::GoalPause ? "GoalPause" : "Over"; }
void PrintTo(State s, std::ostream* os) { *os << Name(s); }

class MatchBallZones : public ::testing::TestWithParam<State> {};

// One scene runs through all the zones in turn, so the effects add up and the order matters. The
// goal zones come last because a counted goal ends live play, which would silence the ground's
// splash.
TEST_P(MatchBallZones, CrossbarAndBehindGoalActAlwaysGoalsAndGroundOnlyInLivePlay) {
  const State state = GetParam();
  const bool live = state == State::Live;
  Field f;
  f.gc().isScore = state == State::GoalPause;
  f.gc().EndMatch = state == State::Over;

  f.Enter("CrossbarHit");
  EXPECT_EQ(f.Plays("SCrossbar"), 1);

  Body& body = *f.Obj("Ball").body();
  // Speed, turn and spin all start away from zero, so that a reset, or the lack of one, shows. No
  // frame runs before the checks, so nothing but the hook can have changed them.
  body.SetVelocity({4, -3});
  body.SetAngularVelocity(90);
  f.Obj("Ball").SetRotation(30);
  f.Enter("BehindGoal");
  EXPECT_EQ(body.velocity(), Vec2(0, 0));
  EXPECT_FLOAT_EQ(f.Obj("Ball").rotation(), 0);
  EXPECT_NEAR(body.angularVelocity(), 90, 0.01) << "its spin goes on";

  f.Enter("Ground");
  EXPECT_EQ(f.Plays("SSplash"), live ? 1 : 0);

  f.Enter("GoalsRight");
  // A ball in the right goal scores for the left side, hence the crossed names. The counter is
  // static and outlives a scene, so an exact 0 or 1 here also relies on each new match starting
  // from zero.
  EXPECT_EQ(GameController::number_GoalsLeft, live ? 1 : 0);
  EXPECT_EQ(f.Plays("SGoal"), live ? 1 : 0);
  // The first goal set the goal pause, so the second zone counts nothing now.
  f.Enter("GoalsLeft");
  EXPECT_EQ(GameController::number_GoalsRight, 0);
  EXPECT_EQ(f.Plays("SBoo"), 0);
  // In live play two goal zones were entered but one whistle is expected, from the first. In the
  // other two states neither entry may blow it.
  EXPECT_EQ(f.Plays("SWhistle"), live ? 1 : 0);
  EXPECT_EQ(f.Plays("SConfetti"), live ? 1 : 0);
  EXPECT_EQ(f.Active("Confetti"), live);
  // "Cheer" is only a template in the scene, so an object of that name exists only once a goal has
  // created it.
  EXPECT_EQ(f.Exists("Cheer"), live);
  EXPECT_TRUE(f.NoErrors());
}

INSTANTIATE_TEST_SUITE_P(States, MatchBallZones, ::testing::Values(State::Live, State::GoalPause, State::Over),
                         [](const auto& p) { return std::string(Name(p.param)); });

// With the first goal on frame F, its routine is due to hide the panel on F + 60. The second goal
// comes 30 frames later, and its own routine is due on F + 90. The panel must go on F + 60.
TEST(MatchBallZones, EachGoalsConfettiRoutineHidesThePanelWhenItsOwnTimeIsUp) {
  Field f;  // party is 1 s, 60 frames
  const long first = f.frame();
  f.Enter("GoalsRight");
  RunSeconds(f.engine(), 0.5);
  f.gc().isScore = false;  // as if the pause had ended early: a second goal follows
  f.Enter("GoalsLeft");
  // Shows that the second goal really counted. Had it been ignored, the hiding time below would
  // say nothing about two overlapping routines.
  EXPECT_EQ(GameController::number_GoalsRight, 1);
  // Hidden when the first goal's second is up, half a second before the second goal's.
  EXPECT_EQ(f.FrameWhen([&] { return !f.Active("Confetti"); }, 1), first + kSecond)
      << "the first goal's routine hides the panel the second showed";
}

TEST(MatchBallLook, ShowsTheFirstSpriteAndKeepsItsOwnWhenThereIsNone) {
  struct Case {
    const char* sprites;
    const char* shown;
  };
  for (const Case& c : {Case{R"(["sprites/first.svg", "sprites/second.svg"])", "sprites/first.svg"},
                        Case{"[]", "sprites/plain.svg"}}) {
    // Each case gets a scene of its own, as the sprite is settled by the time the constructor
    // returns.
    Field f(c.sprites);
    EXPECT_EQ(f.Obj("Ball").GetComponent<SpriteRenderer>()->sprite.path, c.shown) << c.sprites;
    EXPECT_EQ(f.ball().x, 0);
    EXPECT_TRUE(f.NoErrors());
  }
}

// --- the shipped scene ---------------------------------------------------------

TEST(MatchSceneZones, KickoffBallSplashesOnLandingAndIsSilentAtRest) {
  MatchScene m;
  // Above 0 rules out both failures: -1 means no splash within 3 s, and 0 would mean it had
  // sounded before the ball fell.
  ASSERT_GT(m.Until([&] { return m.Plays("SoundSplash") > 0; }, 3), 0);
  // It bounces a few times and comes to rest on the ground; resting makes no sound.
  RunSeconds(*m.e, 6);
  const int bounces = m.Plays("SoundSplash");
  RunSeconds(*m.e, 3);
  EXPECT_EQ(m.Plays("SoundSplash"), bounces);
  // The ball's centre rests one radius, 0.35, above the ground at -3.08, so at about -2.73.
  EXPECT_NEAR(m.ball().position().y, -3.08f + 0.35f, 0.05f);
  EXPECT_EQ(m.Plays("SoundCrossbarHit"), 0);
}

// Here the flags are set by real overlaps: BallTo moves the ball and runs three frames, in which
// physics notices the contact and calls the hooks.
TEST(MatchSceneZones, CharactersReachZonesSetTheirFlags) {
  MatchScene m;
  auto& person = *m.Obj("Player").GetComponent<Player>();
  auto& opponent = *m.Obj("AI").GetComponent<AI>();
  // Copied before the ball moves, so every offset below is measured from where the characters
  // stood at the start.
  const Vec3 p = m.Obj("Player").position(), a = m.Obj("AI").position();
  // The offset points towards the middle of the pitch: the person stands on the left, so it is
  // added, and for the opponent on the right it is subtracted.
  m.BallTo({p.x + 0.75f, p.y});
  EXPECT_TRUE(person.canShoot);
  m.BallTo({0, 3});
  EXPECT_FALSE(person.canShoot);
  m.BallTo({a.x - 0.75f, a.y});
  EXPECT_TRUE(opponent.canShootAI);
  EXPECT_FALSE(opponent.canHead);
  // Straight from the shooting reach to above the head, so a single move must clear one flag and
  // set the other.
  m.BallTo({a.x, a.y + 2.2f});
  EXPECT_FALSE(opponent.canShootAI);
  EXPECT_TRUE(opponent.canHead);
  m.BallTo({0, 3});
  EXPECT_FALSE(opponent.canHead);
}

TEST(MatchSceneZones, ABallFlyingOverAGoalComesBackOntoThePitch) {
  for (const char* side : {"Left", "Right"}) {
    // A fresh match for each side, so the crossbar sound's play count starts at 0 again.
    MatchScene m;
    const float sx = side[0] == 'L' ? -1.0f : 1.0f;
    // Flying high towards the corner behind the goal.
    m.ball().SetPosition({sx * 6.5f, 3.5f});
    m.ballBody().SetVelocity({sx * 8, 1});
    ASSERT_GT(m.Until([&] { return m.Plays("SoundCrossbarHit") > 0; }, 3), 0) << side;
    // Off the goal's roof and back on the pitch, not in either goal.
    ASSERT_GT(m.Until([&] { return m.ball().position().y < -2.5f; }, 8), 0) << side;
    // A ball lying in a goal would be further out than this, and the zero total below confirms
    // that neither side scored.
    EXPECT_LT(std::abs(m.ball().position().x), 7.2f) << side;
    EXPECT_EQ(GameController::number_GoalsLeft + GameController::number_GoalsRight, 0) << side;
  }
}

}  // namespace
}  // namespace kick::test
