// The browser build's entry point. The same engine, scenes and window back end as
// the desktop game; what differs is that a page may not block: the frame loop is
// the browser's main loop (one frame a callback), and the page's own script
// (browser/pre.js) has mounted the preference folder and fetched the packed assets
// before main runs.
#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/register.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/script.h"
#include "platform/sdl/backends.h"
#include "demo/demo.h"
#include "platform/sdl/mixer_audio.h"
#include "platform/ui.h"

namespace {

/// Where browser/pre.js packs the assets and mounts the browser-backed folder.
constexpr const char* kAssetRoot = "/assets";
constexpr const char* kPrefsFile = "/prefs/prefs.json";

/// Per-frame costs kept for the page's figures and tests: the last few seconds.
constexpr std::size_t kTimedFrames = 1200;

struct FrameTimes {
  double frameMs = 0;  // Engine::Frame: hooks, physics, routines
  double drawMs = 0;   // drawing and presenting
};

/// Everything the game is made of, alive for as long as the page. The engine
/// is declared first so that the window (whose drawer uses the engine's assets
/// and log) goes before it, as on the desktop.
struct WebGame {
  std::optional<kick::Engine> engine;
  std::unique_ptr<kick::WindowBackend> window;
  std::vector<FrameTimes> times;  // ring of kTimedFrames
  std::size_t next = 0;
  long frames = 0;
  long loads = 0;      // scenes loaded so far, the first included
  bool turned = false;  // a phone held upright: the page asks to turn it back
};

// The page reaches the game only through the exported functions below, which
// carry no pointer; this is the one place that knows the running game.
WebGame* g_game = nullptr;

// The page's side of these is browser/pre.js.
EM_JS(void, PageSay, (const char* kind, const char* text), {
  if (Module.kickaboutSay) Module.kickaboutSay(UTF8ToString(kind), UTF8ToString(text));
});
EM_JS(void, PageFirstFrame, (const char* scene), {
  if (Module.kickaboutFirstFrame) Module.kickaboutFirstFrame(UTF8ToString(scene));
});

void Say(const char* kind, const std::string& text) { PageSay(kind, text.c_str()); }

bool QuitsTheGame(const kick::GameObject& o) {
  const auto* b = o.GetComponent<kick::Button>();
  if (!b) return false;
  for (const auto* list : {&b->onPress, &b->onRelease, &b->onClick})
    for (const kick::HandlerBinding& h : *list)
      if (h.method == "ButtonQuit") return true;
  return false;
}

/// A page cannot end itself (closing a tab is the browser's business): a
/// control that would quit the game would only leave a dead page, so it is
/// not shown, and its keys (Escape on the menu) reach nothing.
void HideQuitControls(kick::Engine& engine) {
  for (const auto& o : engine.objects())
    if (o->activeSelf() && QuitsTheGame(*o)) o->SetActive(false);
}

void SceneLoaded(WebGame& g) {
  ++g.loads;
  HideQuitControls(*g.engine);
}

void Step(void* arg) {
  auto& g = *static_cast<WebGame*>(arg);
  kick::Engine& engine = *g.engine;
  // The browser's own "quit" is the page going away; nothing here ends the
  // loop, so the page never shows a game that has stopped.
  g.window->PollEvents(engine);
  // Hidden, in the background or held upright: no frame, no picture, no game
  // time (the back end has paused the sound and resets its frame clock on
  // the way back; the page holds the sound while the phone is upright).
  if (g.window->isAsleep() || g.turned) return;
  const float dt = g.window->NextFrameSeconds();
  const bool loading = !engine.pendingScene().empty();
  const double t0 = emscripten_get_now();
  engine.Frame(dt);
  if (loading && engine.pendingScene().empty()) SceneLoaded(g);
  const double t1 = emscripten_get_now();
  g.window->Present(engine);
  const double t2 = emscripten_get_now();
  if (g.times.size() < kTimedFrames) g.times.push_back({t1 - t0, t2 - t1});
  else g.times[g.next] = {t1 - t0, t2 - t1};
  g.next = (g.next + 1) % kTimedFrames;
  if (g.frames++ == 0) PageFirstFrame(engine.activeScene().c_str());
}

/// Returned strings live until the next call of the same function.
const char* Keep(std::string s) {
  static std::string kept;
  kept = std::move(s);
  return kept.c_str();
}

}  // namespace

