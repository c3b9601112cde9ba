#include "platform/sdl/compositor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kick {

Compositor::Compositor(SDL_Renderer* renderer) : renderer_(renderer) {
  // The kept frame is drawn in the target's own pixel format, so SDL blends
  // into it exactly as it would into the target. A software renderer draws
  // into a window's surface, in the window's format, or into a surface of
  // the caller's, which the back ends make ARGB8888.
  if (SDL_Window* window = SDL_RenderGetWindow(renderer_)) keptFormat_ = SDL_GetWindowPixelFormat(window);
}

bool Compositor::FormatKeeps() const {
  return SDL_BITSPERPIXEL(keptFormat_) == 32 && SDL_ISPIXELFORMAT_PACKED(keptFormat_) &&
         SDL_PIXELLAYOUT(keptFormat_) == SDL_PACKEDLAYOUT_8888;
}

void Compositor::SetKeepsFrames(bool keep) {
  keepFrames_ = keep;
  keptValid_ = false;
  targetHoldsFrame_ = false;
  if (!keepFrames_) kept_.reset();
}

bool DrawOp::SameAs(const DrawOp& o) const {
  return texture == o.texture && serial == o.serial && part == o.part &&
         (!part || (src.x == o.src.x && src.y == o.src.y && src.w == o.src.w && src.h == o.src.h)) &&
         dst.x == o.dst.x && dst.y == o.dst.y && dst.w == o.dst.w && dst.h == o.dst.h && angle == o.angle &&
         flip == o.flip && r == o.r && g == o.g && b == o.b && a == o.a && blend == o.blend;
}

namespace {

/// SDL's software renderer turns or mirrors a copy through a picture of the
/// copy's whole size on screen, however little of it shows. One far larger
/// than the screen (sixteen times its area, and at least 2048 x 2048) is not
/// drawn rather than allocated.
bool TooLargeToTurn(SDL_Renderer* renderer, const SDL_FRect& dst) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return false;
  const double most = std::max(16.0 * w * h, 2048.0 * 2048.0);
  return !(static_cast<double>(dst.w) * dst.h <= most);
}

}  // namespace

void Compositor::Run(const DrawOp& op) {
  // An upright opaque flat rectangle is a fill, the same pixels as the white
  // texel stretched over it, without scaling a texture over its whole area
  // (26 ms for a full-screen loading panel in software). A fill draws at least
  // a pixel, a copy narrower than one draws none.
  if (op.serial == whiteSerial_ && op.a == 255 && op.angle == 0 && op.flip == SDL_FLIP_NONE && !op.part &&
      op.dst.w >= 1 && op.dst.h >= 1) {
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    Uint8 r = 0, g = 0, b = 0, a = 255;
    SDL_GetRenderDrawBlendMode(renderer_, &mode);
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, op.r, op.g, op.b, 255);
    SDL_RenderFillRectF(renderer_, &op.dst);
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    return;
  }
  if ((op.angle != 0 || op.flip != SDL_FLIP_NONE) && TooLargeToTurn(renderer_, op.dst)) return;
  SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
  SDL_SetTextureAlphaMod(op.texture, op.a);
  SDL_SetTextureBlendMode(op.texture, op.blend);
  SDL_RenderCopyExF(renderer_, op.texture, op.part ? &op.src : nullptr, &op.dst, op.angle, nullptr, op.flip);
}

