// A frame that would put down what the window already shows is neither drawn
// nor presented; anything that changes a copy, or may have changed the
// window's picture, draws again.
#include <SDL.h>
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "app/register.h"
#include "platform/object.h"
#include "platform/sdl/backends.h"
#include "platform/sdl/drawer.h"
#include "platform/sdl/renderer_choice.h"
#include "platform/ui.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

// Checks when the drawer may skip a frame, that texts survive many window sizes, when software
// rendering is chosen, and which mapped ranges may be given back. The drawing tests go through
// ShownTarget, a software renderer that paints into a surface in memory. Frame presents only what
// DrawChanged drew, Settle repeats it until nothing is drawn, and SamePixelsAs compares the
// outcome with a target drawn from scratch. A target has to settle first, or a later drawn frame
// says nothing about the change under test. The remaining tests work on strings and plain facts,
// and on Linux also on a real file mapping.
struct ShownTarget {
  // The order of these three matters: members are destroyed last to first, so the drawer goes
  // before the renderer it draws with, and the renderer before the surface it paints into.
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface{nullptr, SDL_FreeSurface};
  std::unique_ptr<SDL_Renderer, void (*)(SDL_Renderer*)> renderer{nullptr, SDL_DestroyRenderer};
  std::unique_ptr<SceneDrawer> drawer;
  ShownTarget(Engine& e, int w, int h, bool keep) {
    surface.reset(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    renderer.reset(SDL_CreateSoftwareRenderer(surface.get()));
    drawer = std::make_unique<SceneDrawer>(renderer.get(), e.assets(), e.log());
    drawer->SetKeepsFrames(keep);
    // As the window has it: only the drawer draws on the target.
    drawer->SetTargetKeepsPixels(true);
  }
  /// Draws if anything changed; a frame drawn is presented.
  bool Frame(Engine& e) {
    const bool drawn = drawer->DrawChanged(e, Screen::ForPixels(surface->w, surface->h));
    // SDL may queue drawing commands until the present, so this is also what puts the pixels in
    // the surface before they are compared.
    if (drawn) SDL_RenderPresent(renderer.get());
    return drawn;
  }
  /// Frames until one draws nothing (the copies at a drawn size come on the
  /// second or third); how many drew.
  int Settle(Engine& e) {
    // Stops at six drawn frames, so a scene that never comes to rest gives 6 instead of looping
    // forever.
    int drawn = 0;
    while (drawn < 6 && Frame(e)) ++drawn;
    return drawn;
  }
  // Goes row by row because a row may be longer in memory than its pixels: pitch can exceed 4 * w,
  // and the bytes between are not part of the picture. Both targets must have the same size, as
  // only this one's is used.
  bool SamePixelsAs(const ShownTarget& o) const {
    for (int y = 0; y < surface->h; ++y)
      if (std::memcmp(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch,
                      static_cast<const Uint8*>(o.surface->pixels) + y * o.surface->pitch, 4 * surface->w) != 0)
        return false;
    return true;
  }
};

class ShownFrameTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(libs.ok()) << libs.error();
    const std::string head = R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)";
    f.dir.Write("sprites/field.svg", head + R"(<rect width="64" height="64" fill="#208040"/></svg>)");
    f.dir.Write("sprites/dot.svg", head + R"(<circle cx="32" cy="32" r="28" fill="#f0f0f0"/></svg>)");
    // The engine looks for its assets in the scratch folder, which holds only what a test puts
    // there, so the fonts for Label have to be copied in.
    std::filesystem::create_directories(f.dir.path() / "fonts");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
      std::filesystem::copy_file(test::BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
    // Veil is see-through, so painting it a second time over an old picture, instead of over a
    // redrawn background, would leave different pixels and be caught by the comparison.
    f.Load("Still", R"({"objects": [
      {"name": "Field", "sprite": {"image": "sprites/field.svg", "size": [22, 13], "order": -10}},
      {"name": "Dot", "position": [1, 0.5], "sprite": {"image": "sprites/dot.svg", "size": [1, 1]}},
      {"name": "Veil", "ui": {"offset": [-200, 20], "size": [200, 120]}, "image": {"color": [250, 240, 10, 90]}},
      {"name": "Label", "ui": {"offset": [200, -100], "size": [300, 90]}, "text": {"text": "0", "size": 50}}
    ]})");
  }
  // The result of Find is used unchecked, so the name must be one from the scene above.
  GameObject& Obj(const char* name) { return *f.engine->Find(name); }

  // Declared before the fixture, so it is set up before the engine and outlives it.
  SdlLibraries libs;
  test::SceneFixture f;
};

