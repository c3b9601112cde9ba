#include "platform/sdl/drawer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/layout.h"
#include "platform/object.h"
#include "platform/ui.h"

namespace kick {

namespace {

/// Pressed buttons shrink a little and darken; disabled ones dim.
constexpr float kPressedScale = 0.94f;
constexpr float kPressedShade = 0.8f;
constexpr float kDisabledShade = 0.55f;
constexpr float kDisabledAlpha = 0.75f;

std::uint8_t Scale8(std::uint8_t v, float f) {
  return static_cast<std::uint8_t>(std::clamp(std::lround(v * f), 0L, 255L));
}

Color Shaded(Color c, float shade, float alpha) {
  return {Scale8(c.r, shade), Scale8(c.g, shade), Scale8(c.b, shade), Scale8(c.a, alpha)};
}

/// The texels of a `w` x `h` texture that a part given in fractions covers; at
/// least one texel, never beyond the texture.
SDL_Rect TexelRect(const Rect& part, int w, int h) {
  auto edge = [](float f, int n) {
    if (!std::isfinite(f)) return 0;
    return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(n)));
  };
  const int x0 = std::min(edge(part.x, w), w - 1), y0 = std::min(edge(part.y, h), h - 1);
  const int x1 = std::max(edge(part.x + part.w, w), x0 + 1), y1 = std::max(edge(part.y + part.h, h), y0 + 1);
  return {x0, y0, x1 - x0, y1 - y0};
}

/// The pixel size and outline pixels a text is drawn with on `screen`.
std::pair<int, int> TextPixels(const Text& t, const Screen& screen) {
  const int px = RoundToInt(t.fontSize * screen.scale, 1, 1000);
  const int outline = t.outline > 0 ? RoundToInt(t.outline * screen.scale, 1, 100) : 0;
  return {px, outline};
}

}  // namespace

SceneDrawer::~SceneDrawer() = default;

SceneDrawer::SceneDrawer(SDL_Renderer* renderer, const AssetStore& assets, Log& log)
    : renderer_(renderer),
      assets_(assets),
      log_(log),
      compositor_(renderer),
      failures_(log),
      pictures_(renderer, assets, failures_, ops_),
      text_(renderer, assets, failures_) {
  compositor_.SetKeepsFrames(pictures_.fitToSize() && compositor_.FormatKeeps());
}

void SceneDrawer::SetKeepsFrames(bool keep) { compositor_.SetKeepsFrames(keep && pictures_.fitToSize()); }

SDL_Texture* SceneDrawer::White() {
  if (white_) return white_.get();
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_RGBA32));
  if (!s) return nullptr;
  SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
  white_.reset(SDL_CreateTextureFromSurface(renderer_, s.get()));
  if (white_) SDL_SetTextureBlendMode(white_.get(), SDL_BLENDMODE_BLEND);
  whiteSerial_ = NextTextureSerial();
  compositor_.SetFlatSerial(whiteSerial_);
  return white_.get();
}

void SceneDrawer::Blit(const Screen& screen, const Tex* tex, const SDL_Rect* src, const Rect& canvasRect,
                       float degrees, Color color, bool flipX, bool opaque) {
  DrawOp op;
  if (tex && tex->texture) {
    op.texture = tex->texture.get();
    op.serial = tex->serial;
    op.textureW = tex->w;
    op.textureH = tex->h;
  } else {
    op.texture = White();
    op.serial = whiteSerial_;
    op.textureW = op.textureH = 1;
    src = nullptr;
    opaque = false;
  }
  if (!op.texture || color.a == 0 || !(canvasRect.w > 0) || !(canvasRect.h > 0)) return;
  const Rect p = screen.CanvasToPixels(canvasRect);
  op.dst = {p.x, p.y, p.w, p.h};
  if (src) {
    op.part = true;
    op.src = *src;
  }
  op.r = color.r;
  op.g = color.g;
  op.b = color.b;
  op.a = color.a;
  op.blend = opaque && color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
  // SDL turns clockwise on a y-down screen; the game's angles run counter-clockwise.
  op.angle = -degrees;
  op.flip = flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
  ops_.push_back(op);
}