namespace {

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool Holds(const SDL_Rect& outer, const SDL_Rect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}
long long Area(const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; }

/// A flat colour: one texel, upright, unflipped.
bool IsFlat(const DrawOp& op) {
  return op.textureW == 1 && op.textureH == 1 && !op.part && op.angle == 0 && op.flip == SDL_FLIP_NONE;
}

/// Every pixel of `part` is written, unblended, by `op` alone.
bool CoversWhole(const DrawOp& op, const SDL_Rect& part) {
  return op.blend == SDL_BLENDMODE_NONE && op.a == 255 && op.clipExact && op.angle == 0 && op.flip == SDL_FLIP_NONE &&
         !IsFlat(op) && Holds(op.bounds, part);
}

/// Lays out one copy the way SDL's software renderer will draw it: it cuts
/// the destination to whole pixels by truncation; an upright, unflipped copy
/// goes down inside that rectangle, any other is turned and mirrored into a
/// picture of its own first and lands within the circle about the
/// rectangle's centre. Plain copies at their own size and turned or flipped
/// ones (their last step is such a copy) come out the same through a clip
/// rectangle. SDL's scaling starts from the clipped edge, so a scaled copy is
/// exact only when drawn whole, except a flat colour (one texel), which is
/// drawn into the clipped rectangle itself.
void LayOut(DrawOp& op, int targetW, int targetH) {
  if (!(std::fabs(op.dst.x) < 1e8f && std::fabs(op.dst.y) < 1e8f && op.dst.w < 1e8f && op.dst.h < 1e8f)) {
    // Beyond what an int holds: SDL's own cut to whole pixels is anyone's
    // guess, so the copy may touch anything.
    op.bounds = {0, 0, targetW, targetH};
    op.clipExact = false;
    return;
  }
  const int x = static_cast<int>(op.dst.x), y = static_cast<int>(op.dst.y);
  const int w = static_cast<int>(op.dst.w), h = static_cast<int>(op.dst.h);
  const bool plain = op.flip == SDL_FLIP_NONE && std::fmod(op.angle, 360.0) == 0;
  SDL_Rect b;
  if (plain) {
    b = {x, y, w, h};
    const int sw = op.part ? op.src.w : op.textureW, sh = op.part ? op.src.h : op.textureH;
    op.clipExact = (sw == w && sh == h) || IsFlat(op);
  } else {
    const double cx = x + w / 2.0, cy = y + h / 2.0, reach = std::hypot(w, h) / 2 + 3;
    b = {static_cast<int>(std::floor(cx - reach)), static_cast<int>(std::floor(cy - reach)),
         static_cast<int>(std::ceil(2 * reach)) + 1, static_cast<int>(std::ceil(2 * reach)) + 1};
    op.clipExact = true;
  }
  const SDL_Rect screen{0, 0, targetW, targetH};
  if (w <= 0 || h <= 0 || !SDL_IntersectRect(&b, &screen, &op.bounds)) op.bounds = {0, 0, 0, 0};
}

}  // namespace

void Compositor::AddDirty(SDL_Rect r) {
  if (r.w <= 0 || r.h <= 0) return;
  // Overlapping parts become one, so no pixel is drawn twice for them.
  for (int i = 0; i < dirtyCount_;) {
    if (Overlap(dirty_[i], r)) {
      r = Union(r, dirty_[i]);
      dirty_[i] = dirty_[--dirtyCount_];
      i = 0;
    } else {
      ++i;
    }
  }
  if (dirtyCount_ < kMaxDirty) {
    dirty_[dirtyCount_++] = r;
    return;
  }
  // Full: into the part it grows least. Parts may then overlap, which costs
  // only time: each part is drawn afresh from the bottom.
  int best = 0;
  long long growth = -1;
  for (int i = 0; i < dirtyCount_; ++i) {
    const long long g = Area(Union(dirty_[i], r)) - Area(dirty_[i]);
    if (growth < 0 || g < growth) {
      growth = g;
      best = i;
    }
  }
  dirty_[best] = Union(dirty_[best], r);
}

