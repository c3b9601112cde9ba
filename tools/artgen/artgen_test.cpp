/*
 * Generates the whole picture set into a temporary folder and checks what lands there: the skin
 * files by name and number, each picture's shape and content once rasterised, and that a repeat
 * run rewrites nothing. The goal tests skip the disk and rasterise drawings straight from memory,
 * counting pixels by region. The font test checks which characters are refused.
 */
#include <unistd.h>
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "art.hpp"
#include "font.hpp"

namespace fs = std::filesystem;

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// Writing the pictures happens once for the suite, and the tests share the folder and the count
// from that first run. They only read the files or write the same ones again, so they can run in
// any order.
class ArtgenOutput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // One folder per process: two test runs at once must not share it.
        dir_ = fs::path(::testing::TempDir()) / ("kickabout_artgen_out-" + std::to_string(::getpid()));
        // Files left under the same name by an earlier process would count as unchanged, and
        // firstRun_ would fall short of the catalog's size.
        fs::remove_all(dir_);
        firstRun_ = artgen::writeAll(dir_);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static fs::path dir_;
    static int firstRun_;
};

fs::path ArtgenOutput::dir_;
int ArtgenOutput::firstRun_ = 0;

TEST_F(ArtgenOutput, WritesAllOneHundredAndEightSkins) {
    // Six teams, two genders, three colours and three types make 6 * 2 * 3 * 3 = 108.
    int found = 0;
    for (const char* team : {"japan", "serbia", "southafrica", "spain", "ukraine", "usa"}) {
        for (const char* gender : {"male", "female"}) {
            for (int colour = 1; colour <= 3; ++colour) {
                for (int type = 1; type <= 3; ++type) {
                    const fs::path p = dir_ / "skins" /
                                       (std::string(team) + "_" + gender + "_" + std::to_string(colour) +
                                        "_" + std::to_string(type) + ".svg");
                    EXPECT_TRUE(fs::is_regular_file(p)) << p;
                    found += fs::is_regular_file(p) ? 1 : 0;
                }
            }
        }
    }
    EXPECT_EQ(found, 108);
    // The loops above only look for expected names; counting the folder itself also catches skins
    // written under other names.
    std::size_t onDisk = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "skins")) {
        onDisk += e.path().extension() == ".svg" ? 1 : 0;
    }
    EXPECT_EQ(onDisk, 108u);
}

TEST_F(ArtgenOutput, EveryPictureRasterisesAtItsOwnShape) {
    const auto assets = artgen::catalog();
    // Holds only because the folder started empty, so that every catalog entry had to be written.
    ASSERT_EQ(static_cast<std::size_t>(firstRun_), assets.size());
    std::set<std::string> paths;
    for (const auto& asset : assets) {
        EXPECT_TRUE(paths.insert(asset.path).second) << "listed twice: " << asset.path;
        const artgen::Svg svg = asset.draw();
        const fs::path file = dir_ / asset.path;
        SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
        ASSERT_NE(rw, nullptr) << file;
        // Small renders keep the test quick; shape and content still show.
        std::unique_ptr<SDL_Surface, SurfaceDeleter> s(IMG_LoadSizedSVG_RW(rw, 96, 96));
        // The loader leaves the stream open, so it is closed here, ahead of the assertion that may
        // leave the test.
        SDL_RWclose(rw);
        ASSERT_NE(s, nullptr) << file << ": " << SDL_GetError();
        const double want = svg.width() / svg.height();
        const double got = static_cast<double>(s->w) / s->h;
        // Sides are whole pixels, so the ratio can be slightly off. A picture of ratio 4 rendered
        // at 96 by 24 may differ by 0.4 + 2/24, about 0.48.
        EXPECT_NEAR(got, want, want * 0.1 + 2.0 / s->h) << asset.path;

        ASSERT_EQ(SDL_LockSurface(s.get()), 0);
        int opaque = 0;
        for (int y = 0; y < s->h; ++y) {
            // The pitch is in bytes and may include padding, so rows are stepped as bytes before
            // being read as four-byte pixels.
            const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                Uint8 r, g, b, a;
                SDL_GetRGBA(reinterpret_cast<const Uint32*>(row)[x], s->format, &r, &g, &b, &a);
                opaque += a > 128 ? 1 : 0;
            }
        }
        SDL_UnlockSurface(s.get());
        EXPECT_GT(opaque, 0) << asset.path << " rendered empty";
    }
}

