// The touch controls drawn in software with 4 x 4 coverage. Each view is
// rendered into a layer of its own (its shapes in order, then its label),
// takes its glow or shadow from a blurred copy of the layer's alpha, and is
// blended over the picture at the view's opacity.
#include "phone/touch_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "app/lu_ui.h"

namespace {

constexpr float kMaxScale = 16;      // pixels per point
constexpr float kMaxViewScale = 4;   // a view's own scale round its centre
constexpr double kPi = 3.14159265358979323846;

uint32_t channel(uint32_t w, int k) { return (w >> (8 * k)) & 0xFF; }
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }

// A shape in its view's points; a stroke lies centred on the outline.
enum Kind { shape_circle, shape_segment, shape_rounded };
struct Shape {
  Kind kind;
  float x0, y0, x1, y1;  // circle: centre and radius (x1); segment: its ends; rounded: x, y, w, h
  float radius;          // a rounded rectangle's corners
  float stroke;          // width; 0 fills (a segment is always stroked)
  uint32_t colour;
  bool operator==(const Shape&) const = default;
};

float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance in points from the shape's edge, negative inside.
float distance(const Shape& s, float x, float y) {
  float d = 0;
  switch (s.kind) {
    case shape_circle:
      d = length(x - s.x0, y - s.y0) - s.x1;
      break;
    case shape_segment: {
      const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
      const float t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0f, 1.0f) : 0.0f;
      return length(x - (s.x0 + t * dx), y - (s.y0 + t * dy)) - s.stroke / 2;
    }
    case shape_rounded: {
      const float hw = s.x1 / 2, hh = s.y1 / 2, r = std::min({s.radius, hw, hh});
      const float qx = std::fabs(x - (s.x0 + hw)) - hw + r, qy = std::fabs(y - (s.y0 + hh)) - hh + r;
      d = length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
      break;
    }
  }
  return s.stroke > 0 ? std::fabs(d) - s.stroke / 2 : d;
}

// A shape's bounding box in its view's points.
struct Box {
  float x0, y0, x1, y1;
};
Box bounds(const Shape& s) {
  const float hw = s.stroke / 2;
  switch (s.kind) {
    case shape_circle:
      return {s.x0 - s.x1 - hw, s.y0 - s.x1 - hw, s.x0 + s.x1 + hw, s.y0 + s.x1 + hw};
    case shape_segment:
      return {std::min(s.x0, s.x1) - hw, std::min(s.y0, s.y1) - hw, std::max(s.x0, s.x1) + hw,
              std::max(s.y0, s.y1) + hw};
    case shape_rounded:
      break;
  }
  return {s.x0 - hw, s.y0 - hw, s.x0 + s.x1 + hw, s.y0 + s.y1 + hw};
}

// A text centred in a box of its view, size points tall.
struct Label {
  const char* text;
  float size;
  float x, y, w, h;
  const uint8_t* ink;
};

struct View {
  float w, h;                // bounds in points
  float cx, cy, deg, scale;  // centre on the surface; rotation and scale round it
  float alpha;
  const Shape* shapes;
  int count;
  const Label* label;        // or null
  uint32_t shadow;           // colour, the shadow's opacity as alpha; 0: none
  float shadow_radius;       // points
};

struct Picture {
  uint8_t* p;
  int32_t w, h;
  double scale;
};

// Three running means of radius r along a line, zero beyond its ends: close
// to a gaussian of variance r (r + 1).
void blur_line(float* a, ptrdiff_t step, int64_t n, int64_t r, std::vector<double>& prefix) {
  prefix.resize(size_t(n) + 1);
  for (int pass = 0; pass < 3; pass++) {
    prefix[0] = 0;
    for (int64_t i = 0; i < n; i++) prefix[size_t(i) + 1] = prefix[size_t(i)] + a[i * step];
    for (int64_t i = 0; i < n; i++) {
      const int64_t lo = std::max<int64_t>(i - r, 0), hi = std::min<int64_t>(i + r, n - 1);
      a[i * step] = float((prefix[size_t(hi) + 1] - prefix[size_t(lo)]) / double(2 * r + 1));
    }
  }
}

// The shadow's blur (gaussian of sigma = radius / 2) as the three means' radius.
int64_t blur_radius(float radius_px) {
  const double sigma = radius_px / 2.0;
  return std::max<int64_t>(1, std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2));
}