bool Compositor::RenderKept(std::vector<DrawOp>& ops, const std::vector<DrawOp>& lastOps) {
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  // A window's surface keeps the last frame itself: it is the kept frame.
  const bool direct = targetKeepsPixels_ && !target;
  if (direct) {
    kept_.reset();
    if (!targetHoldsFrame_ || keptW_ != w || keptH_ != h) keptValid_ = false;
    keptW_ = w;
    keptH_ = h;
  } else if (!kept_ || keptW_ != w || keptH_ != h) {
    kept_.reset(SDL_CreateTexture(renderer_, keptFormat_, SDL_TEXTUREACCESS_TARGET, w, h));
    keptW_ = w;
    keptH_ = h;
    keptValid_ = false;
    if (!kept_) return false;
    SDL_SetTextureBlendMode(kept_.get(), SDL_BLENDMODE_NONE);
  }
  for (DrawOp& op : ops) LayOut(op, w, h);

  // What changed since the last frame: the copies between the longest run
  // alike at the start and the longest alike at the end, where they were and
  // where they are. Copies alike on both sides cover the same pixels the same
  // way, so everywhere else the kept frame is already right.
  bool whole = !keptValid_;
  dirtyCount_ = 0;
  if (!whole) {
    const std::size_t n0 = lastOps.size(), n1 = ops.size(), n = std::min(n0, n1);
    std::size_t head = 0, tail = 0;
    while (head < n && ops[head].SameAs(lastOps[head])) ++head;
    while (tail < n - head && ops[n1 - 1 - tail].SameAs(lastOps[n0 - 1 - tail])) ++tail;
    if (n0 == n1) {
      for (std::size_t i = head; i < n1 - tail; ++i) {
        if (ops[i].SameAs(lastOps[i])) continue;
        AddDirty(lastOps[i].bounds);
        AddDirty(ops[i].bounds);
      }
    } else {
      for (std::size_t i = head; i < n0 - tail; ++i) AddDirty(lastOps[i].bounds);
      for (std::size_t i = head; i < n1 - tail; ++i) AddDirty(ops[i].bounds);
    }
    // A scaled copy that reaches into a changed part is drawn whole there.
    for (bool grown = true; grown;) {
      grown = false;
      for (const DrawOp& op : ops) {
        if (op.clipExact || op.bounds.w <= 0) continue;
        for (int i = 0; i < dirtyCount_; ++i) {
          if (Overlap(dirty_[i], op.bounds) && !Holds(dirty_[i], op.bounds)) {
            dirty_[i] = Union(dirty_[i], op.bounds);
            grown = true;
          }
        }
      }
    }
    long long area = 0;
    for (int i = 0; i < dirtyCount_; ++i) area += Area(dirty_[i]);
    // Past half the screen, parts drawn over each other cost more than the whole.
    if (area * 2 > static_cast<long long>(w) * h) whole = true;
    stats_.redrawnPixels = area;
  }

  if (!direct && SDL_SetRenderTarget(renderer_, kept_.get()) != 0) return false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (whole) {
    SDL_RenderClear(renderer_);
    for (const DrawOp& op : ops) Run(op);
    stats_.redrawnPixels = static_cast<long long>(w) * h;
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    for (int i = 0; i < dirtyCount_; ++i) {
      const SDL_Rect& part = dirty_[i];
      SDL_RenderSetClipRect(renderer_, &part);
      SDL_RenderFillRect(renderer_, &part);
      // What lies under an opaque copy that fills the whole part never shows.
      std::size_t from = 0;
      for (std::size_t k = ops.size(); k-- > 0;)
        if (CoversWhole(ops[k], part)) {
          from = k;
          break;
        }
      for (std::size_t k = from; k < ops.size(); ++k) {
        const DrawOp& op = ops[k];
        if (!Overlap(op.bounds, part)) continue;
        if (IsFlat(op)) {
          // A flat colour is the same texel everywhere; SDL's scaling would
          // cut a one-texel source down to nothing, so it gets the part
          // itself as its rectangle.
          DrawOp cut = op;
          SDL_Rect in;
          SDL_IntersectRect(&op.bounds, &part, &in);
          cut.dst = {static_cast<float>(in.x), static_cast<float>(in.y), static_cast<float>(in.w),
                     static_cast<float>(in.h)};
          Run(cut);
        } else {
          Run(op);
        }
      }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  }
  stats_.whole = whole;
  if (direct) {
    keptValid_ = true;
    targetHoldsFrame_ = true;
    return true;
  }
  if (SDL_SetRenderTarget(renderer_, target) != 0 || SDL_RenderCopy(renderer_, kept_.get(), nullptr, nullptr) != 0) {
    // The kept frame may be half drawn: this frame goes down directly, the
    // next from the start.
    SDL_SetRenderTarget(renderer_, target);
    keptValid_ = false;
    return false;
  }
  keptValid_ = true;
  return true;
}

void Compositor::Render(std::vector<DrawOp>& ops, const std::vector<DrawOp>& lastOps) {
  stats_ = {static_cast<int>(ops.size()), true, 0};
  if (keepFrames_ && RenderKept(ops, lastOps)) return;
  keptValid_ = false;
  targetHoldsFrame_ = false;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  for (const DrawOp& op : ops) Run(op);
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) stats_.redrawnPixels = static_cast<long long>(w) * h;
}

}  // namespace kick
