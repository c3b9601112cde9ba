/*
 * Lists the game's artwork as pairs of a relative path and a function that draws it, then writes
 * such a list to disk. Building the list draws nothing: catalog() and appIcons() only collect
 * closures, and writeAll calls them one at a time. A file whose bytes already match the fresh
 * drawing is left alone, so a repeated run touches only what changed. A failure to draw, to create
 * a directory or to write throws and ends the run, while files written before it stay in place.
 */
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "art.hpp"

namespace artgen {

// Each team adds a flag, a plate and 18 looks (2 genders, 3 skins, 3 types). A look gives one
// whole sprite and six rig parts, so a team accounts for 2 + 18 * 7 = 128 files. The closures keep
// references to the TeamInfo elements, so those must outlive the returned list.
std::vector<Asset> catalog() {
    std::vector<Asset> a;
    auto add = [&a](std::string path, std::function<Svg()> draw) {
        a.push_back({std::move(path), std::move(draw)});
    };

    for (const TeamInfo& t : teams()) {
        const std::string id(t.id);
        add("flags/" + id + ".svg", [&t] { return flag(t); });
        add("plates/" + id + ".svg", [&t] { return namePlate(t); });
    }
    add("icons/male.svg", [] { return genderIcon(false); });
    add("icons/female.svg", [] { return genderIcon(true); });

    for (const TeamInfo& t : teams()) {
        for (int g = 0; g < 2; ++g) {
            for (int skin = 1; skin <= 3; ++skin) {
                for (int type = 1; type <= 3; ++type) {
                    const PlayerLook look{g == 0 ? Gender::Male : Gender::Female, skin, type};
                    // For a team id of abc, a female look with skin 2 and type 3 becomes
                    // abc_female_2_3. It names both the sprite file and the directory of its
                    // parts.
                    const std::string name = std::string(t.id) + (g == 0 ? "_male_" : "_female_") +
                                             std::to_string(skin) + "_" + std::to_string(type);
                    add("skins/" + name + ".svg", [&t, look] { return playerSkin(t, look); });
                    // The match animates the sprite from these (match/character_motion.h).
                    for (const auto& [part, which] : playerParts()) {
                        // The look is captured by copy because it dies with the loop body. The
                        // structured binding gets an init-capture, since plain capture of one is
                        // not allowed before C++20.
                        add("rig/" + name + "/" + part + ".svg",
                            [&t, look, which = which] { return playerPart(t, look, which); });
                    }
                }
            }
        }
    }

    add("ball.svg", [] { return ballSprite(); });
    add("pitch/ground.svg", [] { return ground(); });
    add("pitch/earth.svg", [] { return earth(); });
    add("pitch/goal_left_back.svg", [] { return goal(false, GoalPart::Back); });
    add("pitch/goal_left_front.svg", [] { return goal(false, GoalPart::Front); });
    add("pitch/goal_right_back.svg", [] { return goal(true, GoalPart::Back); });
    add("pitch/goal_right_front.svg", [] { return goal(true, GoalPart::Front); });
    add("pitch/stands.svg", [] { return stands(); });
    add("pitch/crowd_wave.svg", [] { return crowdWave(); });
    add("pitch/banner_red.svg", [] { return crowdBanner(Rgb::hex(0xc8202f), Rgb::hex(0xf5f7fa)); });
    add("pitch/banner_blue.svg", [] { return crowdBanner(Rgb::hex(0x1d3f9c), Rgb::hex(0xffc20e)); });
    add("pitch/banner_green.svg", [] { return crowdBanner(Rgb::hex(0x00794a), Rgb::hex(0xf5f7fa)); });

    add("backgrounds/day.svg", [] { return matchBackground(Sky::Day); });
    add("backgrounds/night.svg", [] { return matchBackground(Sky::Night); });
    add("backgrounds/sunset.svg", [] { return matchBackground(Sky::Sunset); });
    add("backgrounds/menu.svg", [] { return menuBackground(); });
    add("fx/confetti.svg", [] { return confetti(); });
    add("fx/celebration.svg", [] { return celebration(false); });
    add("fx/celebration_conceded.svg", [] { return celebration(true); });
    add("fx/shadow.svg", [] { return groundShadow(); });

    add("ui/button.svg", [] { return button(Rgb::hex(0x2fb344)); });
    add("ui/button_blue.svg", [] { return button(Rgb::hex(0x2a7de1)); });
    add("ui/button_red.svg", [] { return button(Rgb::hex(0xe03a3a)); });
    add("ui/panel.svg", [] { return panel(); });
    for (const char* icon : {"pause", "play", "restart", "home", "settings", "arrow_left",
                             "arrow_right", "close", "sound"}) {
        const std::string name(icon);
        // The closure owns its copy of the name, which picks the drawing as well as the file name.
        add("ui/" + name + ".svg", [name] { return iconButton(name); });
    }
    for (const char* control : {"run_left", "run_right", "jump", "shoot", "push"}) {
        const std::string name(control);
        add("ui/" + name + ".svg", [name] { return touchControl(name); });
    }
    add("ui/spinner.svg", [] { return spinner(true); });
    // The menu's loading screen turns its spinner the other way.
    add("ui/spinner_ccw.svg", [] { return spinner(false); });
    add("ui/slider_track.svg", [] { return sliderTrack(); });
    add("ui/slider_fill.svg", [] { return sliderFill(); });
    add("ui/slider_knob.svg", [] { return sliderKnob(); });
    add("ui/logo.svg", [] { return logo(); });
    add("ui/scoreboard.svg", [] { return scoreboard(); });
    add("ui/win.svg",
        [] { return resultBanner("YOU WIN!", Rgb::hex(0x2fb344), Rgb::hex(0xffd23f)); });
    add("ui/lose.svg",
        [] { return resultBanner("YOU LOSE", Rgb::hex(0xc9303a), Rgb::hex(0x8a8fa3)); });
    add("ui/draw.svg",
        [] { return resultBanner("DRAW", Rgb::hex(0x2a6fd6), Rgb::hex(0xdfe7f5)); });
    return a;
}

namespace {

// A file that is missing or can't be opened counts as different, which makes writeAll write it.
// Both sides use binary mode, so no newline translation can upset the comparison.
bool sameContent(const std::filesystem::path& file, const std::string& content) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return false;
    }
    // The extra parentheses stop this from being parsed as a function declaration.
    const std::string existing((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return existing == content;
}

}  // namespace

// These are not part of catalog(), so they are written only when passed to the two-argument
// writeAll.
std::vector<Asset> appIcons() {
    return {{"icon.svg", [] { return appIcon(false); }}, {"icon-maskable.svg", [] { return appIcon(true); }}};
}

int writeAll(const std::filesystem::path& outdir) { return writeAll(outdir, catalog()); }

// Returns how many files were really written, which is 0 when everything is up to date. Files that
// have left the list are not removed.
int writeAll(const std::filesystem::path& outdir, const std::vector<Asset>& assets) {
    int written = 0;
    for (const Asset& asset : assets) {
        // Drawing finishes before the disk is touched, so a drawing that throws leaves the old
        // file intact. The rethrow adds the path, which the inner error may lack.
        const std::string content = [&asset] {
            try {
                return asset.draw().finish();
            } catch (const std::exception& e) {
                throw std::runtime_error("drawing " + asset.path + ": " + e.what());
            }
        }();
        const std::filesystem::path file = outdir / asset.path;
        std::error_code ec;
        // A directory that already exists is no error here.
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            throw std::runtime_error("cannot create directory " + file.parent_path().string() +
                                     ": " + ec.message());
        }
        if (sameContent(file, content)) {
            continue;
        }
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << content;
        // Closing flushes the buffer, so the test below also catches errors that appear only then,
        // such as a full disk. A failed open is caught by the same test.
        out.close();
        if (!out) {
            throw std::runtime_error("cannot write " + file.string());
        }
        ++written;
    }
    return written;
}

}  // namespace artgen