TEST_P(ShownFrameTest, AStillFrameDrawsNothingUntilACopyChangesOrTheWindowsPictureIsForgotten) {
  const bool keep = GetParam();
  ShownTarget shown(*f.engine, 1280, 720, keep);
  ASSERT_GE(shown.Settle(*f.engine), 1) << "the first frame is drawn";
  // Settle never returns less than 0, so this asks that not a single frame is drawn.
  ASSERT_LE(shown.Settle(*f.engine), 0) << "a still frame stays still";
  // The changes add up, since nothing is put back between cases. The order counts: Dot is moved,
  // tinted and turned before it is switched off, because a change to a hidden sprite would not
  // have to draw anything.
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"a sprite moves", [&] { Obj("Dot").SetPosition({1.2f, 0.5f, 0}); }},
      {"a sprite is tinted", [&] { Obj("Dot").GetComponent<SpriteRenderer>()->color = {255, 0, 0, 255}; }},
      {"a sprite turns", [&] { Obj("Dot").SetRotation(20); }},
      {"a sprite goes", [&] { Obj("Dot").SetActive(false); }},
      {"a text changes", [&] { Obj("Label").GetComponent<Text>()->SetText("1"); }},
      {"a flat colour changes its alpha", [&] { Obj("Veil").GetComponent<Image>()->color.a = 120; }},
      {"the window's picture is lost and forgotten",
       [&] {
         // Paints over the target without the drawer's knowledge. The scene has not changed, so
         // unless the drawer is told to forget, it would skip the next frame and the painted
         // colour would stay.
         SDL_SetRenderDrawColor(shown.renderer.get(), 255, 0, 255, 255);
         SDL_RenderClear(shown.renderer.get());
         shown.drawer->ForgetShownFrame();
       }},
      {"a frame is drawn for a screenshot",
       [&] { shown.drawer->Draw(*f.engine, Screen::ForPixels(1280, 720)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    // This must draw even in the last two cases, where the scene is the same as before and only
    // the target was touched. After that the target has to come to rest again.
    EXPECT_TRUE(shown.Frame(*f.engine));
    shown.Settle(*f.engine);
    EXPECT_FALSE(shown.Frame(*f.engine));
    // The reference is a new target with nothing left over from earlier cases, and keeps no frames
    // in either run of the suite. It gets three frames so that its copies, too, have reached the
    // size they are drawn at.
    ShownTarget fresh(*f.engine, 1280, 720, false);
    for (int i = 0; i < 3; ++i) fresh.Frame(*f.engine);
    EXPECT_TRUE(shown.SamePixelsAs(fresh)) << "what stays on screen is the frame as it is now";
  }
}

// Bool() runs the test with false and with true, which is passed on as keep. The pixels must match
// the reference both ways.
INSTANTIATE_TEST_SUITE_P(KeptAndWhole, ShownFrameTest, ::testing::Bool());

// The menu after its loading sequence shows nothing that moves: its frames are
// not drawn again.
TEST(ShownFrameMenu, TheMenuAtRestIsNotDrawnAgain) {
  SdlLibraries libs;
  ASSERT_TRUE(libs.ok()) << libs.error();
  Engine engine(test::QuietConfig(test::BuiltAssets()));
  // The menu's components have to be known before the scene that uses them is loaded.
  RegisterGameComponents(engine.registry());
  ASSERT_TRUE(engine.LoadSceneNow("Menu"));
  ShownTarget shown(engine, 1280, 720, true);
  int drawn = 0;
  // Eight seconds at 60 frames a second, 480 frames in all, by which time the loading sequence
  // must be over.
  for (int i = 0; i < 60 * 8; ++i) {
    // The engine moves on first, so that the drawer compares this frame's state with what is
    // shown.
    engine.Frame(1.0f / 60);
    // The bool adds 1 for a drawn frame and 0 for a skipped one.
    drawn += shown.Frame(engine);
  }
  int late = 0;
  for (int i = 0; i < 120; ++i) {
    engine.Frame(1.0f / 60);
    late += shown.Frame(engine);
  }
  EXPECT_GT(drawn, 10) << "the loading sequence moves";
  EXPECT_EQ(late, 0) << "two seconds of the menu at rest";
}

// Each window size draws its texts in fonts of new pixel sizes; when the font
// cache fills up it starts over, which must never close a font a text is
// being drawn in (an outlined text takes two: its face and its rim).
TEST(ShownFrameFonts, ManyWindowSizesKeepTheirTextsWhileTheFontCacheStartsOver) {
  SdlLibraries libs;
  ASSERT_TRUE(libs.ok()) << libs.error();
  test::SceneFixture f;
  std::filesystem::create_directories(f.dir.path() / "fonts");
  for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    std::filesystem::copy_file(test::BuiltAssets() / "fonts" / font, f.dir.path() / "fonts" / font);
  f.Load("Fonts", R"({"objects": [
    {"name": "Plain", "ui": {"offset": [0, 200], "size": [600, 120]}, "text": {"text": "Plain", "size": 40}},
    {"name": "Rimmed", "ui": {"offset": [0, -200], "size": [600, 160]},
     "text": {"text": "Rimmed", "size": 70, "bold": true, "outline": 3}}
  ]})");
  // The surface stays at 1280 by 720 although screens up to 1920 wide are drawn on it. Only
  // whether the texts are drawn is checked here, not the picture.
  ShownTarget shown(*f.engine, 1280, 720, false);
  // From 320 to 1920 in steps of 20 makes 81 widths, all drawn by one drawer so that its fonts
  // pile up.
  for (int w = 320; w <= 1920; w += 20) {
    // Draw is called directly and not through Frame, so no width can be skipped as unchanged.
    shown.drawer->Draw(*f.engine, Screen::ForPixels(w, 1080));
    // The outlined text counts as one op although it needs two fonts, so two texts make 2. A text
    // that was left out would lower the count.
    ASSERT_EQ(shown.drawer->lastFrame().ops, 2) << "both texts drawn at width " << w;
  }
}

