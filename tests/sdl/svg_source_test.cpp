// Which SVG texts the drawer hands SDL_image, and the size each states. Every
// refusal here is a file SDL_image would fail on (and leak), or one whose size
// could be read two ways.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/assets.h"
#include "platform/sdl/svg_source.h"
#include "tests/support/test_engine.h"

namespace kick {
namespace {

// Checks which SVG texts ReadSvg accepts and what size it reports for them. Each case is written
// to a scratch folder, read back through an asset store rooted there, and compared with the
// expected verdict, text and size; w and h stay 0 for refused texts, where they are not compared.
// The second test reads the reason for a refusal from SDL's error text, which has to be cleared
// before a call so that an older message cannot pass for the new one.
struct SvgHeaderCase {
  const char* what;
  const char* text;
  bool accepted;
  double w = 0, h = 0;
};

TEST(SvgSourceTest, AcceptsOnlyARootSvgThatStatesItsSize) {
  // Sizes come out in pixels at 96 an inch: 72pt and 2.54cm are both one inch and give 96, and 1pc
  // is a sixth of an inch and gives 16. Of a viewBox only the last two numbers are the size, so
  // "-5 -5 30 15" gives 30 by 15.
  const SvgHeaderCase cases[] = {
      {"plain numbers", R"(<svg width="40" height="20"/>)", true, 40, 20},
      {"pixels and fractions", R"(<svg width="40.5px" height='20.25px'></svg>)", true, 40.5, 20.25},
      {"absolute units at 96 an inch", R"(<svg width="1in" height="72pt"/>)", true, 96, 96},
      {"centimetres and picas", R"(<svg width="2.54cm" height="1pc"/>)", true, 96, 16},
      {"millimetres", R"(<svg width="25.4mm" height="5"/>)", true, 96, 5},
      {"viewBox alone", R"(<svg viewBox="-5 -5 30 15"/>)", true, 30, 15},
      {"viewBox with commas", R"(<svg viewBox="0,0,30,15"/>)", true, 30, 15},
      {"width and height win over the viewBox", R"(<svg width="10" height="5" viewBox="0 0 30 15"/>)", true, 10, 5},
      {"viewBox fills in a missing height", R"(<svg width="10" viewBox="0 0 30 15"/>)", true, 10, 15},
      {"prolog, doctype and comment first",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE svg>\n<!-- art -->\n<svg\nwidth=\"8\"\theight=\"6\"><rect/></svg>", true, 8,
       6},
      {"no size at all", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="9" height="9"/></svg>)", false},
      {"width only", R"(<svg width="10"/>)", false},
      {"negative width", R"(<svg width="-4" height="4"/>)", false},
      {"zero height", R"(<svg width="4" height="0"/>)", false},
      {"viewBox of zeros", R"(<svg viewBox="0 0 0 0"/>)", false},
      {"viewBox of three numbers", R"(<svg viewBox="0 0 30"/>)", false},
      {"a bad viewBox is not saved by width and height", R"(<svg width="4" height="4" viewBox="0 0 0 0"/>)",
       false},
      {"relative unit", R"(<svg width="100%" height="50"/>)", false},
      {"font-relative unit", R"(<svg width="2em" height="50"/>)", false},
      {"exponent", R"(<svg width="1e2" height="50"/>)", false},
      {"width said twice", R"(<svg width="4" height="4" width="8"/>)", false},
      {"a second svg", R"(<svg width="4" height="4"><svg width="900" height="900"/></svg>)", false},
      {"first element not svg", R"(<g/><svg width="4" height="4"/>)", false},
      {"svg inside another document", R"(<html><svg width="4" height="4"/></html>)", false},
      {"an element whose name starts with svg", R"(<svgx width="4" height="4"/>)", false},
      {"no element", "just text", false},
      {"empty file", "", false},
  };
  test::ScratchDir dir;
  const AssetStore assets(dir.path());
  for (const SvgHeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file while the store stays, so the text has to be read anew
    // every time.
    dir.Write("pic.svg", c.text);
    const std::optional<SvgSource> svg = ReadSvg(assets, "pic.svg");
    EXPECT_EQ(svg.has_value(), c.accepted) << c.text;
    // A wrong verdict is already reported above. Going on without a value would read an empty
    // optional, and a refused case has no size to compare.
    if (!svg || !c.accepted) continue;
    EXPECT_EQ(svg->text, c.text);
    // Unit conversions such as 25.4mm to 96 go through floating point and may miss the exact value
    // by a tiny amount.
    EXPECT_NEAR(svg->size.w, c.w, 1e-9);
    EXPECT_NEAR(svg->size.h, c.h, 1e-9);
  }
}

TEST(SvgSourceTest, RefusalsSayWhy) {
  test::ScratchDir dir;
  const AssetStore assets(dir.path());
  dir.Write("sizeless.svg", "<svg></svg>");
  SDL_ClearError();
  EXPECT_FALSE(ReadSvg(assets, "sizeless.svg"));
  EXPECT_NE(std::string(SDL_GetError()).find("states its size"), std::string::npos) << SDL_GetError();
  // Outside the assets is refused before anything is read.
  SDL_ClearError();
  EXPECT_FALSE(ReadSvg(assets, "../sizeless.svg"));
  EXPECT_NE(std::string(SDL_GetError()).find("inside the assets"), std::string::npos) << SDL_GetError();
  // A file that does not exist gives an empty result as well; the wording of its error is not
  // checked.
  EXPECT_FALSE(ReadSvg(assets, "missing.svg"));
}

}  // namespace
}  // namespace kick
