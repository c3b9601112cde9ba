#pragma once
/// Where a picture's textures come from: the file itself, the SVG rasterised,
/// or one of the build's drawings of it.
#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sdl/compositor.h"
#include "platform/sdl/texture_cache.h"

namespace kick {

class AssetStore;

/// Which texture of a picture: the file as it is, the SVG rasterised to a width
/// or a height, the build's drawing at the authored size, a copy made at the
/// exact pixel size a sprite is drawn at (mirrored, for a sprite drawn
/// flipped), or the build's drawing at one of the sizes the scenes show it at.
/// Interned path ids keep lookups free of allocations.
struct SpriteKey {
  enum Kind : int { kFile, kByWidth, kByHeight, kPrerendered, kFitted, kFittedFlipped, kPrerenderedAt };
  int path = 0;
  Kind kind = kFile;
  int w = 0, h = 0;
  bool operator==(const SpriteKey&) const = default;
};
struct SpriteKeyHash {
  std::size_t operator()(const SpriteKey& k) const {
    std::size_t v = static_cast<std::size_t>(k.path) * 0x9E3779B97F4A7C15ull;
    v ^= static_cast<std::size_t>(k.kind) + 0x632BE59BD9B4E019ull + (v << 6) + (v >> 2);
    v ^= static_cast<std::size_t>(k.w) * 0x85EBCA77C2B2AE63ull + (v << 6) + (v >> 2);
    v ^= static_cast<std::size_t>(k.h) * 0xC2B2AE3D27D4EB4Full + (v << 6) + (v >> 2);
    return v;
  }
};

class TurnedCache;

/// The textures a scene's pictures are drawn from, found or made at the size
/// they show at: the file, the SVG rasterised, the build's drawings, copies
/// made at a drawn size or turned by animation.
class PictureSource {
 public:
  using Tex = CachedTexture;
  /// The renderer is the caller's and must outlive the source; `ops` are the
  /// copies the frame being gathered has drawn so far.
  PictureSource(SDL_Renderer* renderer, const AssetStore& assets, LoadFailures& failures,
                const std::vector<DrawOp>& ops);
  ~PictureSource();
  PictureSource(const PictureSource&) = delete;
  PictureSource& operator=(const PictureSource&) = delete;

  /// Starts gathering frame `frame`.
  void BeginFrame(std::uint64_t frame);
  /// A new scene: lets go of every picture the last one showed.
  void LetGoAll();
  /// Ends the frame: `onScreen` are the copies on screen now; pictures long
  /// unused are let go.
  void EndFrame(const std::vector<DrawOp>& onScreen);

  /// Only the software renderer pays for scaling; a GPU scales for nothing.
  bool fitToSize() const { return fitToSize_; }
  /// Textures held right now.
  std::size_t size() const { return sprites_.size() + fitted_.size(); }
  /// See SceneDrawer::slowPictures.
  const std::vector<std::string>& slowPictures() const { return slowPictures_; }

  /// A picture at least `pw` x `ph` pixels large, or nullptr when it cannot load.
  const Tex* Picture(const std::string& path, float pw, float ph);
  /// `base` (the picture `path` as cached) copied once at exactly `w` x `h`
  /// pixels, so drawing it is a plain copy; nullptr where that does not pay.
  const Tex* Fitted(const std::string& path, const Tex& base, int w, int h, bool flipX = false);
  /// `base` drawn at `w` x `h` pixels, mirrored as asked and turned
  /// `degrees` counter-clockwise (rounded to a multiple of 4), once, into a copy
  /// just large enough (turned_cache.cpp); nullptr where that does not pay.
  const Tex* Turned(const std::string& path, const Tex& base, int w, int h, float degrees, bool flipX);
  /// Larger pictures are turned as they are drawn (a few, rarely).
  static constexpr int kMaxTurnedPixels = 320 * 320;
  /// The copy of `path` made at `w` x `h` already, or nullptr; found so, the
  /// picture it was made from is not needed (nor kept) for it.
  const Tex* FittedMade(const std::string& path, int w, int h, bool flipX = false);
  /// Width over height of a picture as drawn by its author; 0 when unknown.
  float NaturalAspect(const std::string& path);

 private:
  int PathId(const std::string& path);
  /// `base` copied once, unblended, into a new clear `tw` x `th` target
  /// texture (at `dst`, turned `angle` degrees clockwise and mirrored as
  /// asked; the whole texture when `dst` is null), which then blends when
  /// drawn; nullptr when the renderer refuses. Leaves the renderer's target
  /// and `base`'s blending as they were.
  TexturePtr CopyOnce(const Tex& base, int tw, int th, const SDL_Rect* dst, double angle, SDL_RendererFlip flip);
  /// Size of the build's drawing of an SVG at its authored size; 0 x 0 when the
  /// build made none or it turned out unusable.
  std::pair<int, int> PrerenderedSize(const std::string& svgPath);
  /// The build's drawing of an SVG, or nullptr (logged once, and the drawing is
  /// not tried again) when it cannot be decoded or uploaded.
  const Tex* Prerendered(const std::string& svgPath);
  /// The smallest of the build's drawings of an SVG at the scenes' sizes that
  /// covers `pw` x `ph` pixels without being more than twice as large, or
  /// nullptr when none does or the drawing at the authored size is nearer.
  /// One that cannot be decoded is logged once and never tried again; the
  /// next larger one, if any, serves instead.
  const Tex* PrerenderedAt(const std::string& svgPath, float pw, float ph);
  void LoadFailed(const std::string& what, const std::string& path);
  void NoteSlowPicture(std::string what);

  SDL_Renderer* renderer_;
  const AssetStore& assets_;
  LoadFailures& failures_;
  const std::vector<DrawOp>& ops_;
  std::uint64_t frame_ = 0;
  TextureCache<std::unordered_map<SpriteKey, Tex, SpriteKeyHash>> sprites_;
  // Exact-size copies are large and only worth keeping while drawn every
  // frame; they go after a short idle spell.
  TextureCache<std::unordered_map<SpriteKey, Tex, SpriteKeyHash>> fitted_;
  // The frame each exact size was last asked for; a copy is made only for a
  // size asked for two frames running, so a sprite that keeps changing size
  // never makes one a frame.
  std::unordered_map<SpriteKey, std::uint64_t, SpriteKeyHash> fittedAsked_;
  /// Copies turned by animation; made once, so using it asks for no memory.
  std::unique_ptr<TurnedCache> turned_;
  bool fitToSize_ = false;
  /// Pictures a copy at a drawn size was just made from: let go at the end of
  /// the frame unless the frame drew them too, so a picture decoded larger
  /// than it shows (the 1920x1080 drawing in a smaller window) is not kept
  /// beside its copy.
  std::vector<const SDL_Texture*> madeFrom_;
  /// The last texture serial handed out before this frame: a texture with a
  /// larger one was made this frame.
  std::uint64_t frameFirstSerial_ = 0;
  std::unordered_map<std::string, int> pathIds_;
  std::unordered_map<std::string, float> aspects_;
  std::unordered_map<std::string, std::pair<int, int>> prerendered_;
  /// The sizes the build drew each SVG at besides its own (prerendered/sizes.txt),
  /// smallest first; read on first use.
  std::unordered_map<std::string, std::vector<std::pair<int, int>>> prerenderedAt_;
  bool prerenderedAtRead_ = false;
  std::vector<std::string> slowPictures_;
};

}  // namespace kick