void SceneDrawer::DrawWorld(const Engine& engine, const Screen& screen) {
  using Item = WorldItem;
  std::vector<Item>& items = worldItems_;
  items.clear();
  for (const auto& o : engine.objects()) {
    if (o->pendingRemoval() || !o->activeInHierarchy()) continue;
    for (const auto& c : o->components())
      if (auto* r = dynamic_cast<const SpriteRenderer*>(c.get()); r && r->enabled() && !r->sprite.empty())
        items.push_back({r, o.get(), static_cast<int>(items.size())});
  }
  // Ties keep scene order. (std::stable_sort would do that too, but it asks
  // for a buffer every frame.)
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.r->order < b.r->order || (a.r->order == b.r->order && a.index < b.index);
  });
  const Rect view = screen.visibleWorld();
  for (const Item& it : items) {
    const Vec2 at = it.o->position().xy() + it.r->offset;
    Vec2 size{std::fabs(it.r->size.x), std::fabs(it.r->size.y)};
    if (it.r->coverScreen) size = size * CoverScale(size, at, it.o->rotation(), view);
    const float w = size.x * kPixelsPerUnit, h = size.y * kPixelsPerUnit;
    if (!(w > 0) || !(h > 0)) continue;
    const Vec2 c = screen.WorldToCanvas(at);
    Rect canvasRect{c.x - w / 2, c.y - h / 2, w, h};
    float degrees = it.o->rotation() + it.r->turn;
    const bool upright = std::fmod(degrees, 360.0f) == 0;
    // Off screen (turned, it reaches no further than its diagonal): nothing to
    // draw, and nothing to rasterise for it.
    Rect px = screen.CanvasToPixels(canvasRect);
    if (!upright) {
      const float d = std::hypot(px.w, px.h);
      px = {px.x + px.w / 2 - d / 2, px.y + px.h / 2 - d / 2, d, d};
    }
    if (!(px.x < screen.pixelWidth && px.y < screen.pixelHeight && px.x + px.w > 0 && px.y + px.h > 0)) continue;
    // Drawn upright, a copy at the drawn size (mirrored, for a flipped sprite)
    // turns every frame's scaling into a plain copy. SDL draws the
    // rectangle's whole pixels.
    bool flip = it.r->flipX;
    const Rect exact = screen.CanvasToPixels(canvasRect);
    const int exactW = ToInt(exact.w), exactH = ToInt(exact.h);
    const Tex* t = upright ? pictures_.FittedMade(it.r->sprite.path, exactW, exactH, flip) : nullptr;
    if (t) {
      flip = false;
    } else {
      t = pictures_.Picture(it.r->sprite.path, w * screen.scale, h * screen.scale);
      if (!t) continue;
      if (const Tex* f = upright ? pictures_.Fitted(it.r->sprite.path, *t, exactW, exactH, flip) : nullptr) {
        t = f;
        flip = false;
      } else if (!upright && it.r->turn != 0) {
        // Turned by animation: through copies turned once (turned_cache.cpp),
        // drawn one to one about the same centre.
        if (const Tex* turned = pictures_.Turned(it.r->sprite.path, *t, exactW, exactH, degrees, flip)) {
          // Half a pixel over, so the cut to whole pixels keeps the copy's size.
          const float cw = (static_cast<float>(turned->w) + 0.5f) / screen.scale;
          const float ch = (static_cast<float>(turned->h) + 0.5f) / screen.scale;
          canvasRect = {c.x - cw / 2, c.y - ch / 2, cw, ch};
          t = turned;
          flip = false;
          degrees = 0;
        }
      }
    }
    Blit(screen, t, nullptr, canvasRect, degrees, it.r->color, flip, t->opaque);
  }
}

