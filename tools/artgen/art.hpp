// Every picture the game ships, each a function returning a finished drawing.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "svg.hpp"
#include "teams.hpp"

namespace artgen {

// flags.cpp / badges.cpp
Svg flag(const TeamInfo& team);
Svg namePlate(const TeamInfo& team);
Svg genderIcon(bool female);

// characters.cpp
enum class Gender { Male, Female };
struct PlayerLook {
    Gender gender = Gender::Male;
    int skin = 1;  // 1 light, 2 medium, 3 dark
    int type = 1;  // 1 slim/short hair, 2 stocky/curly, 3 tall/mohawk or headband
};
Svg playerSkin(const TeamInfo& team, const PlayerLook& look);
// The same sprite as parts for the match's animation, each in its box of
// appearance/skin_rig.h: both arms, both legs with their boots, the body
// (head, hair, torso, shorts) and the shirt number.
enum class PlayerPart { ArmBack, ArmFront, LegBack, LegFront, Body, Number };
std::vector<std::pair<const char*, PlayerPart>> playerParts();
Svg playerPart(const TeamInfo& team, const PlayerLook& look, PlayerPart part);

// ball.cpp
void drawBall(Svg& svg, double cx, double cy, double r, double spin_deg = 0);
Svg ballSprite();

// pitch.cpp
Svg ground();
Svg earth();
// A goal comes in two pictures on one canvas: the net with the far frame, drawn
// behind the players and the ball, and the front post with the crossbar, over them.
enum class GoalPart { Back, Front };
Svg goal(bool right_side, GoalPart part);
Svg stands();

// scenery.cpp
enum class Sky { Day, Night, Sunset };
Svg matchBackground(Sky sky);
Svg menuBackground();
Svg confetti();
Svg celebration(bool conceded);
Svg crowdWave();
Svg crowdBanner(Rgb a, Rgb b);
// A soft dark ellipse laid on the pitch under the characters and the ball.
Svg groundShadow();

// ui.cpp / hud.cpp
Svg button(Rgb base);
Svg panel();
Svg iconButton(const std::string& symbol);
Svg touchControl(const std::string& symbol);
/// A ring of dots whose head leads the way it turns.
Svg spinner(bool clockwise);
Svg sliderTrack();
Svg sliderFill();
Svg sliderKnob();
Svg logo();
Svg scoreboard();
Svg resultBanner(const std::string& text, Rgb base, Rgb rim);
/// The icon a phone puts on its home screen: the menu's sky and the ball. A
/// maskable one keeps the ball inside the middle circle that every shape of
/// mask leaves (80% of the side) and fills the square to its edges.
Svg appIcon(bool maskable);
/// The colours the page and its manifest name: the menu's sky at its edge and middle.
inline constexpr std::uint32_t kAppBackground = 0x0c0840;
inline constexpr std::uint32_t kAppTheme = 0x24149a;

struct Asset {
    std::string path;  // relative to the output directory
    std::function<Svg()> draw;
};

// The full list, in a fixed order; other code refers to these exact paths.
std::vector<Asset> catalog();
/// The page's icons (icon.svg, icon-maskable.svg), kept apart from the game's
/// pictures: the game never draws them.
std::vector<Asset> appIcons();

// Writes every asset under `outdir`, leaving files whose content is unchanged
// untouched. Returns the number of files rewritten. Throws on I/O errors.
int writeAll(const std::filesystem::path& outdir);
int writeAll(const std::filesystem::path& outdir, const std::vector<Asset>& assets);

}  // namespace artgen
