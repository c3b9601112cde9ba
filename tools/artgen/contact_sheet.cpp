// artsheet: rasterises SVG files exactly as the game does (SDL_image's SVG
// loader) and lays them out on one PNG, so the art can be reviewed as it will
// really look, including the rasteriser's quirks.
//
//   artsheet [--cols N] [--cell WxH] [--gap N] [--bg RRGGBB|checker] OUT.png FILE.svg...
// One file with --gap 0 is that picture alone at the cell's size (the page's icons).
#include <SDL.h>
#include <SDL_image.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Colours are 0xRRGGBB, and bg is ignored when checker is set. The first plain argument fills out
// and the rest fill files.
struct Options {
    int cols = 6;
    int cellW = 200;
    int cellH = 200;
    int gap = 8;
    bool checker = false;
    Uint32 bg = 0x2b2f3a;
    std::string out;
    std::vector<std::string> files;
};

// The whole text must be a number within lo to hi: 12x fails because parsing stops before the end,
// and empty or overflowing text fails through ec. On failure out keeps its old value.
bool parseInt(std::string_view s, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) {
        return false;
    }
    out = v;
    return true;
}

// Options come first. The first argument without leading dashes is the output path, and whatever
// follows is an input file, dashes or not. An option that lacks its value at the end of the line
// falls through to the unknown option message. False also means that no output or no input was
// given.
bool parseArgs(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--cols" && i + 1 < argc) {
            if (!parseInt(argv[++i], 1, 64, o.cols)) {
                std::fprintf(stderr, "artsheet: --cols wants 1..64\n");
                return false;
            }
        } else if (a == "--cell" && i + 1 < argc) {
            const std::string_view v = argv[++i];
            const auto x = v.find('x');
            // Splits at the first x, so 320x200 gives 320 and 200, while 320x200x1 fails on its
            // second half.
            if (x == std::string_view::npos || !parseInt(v.substr(0, x), 8, 4096, o.cellW) ||
                !parseInt(v.substr(x + 1), 8, 4096, o.cellH)) {
                std::fprintf(stderr, "artsheet: --cell wants WxH, each 8..4096\n");
                return false;
            }
        } else if (a == "--gap" && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 256, o.gap)) {
                std::fprintf(stderr, "artsheet: --gap wants 0..256\n");
                return false;
            }
        } else if (a == "--bg" && i + 1 < argc) {
            const std::string_view v = argv[++i];
            if (v == "checker") {
                o.checker = true;
            } else {
                unsigned int c = 0;
                const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), c, 16);
                // The length test rejects short forms such as fff, which would otherwise be read
                // as 0x000fff.
                if (ec != std::errc() || end != v.data() + v.size() || v.size() != 6) {
                    std::fprintf(stderr, "artsheet: --bg wants RRGGBB or checker\n");
                    return false;
                }
                o.bg = c;
            }
        } else if (a.size() > 1 && a.substr(0, 2) == "--") {
            std::fprintf(stderr, "artsheet: unknown option %s\n", argv[i]);
            return false;
        } else {
            break;
        }
    }
    if (i >= argc) {
        return false;
    }
    o.out = argv[i++];
    for (; i < argc; ++i) {
        o.files.emplace_back(argv[i]);
    }
    return !o.files.empty();
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Returns null if the file can't be opened or parsed; the caller reports SDL's error text.
SurfacePtr loadSvg(const std::string& path, int w, int h) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) {
        return nullptr;
    }
    // The SVG loader reads the stream but leaves closing it to us.
    SurfacePtr s(IMG_LoadSizedSVG_RW(rw, w, h));
    SDL_RWclose(rw);
    return s;
}

// Converts 0xRRGGBB to the surface's own pixel layout, fully opaque. The narrowing casts drop the
// higher bytes, so 0x2b2f3a splits into 0x2b, 0x2f and 0x3a.
Uint32 rgb(const SDL_Surface* s, Uint32 hex) {
    return SDL_MapRGBA(s->format, static_cast<Uint8>(hex >> 16), static_cast<Uint8>(hex >> 8),
                       static_cast<Uint8>(hex), 255);
}

}  // namespace