void SceneDrawer::DrawSlider(const Screen& screen, const Slider& s, const Rect& r, float shade) {
  const float t = std::clamp(s.normalized(), 0.0f, 1.0f);
  const Color shadeOnly = Shaded(Color{}, shade, 1);
  const Tex* track = pictures_.Picture(s.track.path, r.w * screen.scale, r.h * screen.scale);
  if (track) Blit(screen, track, nullptr, r, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, r.Grown(0, -r.h * 0.3f), 0, Shaded({40, 44, 52, 220}, shade, 1), false);

  if (t > 0) {
    const Rect filled{r.x, r.y, r.w * t, r.h};
    const Tex* fill = pictures_.Picture(s.fill.path, r.w * screen.scale, r.h * screen.scale);
    if (fill) {
      // The fill picture is cut, not squeezed, so its ends keep their shape.
      const SDL_Rect src{0, 0, RoundToInt(fill->w * t, 1, fill->w), fill->h};
      Blit(screen, fill, &src, filled, 0, shadeOnly, false);
    } else {
      Blit(screen, nullptr, nullptr, filled.Grown(0, -r.h * 0.3f), 0, Shaded({70, 180, 255, 255}, shade, 1), false);
    }
  }

  const float k = r.h * 1.3f;
  const Rect knobRect{r.x + r.w * t - k / 2, r.y + r.h / 2 - k / 2, k, k};
  const Tex* knob = pictures_.Picture(s.knob.path, k * screen.scale, k * screen.scale);
  if (knob) Blit(screen, knob, nullptr, knobRect, 0, shadeOnly, false);
  else Blit(screen, nullptr, nullptr, knobRect, 0, Shaded({245, 245, 245, 255}, shade, 1), false);
}

void SceneDrawer::DrawText(const Screen& screen, const Text& t, const Rect& r, float shade, float alpha) {
  if (t.text().empty() || !(t.fontSize > 0)) return;
  const auto [px, outline] = TextPixels(t, screen);
  const Tex* tex = text_.TextTexture(t, px, outline, frame_);
  if (!tex) return;
  // Work in output pixels so the glyphs land on whole pixels and stay crisp.
  const Rect box = screen.CanvasToPixels(r);
  const float w = static_cast<float>(tex->w), h = static_cast<float>(tex->h);
  float x = t.align == TextAlign::Left ? box.x : t.align == TextAlign::Right ? box.x + box.w - w : box.x + (box.w - w) / 2;
  float y = box.y + (box.h - h) / 2;
  const Color c = Shaded(Color{255, 255, 255, t.color.a}, shade, alpha);
  DrawOp op;
  op.texture = tex->texture.get();
  op.serial = tex->serial;
  op.textureW = tex->w;
  op.textureH = tex->h;
  op.dst = {std::round(x), std::round(y), w, h};
  op.r = c.r;
  op.g = c.g;
  op.b = c.b;
  op.a = c.a;
  ops_.push_back(op);
}