// What a view's layer was rendered from.
struct LayerKey {
  float w, h, cx, cy, deg, scale;
  std::vector<Shape> shapes;
  std::string text;
  uint32_t shadow;
  float shadow_radius;
  int32_t pic_w, pic_h;
  double k;
  bool operator==(const LayerKey&) const = default;
};
// A view rendered with its glow or shadow at its place on the picture; a
// view drawn again as it was reuses it.
struct Slot {
  bool valid = false;
  LayerKey from;
  int64_t X0 = 0, Y0 = 0, lw = 0, lh = 0;
  std::vector<uint32_t> px;
};
Slot s_pedal, s_wheel, s_pause, s_note;

LayerKey key_of(const Picture& pic, const View& v) {
  const std::vector<Shape> shapes(v.shapes, v.shapes + std::min(v.count, 8));
  const char* text = v.label && v.label->text ? v.label->text : "";
  return LayerKey{v.w, v.h, v.cx, v.cy, v.deg, v.scale, shapes, text, v.shadow, v.shadow_radius,
                  pic.w, pic.h, pic.scale};
}

// Renders a view into its slot: shapes, label, then glow or shadow. False
// when none of it lies on the picture.
bool render(const Picture& pic, const View& v, Slot& slot) {
  const double k = pic.scale;
  const double th = v.deg * kPi / 180, c = std::cos(th), s = std::sin(th);
  // The shapes' boxes, and how far from the centre they reach (a label may
  // fill the view).
  Box box[8];
  const int count = std::min(v.count, 8);
  double far = v.label ? INFINITY : 0;
  for (int n = 0; n < count; n++) {
    box[n] = bounds(v.shapes[n]);
    const double fx = std::max(std::fabs(box[n].x0 - v.w / 2), std::fabs(box[n].x1 - v.w / 2));
    const double fy = std::max(std::fabs(box[n].y0 - v.h / 2), std::fabs(box[n].y1 - v.h / 2));
    far = std::max(far, std::sqrt(fx * fx + fy * fy));
  }
  const double hx = std::min((std::fabs(c) * v.w + std::fabs(s) * v.h) / 2, far) * v.scale * k + 1;
  const double hy = std::min((std::fabs(s) * v.w + std::fabs(c) * v.h) / 2, far) * v.scale * k + 1;
  const int64_t rb = v.shadow ? blur_radius(float(v.shadow_radius * k)) : 0;
  const int64_t reach = v.shadow ? 3 * rb + 1 : 0;

  // The layer: the view's box on the picture, no further outside it than a
  // shadow reaches.
  const double bx0 = std::max(v.cx * k - hx - double(reach), -double(reach));
  const double bx1 = std::min(v.cx * k + hx + double(reach), double(pic.w) + double(reach));
  const double by0 = std::max(v.cy * k - hy - double(reach), -double(reach));
  const double by1 = std::min(v.cy * k + hy + double(reach), double(pic.h) + double(reach));
  if (!(bx0 < bx1) || !(by0 < by1)) return false;
  const int64_t X0 = int64_t(std::floor(bx0)), Y0 = int64_t(std::floor(by0));
  const int64_t lw = int64_t(std::ceil(bx1)) - X0, lh = int64_t(std::ceil(by1)) - Y0;
  slot.X0 = X0, slot.Y0 = Y0, slot.lw = lw, slot.lh = lh;
  std::vector<uint32_t>& layer = slot.px;
  layer.assign(size_t(lw) * size_t(lh), 0);

  // Picture pixels to view points: the pixel's centre, one pixel's step
  // along x and y, and how far a pixel's corners lie from its centre.
  const double f = 1 / (k * v.scale);
  const double ax = c * f, ay = -s * f, bx = s * f, by = c * f, corner = 0.7072 * f;
  for (int64_t j = 0; j < lh; j++) {
    const double X = (double(X0) + 0.5) / k - v.cx, Y = (double(Y0 + j) + 0.5) / k - v.cy;
    double lx = (X * c + Y * s) / v.scale + v.w / 2 - ax, ly = (-X * s + Y * c) / v.scale + v.h / 2 - ay;
    for (int64_t i = 0; i < lw; i++) {
      lx += ax, ly += ay;
      if (lx < -corner || ly < -corner || lx > v.w + corner || ly > v.h + corner) continue;
      uint32_t& out = layer[size_t(j * lw + i)];
      for (int n = 0; n < count; n++) {
        const Shape& sh = v.shapes[n];
        if (lx < box[n].x0 - corner || ly < box[n].y0 - corner || lx > box[n].x1 + corner || ly > box[n].y1 + corner)
          continue;
        const float d = distance(sh, float(lx), float(ly));
        if (d > corner) continue;
        int cover = 16;
        if (d >= -corner) {
          cover = 0;
          for (int q = 0; q < 16; q++) {
            const double ox = ((q & 3) + 0.5) / 4 - 0.5, oy = ((q >> 2) + 0.5) / 4 - 0.5;
            cover += distance(sh, float(lx + ox * ax + oy * bx), float(ly + ox * ay + oy * by)) <= 0;
          }
        }
        const uint32_t a = (channel(sh.colour, 3) * uint32_t(cover) + 8) / 16;
        if (a) out = ui_blend(out, channel(sh.colour, 0), channel(sh.colour, 1), channel(sh.colour, 2), a);
      }
    }
  }

  lu_ui_image img{layer.data(), int32_t(lw), int32_t(lh)};
  if (v.label && v.label->text) {
    const Label& L = *v.label;
    const long size = std::lround(L.size * k * v.scale);
    // The box's centre column and the text's top, on the picture.
    const double mx = L.x + L.w / 2 - v.w / 2, ty = L.y + (L.h - L.size) / 2 - v.h / 2;
    const double sx = ((mx * c - ty * s) * v.scale + v.cx) * k, sy = ((mx * s + ty * c) * v.scale + v.cy) * k;
    const double tx = std::round(sx) - double(X0), top = std::round(sy) - double(Y0);
    if (size >= 1 && std::fabs(tx) < 1e6 && std::fabs(top) < 1e6)
      ui_text(&img, int32_t(tx), int32_t(top) + int32_t(size) * 30 / 40, int32_t(size), UI_CENTRE, L.ink, L.text);
  }

  if (v.shadow) {
    std::vector<float> a(layer.size());
    for (size_t i = 0; i < layer.size(); i++) a[i] = float(channel(layer[i], 3));
    std::vector<double> prefix;
    for (int64_t j = 0; j < lh; j++) blur_line(&a[size_t(j * lw)], 1, lw, rb, prefix);
    for (int64_t i = 0; i < lw; i++) blur_line(&a[size_t(i)], ptrdiff_t(lw), lh, rb, prefix);
    const double opacity = channel(v.shadow, 3) / 255.0;
    for (size_t i = 0; i < layer.size(); i++) {
      const long sa = std::min(255L, std::lround(a[i] * opacity));
      const uint32_t base = sa > 0 ? (v.shadow & 0xFFFFFFu) | uint32_t(sa) << 24 : 0;
      const uint32_t l = layer[i];
      layer[i] = channel(l, 3) ? ui_blend(base, channel(l, 0), channel(l, 1), channel(l, 2), channel(l, 3)) : base;
    }
  }
  return true;
}