TEST(RendererChoice, CpuRasterisersAreToldFromGpus) {
  // The AMD name contains "LLVM 15.0.6" just as the llvmpipe one does, so the word LLVM alone must
  // not decide. An empty name does not count as software.
  const struct {
    const char* gl;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa X11 Software Rasterizer", true},
      {"swrast", true},
      {"GDI Generic", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.gl), c.software) << c.gl;
}

TEST(RendererChoice, SoftwareIsTakenBeforeGlOnlyWhereGlCouldNotBeAGpu) {
  // Software is expected in two rows only. In both, /dev could be read, the player named no
  // renderer, there is no NVIDIA device and no other machine's GL, and either the render node is
  // missing or Mesa is forced onto the CPU. Rows with five values leave the sixth fact at its
  // default.
  const struct {
    const char* what;
    GpuFacts facts;
    bool software;
  } cases[] = {
      // player, /dev read, render node, NVIDIA device, LIBGL_ALWAYS_SOFTWARE, GL on another machine
      {"no GPU at all", {false, true, false, false, false}, true},
      {"Mesa told to rasterise on the CPU", {false, true, true, false, true}, true},
      {"a GPU with a render node", {false, true, true, false, false}, false},
      {"NVIDIA's driver without a render node", {false, true, false, true, false}, false},
      {"NVIDIA's driver ignores Mesa's variable", {false, true, true, true, true}, false},
      {"the player named a renderer", {true, true, false, false, false}, false},
      {"the player named one, and Mesa is forced", {true, true, false, false, true}, false},
      {"nothing known of the devices", {false, false, false, false, false}, false},
      {"nothing known, Mesa forced", {false, false, false, false, true}, false},
      {"another machine's X server may draw GL", {false, true, false, false, false, true}, false},
  };
  for (const auto& c : cases) {
    const EarlyChoice e = ChooseBeforeGl(c.facts);
    EXPECT_EQ(e.software, c.software) << c.what;
    // A reason is given exactly when software is taken, so an empty why goes with carrying on to
    // GL.
    EXPECT_EQ(e.why.empty(), !c.software) << c.what;
  }
}