extern "C" {

/// The scene as one line of JSON, as the script command `dump` prints it.
EMSCRIPTEN_KEEPALIVE const char* kickabout_dump() {
  if (!g_game) return "";
  return Keep(kick::DumpScene(*g_game->engine));
}

/// Where the UI element `name` is, as "x y w h": its centre and size in fractions
/// of the canvas (0..1, y down, as touches are given), or "" when there is no
/// such live element. Tests tap there like a finger would.
EMSCRIPTEN_KEEPALIVE const char* kickabout_locate(const char* name) {
  if (!g_game || !name) return "";
  const kick::GameObject* o = g_game->engine->Find(name);
  if (!o || !o->ui() || !o->activeInHierarchy()) return "";
  const kick::Screen& s = g_game->window->input().screen();
  const kick::Rect r = kick::UiRect(*o, s);
  const float nx = (r.x + r.w / 2) / s.canvasWidth;
  const float ny = 1 - (r.y + r.h / 2) / s.canvasHeight;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%.6f %.6f %.6f %.6f", nx, ny, r.w / s.canvasWidth, r.h / s.canvasHeight);
  return Keep(buf);
}

/// Every button and slider of the scene, shown or not (a closed panel's too), as
/// JSON [{"name", "active", "x", "y", "w", "h"}]: where a finger takes it, as
/// fractions of the canvas (top left, y down). Tests measure touch targets so.
EMSCRIPTEN_KEEPALIVE const char* kickabout_controls() {
  if (!g_game) return "";
  const kick::Screen& s = g_game->window->input().screen();
  std::string out = "[";
  for (const auto& o : g_game->engine->objects()) {
    const bool button = o->GetComponent<kick::Button>() != nullptr;
    if (!o->ui() || o->pendingRemoval() || (!button && !o->GetComponent<kick::Slider>())) continue;
    const kick::Rect ui = kick::UiRect(*o, s);
    const kick::Rect r = button ? ui : kick::SliderHitRect(ui);
    char buf[192];
    std::snprintf(buf, sizeof buf, "%s{\"name\": \"", out.size() > 1 ? ", " : "");
    out += buf;
    for (char c : o->name())
      if (c != '"' && c != '\\' && static_cast<unsigned char>(c) >= 0x20) out += c;
    std::snprintf(buf, sizeof buf, "\", \"active\": %s, \"x\": %.6f, \"y\": %.6f, \"w\": %.6f, \"h\": %.6f}",
                  o->activeInHierarchy() ? "true" : "false", r.x / s.canvasWidth, 1 - (r.y + r.h) / s.canvasHeight,
                  r.w / s.canvasWidth, r.h / s.canvasHeight);
    out += buf;
  }
  return Keep(out + "]");
}

/// The last frames' costs as JSON: {"frames": N, "frameMs": [...], "drawMs": [...]}.
EMSCRIPTEN_KEEPALIVE const char* kickabout_frame_times() {
  if (!g_game) return "";
  std::string out = "{\"frames\": " + std::to_string(g_game->frames) + ", \"frameMs\": [";
  std::string draw = "], \"drawMs\": [";
  const std::size_t n = g_game->times.size();
  // Oldest first: once the ring is full the oldest is the one to be replaced next.
  const std::size_t start = n == kTimedFrames ? g_game->next : 0;
  for (std::size_t i = 0; i < n; ++i) {
    const FrameTimes& t = g_game->times[(start + i) % n];
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%s%.4f", i ? ", " : "", t.frameMs);
    std::snprintf(b, sizeof b, "%s%.4f", i ? ", " : "", t.drawMs);
    out += a;
    draw += b;
  }
  return Keep(out + draw + "]}");
}

/// How many scenes have loaded since the page started (the first one counts): a
/// test that changes scene waits for this to move, not for a panel of the old one.
EMSCRIPTEN_KEEPALIVE long kickabout_scene_loads() { return g_game ? g_game->loads : 0; }

/// The edges of the canvas the phone covers (its notch, corners, home bar), as
/// fractions of the canvas's width and height; the corner controls keep clear of them.
EMSCRIPTEN_KEEPALIVE void kickabout_set_covered_edges(float left, float right, float top, float bottom) {
  if (g_game) g_game->window->SetCoveredEdges(left, right, top, bottom);
}

/// A phone held upright (1) or turned back (0). Upright the game stands still
/// under the page's "turn your phone" screen: a live match pauses as when the
/// page loses focus, and nothing moves until the phone is turned back, where
/// it goes on from the same frame.
EMSCRIPTEN_KEEPALIVE void kickabout_set_turned(int turned) {
  if (!g_game || g_game->turned == (turned != 0)) return;
  g_game->turned = turned != 0;
  if (g_game->turned) {
    g_game->window->input().FocusLost(*g_game->engine);
  } else {
    // The time spent upright is not game time.
    g_game->window->NextFrameSeconds();
  }
}

/// Forgets the frame costs so far (a test times one stretch of play).
EMSCRIPTEN_KEEPALIVE void kickabout_clear_frame_times() {
  if (!g_game) return;
  g_game->times.clear();
  g_game->next = 0;
}

/// For the figures: loads `scene` and runs `frames` frames of 1/60 s back to back,
/// each drawn too when `draw` is set; returns the milliseconds they took, or -1
/// when the scene did not load. The game goes on from there.
EMSCRIPTEN_KEEPALIVE double kickabout_time_scene(const char* scene, int frames, int draw) {
  if (!g_game || !scene || !g_game->engine->LoadSceneNow(scene)) return -1;
  SceneLoaded(*g_game);
  kick::Engine& engine = *g_game->engine;
  const double t0 = emscripten_get_now();
  for (int i = 0; i < frames; ++i) {
    engine.Frame(1.0f / 60.0f);
    if (draw) g_game->window->Present(engine);
  }
  return emscripten_get_now() - t0;
}

/// The loop's timing: 0 follows the display (requestAnimationFrame), any other
/// value runs a frame every that many milliseconds on timers, which a headless
/// browser advances where it barely runs animation frames.
EMSCRIPTEN_KEEPALIVE void kickabout_set_timer_loop(int milliseconds) {
  if (!g_game) return;
  if (milliseconds > 0) emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::clamp(milliseconds, 1, 1000));
  else emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
}

}  // extern "C"

int main() {
  auto* game = new WebGame();  // lives as long as the page
  std::string error;
  kick::WindowConfig windowConfig;
  // The page's canvas is sized by its style sheet; SDL follows it.
  auto window = kick::WindowBackend::Open(windowConfig, &error);
  if (!window) {
    Say("error", "The game cannot start: " + error);
    return 1;
  }
  game->window = std::move(window);

  kick::EngineConfig cfg;
  cfg.assetRoot = kAssetRoot;
  cfg.prefsFile = kPrefsFile;
  kick::Engine& engine = game->engine.emplace(cfg);
  kick::RegisterGameComponents(engine.registry());
  kick::RegisterDemoComponents(engine.registry());
  engine.audio().SetDevice(kick::OpenAudio(engine.assets(), engine.log(), false));
  if (!engine.LoadSceneNow("Menu")) {
    Say("error", "The game cannot start: its first scene did not load (the console says why).");
    return 1;
  }
  g_game = game;
  SceneLoaded(*game);
  // Frames follow the display; the page may switch to timers (kickabout_set_timer_loop).
  emscripten_set_main_loop_arg(Step, game, 0, false);
  return 0;
}