void draw_view(const Picture& pic, const View& v, Slot& slot) {
  if (!(v.alpha > 0) || !std::isfinite(v.cx) || !std::isfinite(v.cy) || !std::isfinite(v.deg) || !(v.scale > 0) ||
      !(v.scale <= kMaxViewScale) || !(v.w > 0) || !(v.h > 0))
    return;
  LayerKey from = key_of(pic, v);
  if (!slot.valid || !(slot.from == from)) {
    slot.valid = render(pic, v, slot);
    slot.from = std::move(from);
  }
  if (!slot.valid) return;
  const double alpha = std::min(v.alpha, 1.0f);
  const int64_t X0 = slot.X0, Y0 = slot.Y0, lw = slot.lw, lh = slot.lh;
  const std::vector<uint32_t>& layer = slot.px;
  uint8_t at_alpha[256];  // a layer's alpha at the view's opacity
  for (int a = 0; a < 256; a++) at_alpha[a] = uint8_t(std::lround(a * alpha));
  const int64_t x0 = std::max<int64_t>(X0, 0), x1 = std::min<int64_t>(X0 + lw, pic.w);
  const int64_t y0 = std::max<int64_t>(Y0, 0), y1 = std::min<int64_t>(Y0 + lh, pic.h);
  for (int64_t y = y0; y < y1; y++) {
    for (int64_t x = x0; x < x1; x++) {
      const uint32_t l = layer[size_t((y - Y0) * lw + (x - X0))];
      const uint32_t a = at_alpha[channel(l, 3)];
      if (a < 1) continue;
      uint8_t* p = pic.p + (size_t(y) * size_t(pic.w) + size_t(x)) * 4;
      const uint32_t out = ui_blend(rgba(p[0], p[1], p[2], p[3]), channel(l, 0), channel(l, 1), channel(l, 2), a);
      for (int q = 0; q < 4; q++) p[q] = uint8_t(channel(out, q));
    }
  }
}