// Exits with 2 for bad arguments or an oversized sheet and with 1 when loading, drawing or saving
// fails. The PNG is saved only after every picture is placed, so one unreadable input means no new
// sheet.
int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: artsheet [--cols N] [--cell WxH] [--gap N] [--bg RRGGBB|checker] OUT.png "
                     "FILE.svg...\n");
        return 2;
    }
    const int count = static_cast<int>(o.files.size());
    // Fewer files than columns shrink the sheet instead of leaving empty columns. Parsing
    // guarantees at least one file and one column, so the division below is never by zero. Rows
    // round up: 7 files in 6 columns give 12 / 6 = 2.
    const int cols = count < o.cols ? count : o.cols;
    const int rows = (count + cols - 1) / cols;
    const int kGap = o.gap;
    // There is a gap before the first cell and after each one, so six 200 wide cells with a gap of
    // 8 need 6 * 208 + 8 = 1256. The sums use long long so that the limit is tested before
    // anything is narrowed to int.
    const long long sheetW = static_cast<long long>(cols) * (o.cellW + kGap) + kGap;
    const long long sheetH = static_cast<long long>(rows) * (o.cellH + kGap) + kGap;
    if (sheetW > 16384 || sheetH > 16384) {
        std::fprintf(stderr, "artsheet: sheet would be %lldx%lld, too large\n", sheetW, sheetH);
        return 2;
    }

    SurfacePtr sheet(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(sheetW),
                                                    static_cast<int>(sheetH), 32,
                                                    SDL_PIXELFORMAT_RGBA32));
    if (!sheet) {
        std::fprintf(stderr, "artsheet: %s\n", SDL_GetError());
        return 1;
    }
    // This colour remains visible in the gaps and in unused cells of the last row.
    SDL_FillRect(sheet.get(), nullptr, rgb(sheet.get(), 0x15171d));

    for (int k = 0; k < count; ++k) {
        // With the default sizes and six columns, index 7 lands in column 1 of row 1, at 216, 216.
        const int cx = kGap + (k % cols) * (o.cellW + kGap);
        const int cy = kGap + (k / cols) * (o.cellH + kGap);
        SDL_Rect cell{cx, cy, o.cellW, o.cellH};
        if (o.checker) {
            // Transparency shows as a checkerboard, as in any image editor.
            constexpr int kSquare = 16;
            for (int y = 0; y < o.cellH; y += kSquare) {
                for (int x = 0; x < o.cellW; x += kSquare) {
                    // Squares are cut at the cell's edge so they don't spill into the gap: in a
                    // 200 wide cell the last one starts at 192 and is 8 wide.
                    SDL_Rect sq{cx + x, cy + y, SDL_min(kSquare, o.cellW - x),
                                SDL_min(kSquare, o.cellH - y)};
                    const bool dark = ((x / kSquare) + (y / kSquare)) % 2 == 0;
                    SDL_FillRect(sheet.get(), &sq, rgb(sheet.get(), dark ? 0x8d93a0 : 0xb8bdc8));
                }
            }
        } else {
            SDL_FillRect(sheet.get(), &cell, rgb(sheet.get(), o.bg));
        }

        SurfacePtr img = loadSvg(o.files[static_cast<std::size_t>(k)], o.cellW, o.cellH);
        if (!img) {
            std::fprintf(stderr, "artsheet: cannot load %s: %s\n",
                         o.files[static_cast<std::size_t>(k)].c_str(), SDL_GetError());
            return 1;
        }
        // Blending lets the cell's background show through transparent pixels.
        SDL_SetSurfaceBlendMode(img.get(), SDL_BLENDMODE_BLEND);
        const int w = SDL_min(img->w, o.cellW);
        const int h = SDL_min(img->h, o.cellH);
        // Centres the picture in its cell: one 160 wide in a 200 wide cell starts 20 in. The size
        // is capped at the cell's, so neighbours are never painted over.
        SDL_Rect dst{cx + (o.cellW - w) / 2, cy + (o.cellH - h) / 2, w, h};
        if (SDL_BlitScaled(img.get(), nullptr, sheet.get(), &dst) != 0) {
            std::fprintf(stderr, "artsheet: blit failed: %s\n", SDL_GetError());
            return 1;
        }
    }

    if (IMG_SavePNG(sheet.get(), o.out.c_str()) != 0) {
        std::fprintf(stderr, "artsheet: cannot write %s: %s\n", o.out.c_str(), SDL_GetError());
        return 1;
    }
    return 0;
}