TEST_F(ArtgenOutput, SecondRunChangesNothing) {
    // Needs every drawing function to give the same text each time it is called; an unseeded
    // random detail in one would show up here.
    EXPECT_EQ(artgen::writeAll(dir_), 0);
}

// Rasterised at its authored size, as the game's prerender step draws it.
std::unique_ptr<SDL_Surface, SurfaceDeleter> rasterise(const artgen::Svg& svg) {
    // SDL reads this memory in place without copying it, so the string has to stay alive until the
    // surface is loaded.
    const std::string text = svg.finish();
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    std::unique_ptr<SDL_Surface, SurfaceDeleter> s(IMG_LoadSizedSVG_RW(rw, 0, 0));
    SDL_RWclose(rw);
    return s;
}

// The scene draws a goal's back picture behind the players and its front picture
// over them, both at the goal's place and size: the front may hold only the post
// at the mouth, or a player inside the goal would stand behind the net.
TEST(ArtgenGoal, FrontPartIsOnlyThePostAtTheMouthAndTheNetIsBehind) {
    struct Case {
        const char* name;
        bool right;
        double mouthFrom, mouthTo;  // columns of the mouth, as fractions of the width
    };
    // The left goal opens to the right, so its mouth is the last fifth of the columns; the right
    // goal mirrors it.
    for (const Case& c : {Case{"left", false, 0.8, 1.0}, Case{"right", true, 0.0, 0.2}}) {
        SCOPED_TRACE(c.name);
        const auto back = rasterise(artgen::goal(c.right, artgen::GoalPart::Back));
        const auto front = rasterise(artgen::goal(c.right, artgen::GoalPart::Front));
        ASSERT_NE(back, nullptr) << SDL_GetError();
        ASSERT_NE(front, nullptr) << SDL_GetError();
        ASSERT_EQ(back->w, front->w);
        ASSERT_EQ(back->h, front->h);

        // Counts the pixels below the crossbar and above the ground bar, split by
        // whether they are in the mouth's columns.
        auto count = [&c](SDL_Surface* s, Uint8 minAlpha, int* atMouth, int* inside) {
            *atMouth = *inside = 0;
            // On failure this leaves only the lambda, with both counts at zero, and the test goes
            // on, already marked as failed.
            ASSERT_EQ(SDL_LockSurface(s), 0);
            for (int y = s->h / 4; y < s->h * 9 / 10; ++y) {
                const auto* row = reinterpret_cast<const Uint32*>(
                    static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
                for (int x = 0; x < s->w; ++x) {
                    Uint8 r, g, b, a;
                    SDL_GetRGBA(row[x], s->format, &r, &g, &b, &a);
                    if (a < minAlpha) continue;
                    // Uses the pixel's centre: in a left goal 100 pixels wide, column 79 gives
                    // 0.795 and counts as inside, column 80 gives 0.805 and counts as mouth.
                    const double u = (x + 0.5) / s->w;
                    ++((u >= c.mouthFrom && u < c.mouthTo) ? *atMouth : *inside);
                }
            }
            SDL_UnlockSurface(s);
        };
        int atMouth = 0, inside = 0;
        // A minimum alpha of 1 counts even the faintest edge pixel, so nothing at all may spill
        // inside.
        count(front.get(), 1, &atMouth, &inside);
        EXPECT_EQ(inside, 0) << "the front picture draws inside the goal";
        count(front.get(), 200, &atMouth, &inside);
        // At a height of 200 the counted band is 130 rows, so even a post one pixel wide passes if
        // it is nearly solid over more than 100 of them.
        EXPECT_GT(atMouth, front->h / 2) << "no solid post at the mouth";
        count(back.get(), 128, &atMouth, &inside);
        // The limit is a twentieth of the whole canvas, though only pixels in the band and outside
        // the mouth are counted.
        EXPECT_GT(inside, back->w * back->h / 20) << "no net behind";
    }
}

TEST(ArtgenFont, RefusesCharactersItCannotDraw) {
    artgen::Svg svg(100, 40);
    // The question mark is the character refused here: the other letters appear again in the next
    // call, which must not throw.
    EXPECT_THROW(artgen::drawText(svg, "GOAL?", 0, 0, 100, 40, {}), std::runtime_error);
    EXPECT_NO_THROW(artgen::drawText(svg, "GOAL! 1-0", 0, 0, 100, 40, {}));
}

}  // namespace