// ---- the four views -------------------------------------------------------

constexpr uint32_t kWheel = rgba(245, 211, 74, 255), kPedal = rgba(232, 74, 60, 255);
constexpr uint32_t kWhite = rgba(255, 255, 255, 255);
constexpr float u = 160.0f / 100;  // the wheel's unit
const Shape kWheelShapes[] = {
    {shape_circle, 50 * u, 50 * u, 44 * u, 0, 0, 9 * u, kWheel},
    {shape_circle, 50 * u, 50 * u, 11 * u, 0, 0, 0, kWheel},
    {shape_segment, 50 * u, 40 * u, 50 * u, 10 * u, 0, 7 * u, kWheel},
    {shape_segment, 59 * u, 56 * u, 84 * u, 70 * u, 0, 7 * u, kWheel},
    {shape_segment, 41 * u, 56 * u, 16 * u, 70 * u, 0, 7 * u, kWheel},
};
const Shape kPedalShapes[] = {
    {shape_rounded, 4, 4, 76, 120, 16, 0, rgba(20, 20, 20, 140)},  // white 0.08 at alpha 0.55
    {shape_rounded, 4, 4, 76, 120, 16, 4, kPedal},
    {shape_segment, 22, 22, 62, 22, 0, 5, kPedal},
    {shape_segment, 22, 38, 62, 38, 0, 5, kPedal},
    {shape_segment, 22, 54, 62, 54, 0, 5, kPedal},
    {shape_segment, 22, 70, 62, 70, 0, 5, kPedal},
};
constexpr int kWheelCount = int(std::size(kWheelShapes)), kPedalCount = int(std::size(kPedalShapes));
constexpr uint32_t kWheelGlow = (kWheel & 0xFFFFFFu) | 115u << 24;  // opacity 0.45
const uint8_t kPedalInk[6] = {232, 74, 60, 232, 74, 60};
const Label kBrake{"BRAKE", 13, 0, 128 - 36, 84, 22, kPedalInk};
const Shape kPauseShapes[] = {
    {shape_rounded, 17, 10, 8, 24, 2, 0, kWhite},
    {shape_rounded, 31, 10, 8, 24, 2, 0, kWhite},
};
constexpr int kPauseCount = int(std::size(kPauseShapes));
constexpr uint32_t kPauseShadow = rgba(0, 0, 0, 153);  // opacity 0.6
constexpr float kNoteSize = 15, kNoteHeight = 18;  // the note's text and box, points

}  // namespace

void touch_look_draw(uint8_t* pixels, int32_t w, int32_t h, float scale, const TouchViews& v, double now) {
  if (!pixels || w <= 0 || h <= 0 || !(scale > 0) || !(scale <= kMaxScale)) return;
  const Picture pic{pixels, w, h, scale};
  if (v.pedal_shown) {
    const View pedal{84, 128, v.pedal_x, v.pedal_y, 0, v.pedal_scale, v.pedal_alpha, kPedalShapes, kPedalCount,
                     &kBrake, 0, 0};
    draw_view(pic, pedal, s_pedal);
  }
  if (v.wheel_shown) {
    const View wheel{160, 160, v.wheel_x, v.wheel_y, v.wheel_deg, 1, 0.9f, kWheelShapes, kWheelCount, nullptr,
                     kWheelGlow, 8};
    draw_view(pic, wheel, s_wheel);
  }
  if (v.pause_shown) {
    const View pause{56, 44, v.pause_x, v.pause_y, 0, 1, v.pause_alpha, kPauseShapes, kPauseCount, nullptr,
                     kPauseShadow, 3};
    draw_view(pic, pause, s_pause);
  }
  const float fade = touch_note_fade(v.note_at, now);
  if (fade > 0 && !v.note.empty()) {
    // Sized to fit its text.
    const int32_t size = int32_t(std::lround(kNoteSize * scale));
    const float nw = float(ui_text_width(size, v.note.c_str())) / scale;
    const Shape box{shape_rounded, 0, 0, nw, kNoteHeight, 8, 0, rgba(0, 0, 0, 153)};
    const Label text{v.note.c_str(), kNoteSize, 0, 0, nw, kNoteHeight, UI_INK_WHITE};
    draw_view(pic, View{nw, kNoteHeight, v.note_x, v.note_y, 0, 1, fade, &box, 1, &text, 0, 0}, s_note);
  }
}