void SceneDrawer::DrawUi(const Engine& engine, const Screen& screen) {
  // Each element is laid out in its parent's rectangle as drawn, so whatever
  // sits on a pressed button shrinks and darkens with it.
  using Visual = UiVisual;
  std::vector<std::pair<const GameObject*, Visual>>& drawn = uiDrawn_;
  drawn.clear();
  for (const auto& op : engine.objects()) {
    const GameObject& o = *op;
    if (!o.ui() || o.pendingRemoval() || !o.activeInHierarchy()) continue;
    Visual parent{RootRect(*o.ui(), screen)};
    if (const GameObject* p = o.parent(); p && p->ui()) {
      // Parents come before their children, mostly just before.
      auto it = std::find_if(drawn.rbegin(), drawn.rend(), [p](const auto& d) { return d.first == p; });
      if (it == drawn.rend()) continue;  // the parent was not drawn, so neither is this
      parent = it->second;
    }
    Visual v = parent;
    v.rect = LayoutRect(*o.ui(), parent.rect);
    if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) {
      if (!b->interactable) {
        v.shade *= kDisabledShade;
        v.alpha *= kDisabledAlpha;
      } else if (b->pressed()) {
        v.rect = v.rect.ScaledAboutCenter(kPressedScale);
        v.shade *= kPressedShade;
      }
    }
    drawn.emplace_back(&o, v);

    for (const auto& c : o.components()) {
      if (!c->enabled()) continue;
      if (auto* im = dynamic_cast<const Image*>(c.get())) {
        const Color color = Shaded(im->color, v.shade, v.alpha);
        if (im->sprite.empty()) {
          Blit(screen, nullptr, nullptr, v.rect, o.rotation(), color, false);
          continue;
        }
        const ImageFit fit = im->shownFit();
        const FittedPicture fp =
            FitPicture(fit, fit == ImageFit::Stretch ? 0 : pictures_.NaturalAspect(im->sprite.path), v.rect);
        const bool upright = std::fmod(o.rotation(), 360.0f) == 0;
        const Rect exact = screen.CanvasToPixels(fp.dst);
        const int exactW = ToInt(exact.w), exactH = ToInt(exact.h);
        // The whole picture shown (a part of it is cut from the texture).
        const bool wholePart = fp.part.x <= 0 && fp.part.y <= 0 && fp.part.x + fp.part.w >= 1 && fp.part.y + fp.part.h >= 1;
        if (const Tex* f = wholePart && upright ? pictures_.FittedMade(im->sprite.path, exactW, exactH) : nullptr) {
          Blit(screen, f, nullptr, fp.dst, o.rotation(), color, false, f->opaque);
          continue;
        }
        // Rasterised at the whole picture's size, so a cropped cover is as sharp as the rest.
        const Tex* t = pictures_.Picture(im->sprite.path, fp.fullW * screen.scale, fp.fullH * screen.scale);
        if (!t) continue;
        const SDL_Rect src = TexelRect(fp.part, t->w, t->h);
        const bool whole = src.x == 0 && src.y == 0 && src.w == t->w && src.h == t->h;
        if (whole && upright) {
          if (const Tex* f = pictures_.Fitted(im->sprite.path, *t, exactW, exactH)) t = f;
        }
        Blit(screen, t, whole ? nullptr : &src, fp.dst, o.rotation(), color, false, t->opaque);
      } else if (auto* sl = dynamic_cast<const Slider*>(c.get())) {
        DrawSlider(screen, *sl, v.rect, v.shade);
      } else if (auto* tx = dynamic_cast<const Text*>(c.get())) {
        DrawText(screen, *tx, v.rect, v.shade, v.alpha);
      }
    }
  }

  // The keyboard and gamepad focus: a white frame with a dark edge around the
  // focused element as drawn (pressed, it shrinks with it). It is never under a
  // panel, so it goes over everything.
  const GameObject* focused = engine.focus().shown() ? engine.focus().Current(engine, screen) : nullptr;
  for (const auto& [o, v] : drawn) {
    if (o != focused) continue;
    const float k = o->GetComponent<Slider>() ? v.rect.h * 0.65f : 0;  // round a slider's knob at either end
    for (const auto& [grow, width, color] : {std::tuple{4.0f, 11.0f, Color{8, 12, 28, 255}}, {4.0f, 7.0f, Color{}}}) {
      const Rect r = v.rect.Grown(grow + k, grow + k * 0.25f);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y - width, r.w + 2 * width, width}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y + r.h, r.w + 2 * width, width}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x - width, r.y, width, r.h}, 0, color, false);
      Blit(screen, nullptr, nullptr, {r.x + r.w, r.y, width, r.h}, 0, color, false);
    }
    break;
  }
}

void SceneDrawer::Gather(const Engine& engine, const Screen& screen) {
  ++frame_;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  ops_.clear();
  pictures_.BeginFrame(frame_);
  if (engine.activeScene() != scene_) {
    // A new scene: what the screens before it showed goes before its first
    // frame loads its own pictures, so two screens' pictures are never held
    // at once. A picture the two share is decoded again.
    scene_ = engine.activeScene();
    pictures_.LetGoAll();
    text_.Evict(frame_, 0);
  }
  DrawWorld(engine, screen);
  DrawUi(engine, screen);
}

void SceneDrawer::Draw(const Engine& engine, const Screen& screen) {
  Gather(engine, screen);
  compositor_.Render(ops_, lastOps_);
  // Drawn but perhaps never presented (a screenshot): what the window shows
  // is not known any more.
  shown_.Forget();
  Finish(true);
}

bool SceneDrawer::DrawChanged(const Engine& engine, const Screen& screen) {
  Gather(engine, screen);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (shown_.Shows(ops_, lastOps_, w, h)) {
    // Nothing drawn; the textures of the frame on screen were all looked up
    // again, so none is let go while it shows.
    // The last frame's copies stay the ones to compare with (they hold
    // where they were laid out).
    compositor_.NoteUnchanged(static_cast<int>(ops_.size()));
    Finish(false);
    return false;
  }
  compositor_.Render(ops_, lastOps_);
  shown_.Presented(w, h);
  Finish(true);
  return true;
}

void SceneDrawer::Finish(bool drawn) {
  // The copies are compared with the next frame's; the textures they name
  // stay alive until then, as they were just drawn.
  if (drawn) std::swap(ops_, lastOps_);
  pictures_.EndFrame(lastOps_);
  text_.Evict(frame_, kEvictAfterFrames);
}

}  // namespace kick