TEST(RendererChoice, OnlyReadOnlyPrivateMappingsOfNewFilesMayBeGivenBack) {
  // A library loaded by the probe (its code, its constants, its data), one
  // loaded before, and mappings that are not a file's own.
  const std::string maps =
      "7f0000000000-7f0000004000 r-xp 00000000 fe:00 11 /usr/lib/libLLVM.so\n"
      "7f0000004000-7f0000006000 r--p 00004000 fe:00 11 /usr/lib/libLLVM.so\n"
      "7f0000006000-7f0000007000 rw-p 00006000 fe:00 11 /usr/lib/libLLVM.so\n"
      "7f0000007000-7f0000008000 ---p 00007000 fe:00 11 /usr/lib/libLLVM.so\n"
      "7f0000010000-7f0000012000 r-xp 00000000 fe:00 12 /usr/lib/libSDL2.so\n"
      "7f0000030000-7f0000031000 r--p 00000000 00:01 14 /memfd:x (deleted)\n"
      "7f0000040000-7f0000050000 rw-p 00000000 00:00 0 [heap]\n"
      "7f0000050000-7f0000051000 r--p 00000000 00:00 0\n"
      "7f0000060000-7f0000061000 r--s 00000000 fe:00 15 /usr/lib/shared.cache\n"
      "not a mapping at all\n"
      "7f0000070000-7f0000072000 r--p 00000000 fe:00 16 /usr/share/with spaces.dat";
  // libSDL2 is passed as already loaded, so its range drops out although it is read-only and
  // private. Also dropped are the writable, the inaccessible and the shared range, the memfd, the
  // heap, the one without a path and the line that cannot be parsed.
  const std::vector<MappedRange> got = UnwritableMappingsOfFilesNotIn(maps, {"/usr/lib/libSDL2.so"});
  // Each range is a start and a length, so 7f0000004000-7f0000006000 becomes 0x2000 bytes. The
  // last one shows that a path with a space and a final line without a newline are both read.
  const std::vector<MappedRange> want{
      {0x7f0000000000, 0x4000}, {0x7f0000004000, 0x2000}, {0x7f0000070000, 0x2000}};
  EXPECT_EQ(got, want);
  EXPECT_TRUE(UnwritableMappingsOfFilesNotIn("", {}).empty());
}

#ifdef __linux__
TEST(RendererChoice, APageWrittenOnceInAReadOnlyMappingIsToldFromTheFilesOwn) {
  // A file mapped read-only holds only the file's pages and may be given
  // back; one with a page written once (the way relocated constants are)
  // and made read-only again must not be, which dropping would undo.
  char name[] = "/tmp/kickabout-mapping-XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  const long page = sysconf(_SC_PAGESIZE);
  // Two pages, so that one can be written while the other is only read.
  std::string bytes(static_cast<std::size_t>(2 * page), 'k');
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Taken before the file is mapped, so that its mappings count as new below.
  const std::set<std::string> before = MappedFiles();
  auto* clean = static_cast<char*>(mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, fd, 0));
  auto* written = static_cast<char*>(mmap(nullptr, bytes.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0));
  // The mappings stay valid after the descriptor is closed.
  close(fd);
  ASSERT_NE(clean, MAP_FAILED);
  ASSERT_NE(written, MAP_FAILED);
  EXPECT_EQ(clean[0], 'k');
  EXPECT_EQ(written[page], 'k');  // read, not written: still the file's
  // The mapping is private, so the write gives it its own copy of the first page. Neither the file
  // nor the other mapping sees the change.
  written[0] = 'w';
  // Read-only again, so both mappings now show the same permissions and only a look at the pages
  // can tell them apart.
  ASSERT_EQ(mprotect(written, bytes.size(), PROT_READ), 0);
  // Read after the protection is changed; before that the written mapping would be listed as
  // writable and left out of the result.
  std::ifstream in("/proc/self/maps");
  const std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<MappedRange> got = UnwritableMappingsOfFilesNotIn(maps, before);
  // Finds the range that holds an address, its end not included. The pointer goes into got and is
  // null when no range matches.
  auto found = [&](const char* at) -> const MappedRange* {
    for (const MappedRange& r : got)
      if (r.start <= reinterpret_cast<std::uintptr_t>(at) && reinterpret_cast<std::uintptr_t>(at) < r.start + r.length)
        return &r;
    return nullptr;
  };
  ASSERT_NE(found(clean), nullptr);
  ASSERT_NE(found(written), nullptr);
  EXPECT_FALSE(HoldsPagesOfItsOwn(*found(clean)));
  EXPECT_TRUE(HoldsPagesOfItsOwn(*found(written)));
  // The page still holds the written byte, so asking about it has not dropped it.
  EXPECT_EQ(written[0], 'w');
  munmap(clean, bytes.size());
  munmap(written, bytes.size());
  std::remove(name);
}
#endif

}  // namespace
}  // namespace kick
