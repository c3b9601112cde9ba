// Compares two pictures of one size pixel by pixel: how many pixels differ at
// all, by more than 8 and by more than 32 in some channel, the largest and
// mean difference of a channel, and how many still differ by more than 32
// when a pixel may match any of B's within one pixel of it ("shifted"). ./bench
// compares the screens the OpenGL and the software renderer draw with it: GL
// places a copy at fractions of a pixel and filters it there, SDL's software
// renderer puts it at whole pixels, so sharp edges move by up to a pixel; the
// shifted count is what is left once that is allowed for.
//
//   kickabout_picture_diff A.png B.png
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kickabout_picture_diff A.png B.png\n");
    return 2;
  }
  SDL_Surface* loaded[2] = {IMG_Load(argv[1]), IMG_Load(argv[2])};
  SDL_Surface* s[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    if (!loaded[i]) {
      std::fprintf(stderr, "cannot read %s: %s\n", argv[1 + i], SDL_GetError());
      return 1;
    }
    s[i] = SDL_ConvertSurfaceFormat(loaded[i], SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded[i]);
    if (!s[i]) return 1;
  }
  if (s[0]->w != s[1]->w || s[0]->h != s[1]->h) {
    std::fprintf(stderr, "the pictures differ in size: %dx%d and %dx%d\n", s[0]->w, s[0]->h, s[1]->w, s[1]->h);
    return 1;
  }
  const int w = s[0]->w, h = s[0]->h;
  auto at = [&](int i, int x, int y) { return static_cast<const Uint8*>(s[i]->pixels) + y * s[i]->pitch + 4 * x; };
  auto diff = [](const Uint8* a, const Uint8* b) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[c] - b[c]));
    return most;
  };
  long long differ = 0, over8 = 0, over32 = 0, shifted = 0, sum = 0;
  int largest = 0;
  const long long pixels = static_cast<long long>(w) * h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Uint8* a = at(0, x, y);
      const Uint8* b = at(1, x, y);
      for (int c = 0; c < 3; ++c) sum += std::abs(a[c] - b[c]);
      const int most = diff(a, b);
      differ += most > 0;
      over8 += most > 8;
      over32 += most > 32;
      largest = std::max(largest, most);
      if (most <= 32) continue;
      int nearest = most;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
            nearest = std::min(nearest, diff(a, at(1, x + dx, y + dy)));
      shifted += nearest > 32;
    }
  }
  std::printf("pixels %lld differ %.3f %% over8 %.3f %% over32 %.3f %% shifted-over32 %.3f %% largest %d mean %.3f\n",
              pixels, 100.0 * differ / pixels, 100.0 * over8 / pixels, 100.0 * over32 / pixels,
              100.0 * shifted / pixels, largest, static_cast<double>(sum) / (3.0 * pixels));
  SDL_FreeSurface(s[0]);
  SDL_FreeSurface(s[1]);
  return 0;
}
