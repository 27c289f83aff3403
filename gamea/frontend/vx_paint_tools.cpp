// The paint shop's drawing tools: the masked plot every tool writes through,
// the scan-line flood fill with its bounded segment stack, lines, rectangles,
// rounded rectangles, ovals and circles, the marching previews drawn on the
// screen, the cursor's hit tests and its movement.
#include "gamea/frontend/vx_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_image.h"

// Paints into a canvas of four-bit texels and draws the matching dashed previews on the screen.
// The painting functions turn screen points into texels with vx_paint_tx and vx_paint_ty, then
// break each shape into points or clipped spans that end in VxPaintPlot, which applies the
// protection mask. Circles, ovals and lines share walkers that hand coordinates to a callback, so
// painted and dashed shapes follow the same arithmetic. The flood fill works on a scratch copy and
// writes back through the same plot. Previews stay in screen pixels and share a step counter and
// two grey levels.
HLV_BEGIN

u8 hlv_dash_slot = 0;

namespace {

u8* canvas() { return static_cast<u8*>(D_8028DB78[0]); }
s32 cw() { return D_8028DB88; }
s32 ch() { return D_8028DB8C; }
u8 colour() { return D_8028DB58; }
// Two texels share a byte, the even column in the high half. On odd rows the column is xored with
// 8, which exchanges the four-byte halves of each eight-byte group: with w 32, texel (3, 1) is in
// byte 16 + 11 / 2 = 21. The width must be a multiple of 16 for this to stay inside the row.
u32 byte_of(s32 w, s32 x, s32 y) { return u32(y) * u32(w / 2) + u32((x ^ ((y & 1) * 8)) / 2); }

// Plots along a row or a column, the plot checking each texel.
void hspan(s32 y, s32 x0, s32 x1, s32 c) {  // x0 .. x1 inclusive
  if (y < 0 || y >= ch()) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, cw() - 1);
  for (s32 x = x0; x <= x1; ++x) VxPaintPlot(x, y, c);
}
void vspan(s32 x, s32 y0, s32 y1, s32 c) {
  if (x < 0 || x >= cw()) return;
  y0 = std::max(y0, 0);
  y1 = std::min(y1, ch() - 1);
  for (s32 y = y0; y <= y1; ++y) VxPaintPlot(x, y, c);
}
void box(s32 x0, s32 x1, s32 y0, s32 y1, s32 c) {  // all inclusive
  for (s32 y = std::max(y0, 0); y <= std::min(y1, ch() - 1); ++y) hspan(y, x0, x1, c);
}

// The circle walk: pairs (a, b) of one octant of a circle of radius r.
template <class F>
void circle_walk(s32 r, F emit) {
  // Counts in half texels, so a pair is emitted only on even i, and stops at the diagonal, where i
  // passes u; callers mirror the pairs into the other octants. Radius 3 emits (0, 3), (1, 3), (2,
  // 2), radius 0 emits (0, 0) alone, and a negative radius nothing.
  if (r < 0) return;
  s32 u = 2 * r, i = 0, e = -2 * r;
  while (i <= u) {
    if (!(i & 1)) emit(i / 2, u / 2);
    const s32 t = e + i;
    if (t >= 0) {
      e = t - u;
      --u;
    } else {
      e = t;
    }
    ++i;
  }
}

// The oval walk on radii rx, ry: pass 1 emits (a, half-height), pass 2
// (half-width, b).
template <class F1, class F2>
void oval_walk(s64 rx, s64 ry, F1 pass1, F2 pass2) {
  // Pass 1 steps along x while the curve is flatter than one in one; pass 2 starts from the other
  // axis and covers the steep part. Both radii must be at least 1: with a zero radius one loop
  // condition stays at 0 <= 0 and the walk never ends, so the callers raise small radii to 1.
  const s64 A = ry * ry, B = rx * rx;
  s64 Y = 2 * ry, i = 0, e = -(Y * B), t = 0;
  do {
    if (!(i & 1)) pass1(s32(i / 2), s32(Y / 2));
    e += t;
    ++i;
    t = i * A;
    e += t;
    if (e > 0) {
      e -= (2 * Y - 1) * B;
      --Y;
    }
  } while (t <= Y * B);
  s64 X = 2 * rx;
  i = 0;
  e = -(A * X);
  do {
    if (!(i & 1)) pass2(s32(X / 2), s32(i / 2));
    e += i * B;
    ++i;
    e += i * B;
    if (e > 0) {
      e -= (2 * X - 1) * A;
      --X;
    }
  } while (i * B <= X * A);
}

// The integer line walk from (x0, y0) to (x1, y1), x-major when x_major_eq
// and the extents are equal or when dy < dx. A line of one point draws it.
template <class F>
void line_walk(s32 x0, s32 y0, s32 x1, s32 y1, bool x_major_eq, F draw) {
  const s32 dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const bool xm = x_major_eq ? dx >= dy : dy < dx;
  if ((xm && x1 < x0) || (!xm && y1 < y0)) std::swap(x0, x1), std::swap(y0, y1);
  const s32 maj0 = xm ? x0 : y0, maj1 = xm ? x1 : y1, min0 = xm ? y0 : x0, min1 = xm ? y1 : x1;
  const s32 s = min1 >= min0 ? 1 : -1;
  const s32 M = maj1 - maj0, m = std::abs(min1 - min0);
  // Needed before the loop: with M 0 the test err >= M would hold at once and the single point
  // would land one step off.
  if (M == 0) {
    draw(x0, y0);
    return;
  }
  s32 minor = min0, err = 0;
  // As m never exceeds M, one minor step per major step is enough and the walk ends on min1. From
  // (0, 0) to (4, 2) the points are (0, 0), (1, 0), (2, 1), (3, 1), (4, 2).
  for (s32 maj = maj0; maj <= maj1; ++maj) {
    if (err >= M) {
      minor += s;
      err += m - M;
    } else {
      err += m;
    }
    draw(xm ? maj : minor, xm ? minor : maj);
  }
}

struct tbox {
  s32 x0, x1, y0, y1;
};
tbox texel_box(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const s32 ax = vx_paint_tx(sx0), ay = vx_paint_ty(sy0), bx = vx_paint_tx(sx1), by = vx_paint_ty(sy1);
  return {std::min(ax, bx), std::max(ax, bx), std::min(ay, by), std::max(ay, by)};
}

// The marching dashes: every preview call steps the counter, every eighth
// exchanges the two levels.
void dash_step() {
  const u16 before = D_8028DBB0;
  D_8028DBB0 = u16(before + 1);
  if ((before & 7) == 7) std::swap(D_8028DAB8, D_8028DABC);
}
u8 level(s32 second) { return second ? D_8028DABC : D_8028DAB8; }
void dash(s32 x, s32 y, s32 w, s32 h, u8 g) { VxFillRect(x, y, w, h, g, g, g); }

}  // namespace

// One texel covers four screen pixels. The shift rounds down, so a point one pixel left of the
// canvas gives -1, which the plot rejects; a division would give column 0.
s32 vx_paint_tx(s32 sx) { return (sx - D_8028DB94.x) >> 2; }
// Rows count up from the bottom edge: with y 100 and h 128, a point at 228 gives row 0 and one at
// 220 gives row 2.
s32 vx_paint_ty(s32 sy) { return (D_8028DB94.y + D_8028DB94.h - sy) >> 2; }
s32 vx_paint_brush_w() { return D_8028D4A0[4 * (D_8028DAC0 < 5 ? D_8028DAC0 : 0) + 2]; }

void VxPaintPlot(s32 x, s32 y, s32 c) {
  u8* t = canvas();
  const s32 w = cw();
  if (!t || x < 0 || y < 0 || x >= w || y >= ch()) return;
  // One bit per texel, highest bit first, without the odd-row exchange of the canvas. A set bit
  // protects its texel: column 10 is bit 5 of byte 1 in its row. With no mask, nothing is
  // protected.
  const u8* mask = static_cast<const u8*>(D_8028DB7C[0]);
  if (mask && mask[y * ((w + 7) / 8) + x / 8] >> (7 - (x & 7)) & 1) return;
  u8& b = t[byte_of(w, x, y)];
  b = x & 1 ? u8((b & 0xF0) | (c & 15)) : u8((b & 0x0F) | (c & 15) << 4);
}

// Each pair gives four rows, so the disc is 2r + 1 texels across and radius 0 is one texel. Pass
// convert as 0 when x and y are texels already, as VxPaintLine does.
void VxPaintDisc(s32 x, s32 y, s32 r, s32 convert) {
  if (convert) x = vx_paint_tx(x), y = vx_paint_ty(y);
  const s32 c = colour();
  circle_walk(r, [&](s32 a, s32 b) {
    hspan(y + b, x - a, x + a, c);
    hspan(y + a, x - b, x + b, c);
    hspan(y - b, x - a, x + a, c);
    hspan(y - a, x - b, x + b, c);
  });
}

void VxPaintLine(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const s32 c = colour(), w = vx_paint_brush_w();
  const bool thin = D_8028DAC0 == 0;
  line_walk(vx_paint_tx(sx0), vx_paint_ty(sy0), vx_paint_tx(sx1), vx_paint_ty(sy1), false, [&](s32 x, s32 y) {
    if (thin) VxPaintPlot(x, y, c);
    else VxPaintDisc(x, y, w / 2, 0);
  });
}

void VxPaintFillRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  hlv_dash_slot = 40;
  const tbox b = texel_box(sx0, sy0, sx1, sy1);
  // The upper edges are left out: a box from texel 4 to 10 paints columns 4 to 9, and a drag
  // within one column or row paints nothing.
  box(b.x0, b.x1 - 1, b.y0, b.y1 - 1, colour());
}

void VxPaintFrameRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const tbox b = texel_box(sx0, sy0, sx1, sy1);
  const s32 W = vx_paint_brush_w(), c = colour();
  if (W < 2) {
    hspan(b.y0, b.x0, b.x1, c);
    hspan(b.y1, b.x0, b.x1, c);
    vspan(b.x0, b.y0, b.y1, c);
    vspan(b.x1, b.y0, b.y1, c);
    return;
  }
  // The bars straddle the edge and are 2h thick, so W 5 gives h 2 and an edge at 20 covers 18 to
  // 21. The upright bars run past both ends to fill the corners.
  const s32 h = W / 2;
  box(b.x0 - h, b.x0 + h - 1, b.y0 - h, b.y1 + h - 1, c);
  box(b.x1 - h, b.x1 + h - 1, b.y0 - h, b.y1 + h - 1, c);
  box(b.x0, b.x1 - 1, b.y1 - h, b.y1 + h - 1, c);
  box(b.x0, b.x1 - 1, b.y0 - h, b.y0 + h - 1, c);
}

void VxPaintFillRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const tbox b = texel_box(sx0, sy0, sx1, sy1);
  // The corner radius is a quarter of the shorter side, 6 for a box of 40 by 24. Each corner span
  // reaches from the left arc to the right one, so no middle piece is needed.
  const s32 r = std::min(b.x1 - b.x0, b.y1 - b.y0) / 4, c = colour();
  box(b.x0, b.x1 - 1, b.y0 + r, b.y1 - r - 1, c);
  circle_walk(r, [&](s32 a, s32 e) {
    hspan(b.y0 + r - e, b.x0 + r - a, b.x1 - r + a - 1, c);
    hspan(b.y0 + r - a, b.x0 + r - e, b.x1 - r + e - 1, c);
    hspan(b.y1 - r + e, b.x0 + r - a, b.x1 - r + a - 1, c);
    hspan(b.y1 - r + a, b.x0 + r - e, b.x1 - r + e - 1, c);
  });
}

void VxPaintFrameRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const tbox b = texel_box(sx0, sy0, sx1, sy1);
  const s32 W = vx_paint_brush_w(), c = colour(), q = W / 4;
  const s32 R = std::min(b.x1 - b.x0, b.y1 - b.y0) / 4 + q;
  const s32 ya = b.y0 + R, yb = b.y1 - R, xa = b.x0 + R, xb = b.x1 - R;
  if (W < 2) {
    if (ya < yb) vspan(b.x0, ya, yb - 1, c), vspan(b.x1, ya, yb - 1, c);
    if (xa < xb) hspan(b.y1, xa, xb - 1, c), hspan(b.y0, xa, xb - 1, c);
  } else {
    const s32 h = W / 2;
    if (ya <= yb) box(b.x0 - h, b.x0 + h - 1, ya, yb, c), box(b.x1 - h, b.x1 + h - 1, ya, yb, c);
    if (xa <= xb) box(xa, xb, b.y1 - h, b.y1 + h - 1, c), box(xa, xb, b.y0 - h, b.y0 + h - 1, c);
  }
  // For brushes above 2 the lower centres move out by one texel. With W 4 the straight bars start
  // at x0 - 2 but the unshifted arc reaches only x0 - 1; on the upper side both already end at x1
  // + 1.
  const s32 e = D_8028DAC0 > 2 ? 1 : 0, xa1 = xa - e, ya1 = ya - e;
  const s32 n = W & ~1;
  circle_walk(R + q, [&](s32 a, s32 f) {
    if (W < 2) {
      const s32 pts[8][2] = {{xa1 - a, ya1 - f}, {xa1 - a, yb + f}, {xb + a, yb + f}, {xb + a, ya1 - f},
                             {xb + f, yb + a},   {xb + f, ya1 - a}, {xa1 - f, ya1 - a}, {xa1 - f, yb + a}};
      for (const auto& p : pts) VxPaintPlot(p[0], p[1], c);
      return;
    }
    if (n <= 0) return;
    vspan(xa1 - a, ya1 - f, ya1 - f + n - 1, c);  // upwards
    vspan(xb + a, ya1 - f, ya1 - f + n - 1, c);
    vspan(xa1 - a, yb + f - n + 1, yb + f, c);    // downwards
    vspan(xb + a, yb + f - n + 1, yb + f, c);
    hspan(yb + a, xb + f - n + 1, xb + f, c);     // leftwards
    hspan(ya1 - a, xb + f - n + 1, xb + f, c);
    hspan(ya1 - a, xa1 - f, xa1 - f + n - 1, c);  // rightwards
    hspan(yb + a, xa1 - f, xa1 - f + n - 1, c);
  });
}

void VxPaintFillOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const s32 x0 = vx_paint_tx(sx0), y0 = vx_paint_ty(sy0), x1 = vx_paint_tx(sx1), y1 = vx_paint_ty(sy1);
  const s32 cx = (x0 + x1) >> 1, cy = (y0 + y1) >> 1, c = colour();
  s32 ry = std::abs(y1 - y0) / 2, rx = std::abs(x1 - x0) / 2;
  if (ry < 2) ry = 1;
  if (rx < 2) rx = 1;
  oval_walk(
      rx, ry,
      [&](s32 a, s32 hh) {
        if (a <= 0) return;
        hspan(cy + hh, cx - a, cx + a - 1, c);
        hspan(cy - hh, cx - a, cx + a - 1, c);
      },
      [&](s32 hw, s32 b) {
        if (hw <= 0) return;
        hspan(cy + b, cx - hw, cx + hw - 1, c);
        hspan(cy - b, cx - hw, cx + hw - 1, c);
      });
}

void VxPaintFrameOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  const s32 x0 = vx_paint_tx(sx0), y0 = vx_paint_ty(sy0), x1 = vx_paint_tx(sx1), y1 = vx_paint_ty(sy1);
  const s32 W = vx_paint_brush_w(), cx = (x0 + x1) >> 1, cy = (y0 + y1) >> 1, c = colour();
  // Adding W before halving puts the outer edge half a brush beyond the dragged oval: extent 20
  // with W 4 gives radius 12, and strips going inwards cover 9 to 12 from the centre.
  s32 ry = (std::abs(y1 - y0) + W) / 2, rx = (std::abs(x1 - x0) + W) / 2;
  if (ry < 2) ry = 1;
  if (rx < 2) rx = 1;
  if (W <= 0) return;
  oval_walk(
      rx, ry,
      [&](s32 a, s32 hh) {
        for (s32 x : {cx + a, cx - a}) {
          vspan(x, cy + hh - W + 1, cy + hh, c);
          vspan(x, cy - hh, cy - hh + W - 1, c);
        }
      },
      [&](s32 hw, s32 b) {
        for (s32 y : {cy + b, cy - b}) {
          hspan(y, cx + hw - W + 1, cx + hw, c);
          hspan(y, cx - hw, cx - hw + W - 1, c);
        }
      });
}

void VxPaintCircle(s32 sx, s32 sy, s32 r) {
  const s32 W = vx_paint_brush_w(), cx = vx_paint_tx(sx), cy = vx_paint_ty(sy), c = colour();
  if (W <= 0) return;
  circle_walk(r + W / 2, [&](s32 a, s32 b) {
    for (s32 x : {cx + a, cx - a}) {
      vspan(x, cy + b - W + 1, cy + b, c);
      vspan(x, cy - b, cy - b + W - 1, c);
    }
    for (s32 y : {cy + a, cy - a}) {
      hspan(y, cx + b - W + 1, cx + b, c);
      hspan(y, cx - b, cx - b + W - 1, c);
    }
  });
}

// ---- the flood fill ----

namespace {

// Pending work: line y + dy is to be searched along columns xl to xr of line y. dy is 1 or -1.
struct segment {
  s32 y, xl, xr, dy;
};
// Room for the pending segments and what one segment can push: two per
// column of the widest decal (a canvas is at most 255 texels wide).
constexpr s32 kFillRoom = VX_FILL_PENDING + 2 * 256;

struct fill_state {
  u8* t;
  s32 w, h, old, c;
  segment stack[kFillRoom];
  s32 n;
  bool full;
  s32 get(s32 x, s32 y) const {
    const u8 b = t[byte_of(w, x, y)];
    return x & 1 ? b & 15 : b >> 4;
  }
  void set(s32 x, s32 y) {
    u8& b = t[byte_of(w, x, y)];
    b = x & 1 ? u8((b & 0xF0) | c) : u8((b & 0x0F) | c << 4);
  }
  bool is_old(s32 x, s32 y) const { return x >= 0 && x < w && get(x, y) == old; }
  void push(s32 y, s32 xl, s32 xr, s32 dy) {
    if (n >= kFillRoom) {
      full = true;
      return;
    }
    stack[n++] = {y, xl, xr, dy};
  }
};

void fill_run(fill_state& f) {
  while (f.n > 0 && !f.full) {
    // With too many segments waiting, the fill stops and keeps what it has painted so far. Testing
    // before the pop leaves the spare room above VX_FILL_PENDING for the pushes of one segment.
    if (f.n >= VX_FILL_PENDING) return;
    const segment s = f.stack[--f.n];
    const s32 L = s.y + s.dy;
    const bool line_in = L >= 0 && L < f.h;
    s32 c = s.xl;
    if (s.xl >= 0 && line_in) {
      s32 x = s.xl;
      while (x >= 0 && f.is_old(x, L)) f.set(x--, L);
      if (x < s.xl) {
        const s32 l = x + 1;
        // A run that spreads beyond the parent's left end may open onto the parent's line again,
        // so the overhang is sent back with -dy; the right end is treated alike.
        if (l < s.xl) f.push(L, l, s.xl - 1, -s.dy);
        // The right run from xl + 1, run start l.
        x = s.xl + 1;
        while (x < f.w && f.is_old(x, L)) f.set(x++, L);
        f.push(L, l, x - 1, s.dy);
        if (x > s.xr + 1) f.push(L, s.xr + 1, x - 1, -s.dy);
        c = x;
      }
    }
    // The gap walk: columns after c up to xr; a column of the old colour
    // (or at or past the width, or any column of a line outside) starts a run.
    while (!f.full) {
      if (++c > s.xr) break;
      // On a line outside the canvas each column pushes a segment whose xr is below its xl; once
      // popped, it lies further out still and its gap walk ends at once.
      if (line_in && c < f.w && !f.is_old(c, L)) continue;
      const s32 l = c;
      s32 x = c;
      while (line_in && x < f.w && f.is_old(x, L)) f.set(x++, L);
      f.push(L, l, x - 1, s.dy);
      if (x > s.xr + 1) f.push(L, s.xr + 1, x - 1, -s.dy);
      c = x;
    }
  }
}

}  // namespace

void VxPaintFloodFill(s32 sx, s32 sy) {
  const s32 x = vx_paint_tx(sx), y = vx_paint_ty(sy), w = cw(), h = ch();
  u8* t = canvas();
  u8* scratch = static_cast<u8*>(D_8028DB84[0]);
  if (!t || !scratch || x < 0 || y < 0 || x >= w || y >= h) return;
  const s32 old = VxPaintGet(x, y);
  // Painting must change a texel for the fill to know it has been there; with equal colours,
  // filled texels would go on matching.
  if (old == colour()) return;
  const size_t bytes = size_t(w / 2) * size_t(h);
  // Filling a copy lets the fill run through masked texels, so a protected area does not block the
  // way to what lies behind it.
  std::memcpy(scratch, t, bytes);
  fill_state f;
  f.t = scratch;
  f.w = w;
  f.h = h;
  f.old = old;
  f.c = colour() & 15;
  f.full = false;
  // Segments are popped from the end, so the second seed goes first: from y + 1 with dy -1 it
  // fills the clicked line itself. The first seed later searches line y + 1 at column x. y + 1 may
  // equal h, which line_in catches.
  f.stack[0] = {y, x, x, 1};
  f.stack[1] = {y + 1, x, x, -1};
  f.n = 2;
  fill_run(f);
  // The unmasked result goes back through the plot, so protected texels stay.
  for (s32 yy = 0; yy < h; ++yy)
    for (s32 xx = 0; xx < w; ++xx) {
      const u8 b = scratch[byte_of(w, xx, yy)];
      VxPaintPlot(xx, yy, xx & 1 ? b & 15 : b >> 4);
    }
}

// ---- previews ----

void VxPaintDashLine(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  dash_step();
  s32 k = 0;
  // Must pick the same axis as line_walk does when given true, because the parity test below needs
  // the coordinate that moves on each step.
  const bool xm = std::abs(sx1 - sx0) >= std::abs(sy1 - sy0);
  line_walk(sx0, sy0, sx1, sy1, true, [&](s32 x, s32 y) {
    k = (k + 1) % 8;
    if ((xm ? x : y) & 1) VxFillPoint(x, y, level(k > 3));
  });
}

void VxPaintDashRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  dash_step();
  const s32 x0 = std::min(sx0, sx1), x1 = std::max(sx0, sx1), y0 = std::min(sy0, sy1), y1 = std::max(sy0, sy1);
  s32 alt = 0;
  s32 last = -1;  // grey of the last dash drawn, -1 before any
  auto put = [&](s32 x, s32 y, s32 w, s32 h) {
    last = level(alt);
    dash(x, y, w, h, u8(last));
    alt ^= 1;
  };
  // Repeats the last dash's level. An outline at most 4 pixels wide and high has no dashes, so its
  // level comes from hlv_dash_slot as an earlier call left it.
  auto close = [&](s32 x, s32 y) { dash(x, y, 1, 2, u8(last >= 0 ? last : hlv_dash_slot)); };
  for (s32 x = x0; x < x1 - 4; x += 4) put(x, y0, 4, 1);
  if (last >= 0) hlv_dash_slot = u8(last);
  for (s32 y = y0; y < y1 - 4; y += 4) put(x1, y, 1, 4);
  close(x1, y1 - 1);
  for (s32 x = x0; x < x1 - 4; x += 4) put(x, y1, 4, 1);
  for (s32 y = y0; y < y1 - 4; y += 4) put(x0, y, 1, 4);
  close(x0, y1 - 1);
}

void VxPaintDashRoundRect(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  dash_step();
  const s32 x0 = std::min(sx0, sx1), x1 = std::max(sx0, sx1), y0 = std::min(sy0, sy1), y1 = std::max(sy0, sy1);
  const s32 m = std::min(x1 - x0, y1 - y0) / 4;
  const s32 xa = x0 + m, xb = x1 - m, ya = y0 + m, yb = y1 - m;
  s32 alt = 0;
  if (yb >= ya)
    for (s32 y = ya; y <= yb; y += 4)
      for (s32 x : {x0, x1}) dash(x, y, 1, 4, level(alt)), alt ^= 1;
  if (xb >= xa)
    for (s32 x = xa; x <= xb; x += 4)
      for (s32 y : {y0, y1}) dash(x, y, 4, 1, level(alt)), alt ^= 1;
  s32 k = alt;
  circle_walk(m, [&](s32 a, s32 b) {
    const u8 g = level(((k + 1) >> 2) & 1);
    const s32 px[4][2] = {{xa - a, ya - b}, {xa - a, yb + b}, {xb + a, yb + b}, {xb + a, ya - b}};
    const s32 py[4][2] = {{xb + b, yb + a}, {xb + b, ya - a}, {xa - b, ya - a}, {xa - b, yb + a}};
    for (const auto& p : px)
      if (p[0] & 1) VxFillPoint(p[0], p[1], g);
    for (const auto& p : py)
      if (p[1] & 1) VxFillPoint(p[0], p[1], g);
    k = (k + 1) % 8;
  });
}

void VxPaintDashOval(s32 sx0, s32 sy0, s32 sx1, s32 sy1) {
  dash_step();
  const s32 cx = (sx0 + sx1) >> 1, cy = (sy0 + sy1) >> 1;
  const s32 dy = std::abs(sy1 - sy0), dx = std::abs(sx1 - sx0);
  const s32 ry = dy <= 3 ? 1 : dy / 2, rx = dx <= 3 ? 1 : dx / 2;
  s32 steps = 0;
  oval_walk(
      rx, ry,
      [&](s32 a, s32 hh) {
        const u8 g = level((steps++ >> 2) & 1);
        for (s32 x : {cx + a, cx - a})
          if (x & 1) VxFillPoint(x, cy + hh, g), VxFillPoint(x, cy - hh, g);
      },
      [&](s32 hw, s32 b) {
        const u8 g = level((steps++ >> 2) & 1);
        for (s32 y : {cy + b, cy - b})
          if (y & 1) VxFillPoint(cx + hw, y, g), VxFillPoint(cx - hw, y, g);
      });
}

void VxPaintDashCircle(s32 sx, s32 sy, s32 r) {
  dash_step();
  const VxPaintRect& cr = D_8028DB94;
  // A circle grows from its centre and can reach past the canvas, so points are clipped here. r is
  // in screen pixels, whereas VxPaintCircle takes texels.
  auto inside = [&](s32 x, s32 y) { return x >= cr.x && x < cr.x + cr.w && y >= cr.y && y < cr.y + cr.h; };
  s32 steps = 0;
  circle_walk(r, [&](s32 a, s32 b) {
    const u8 g = level((steps++ >> 2) & 1);
    const s32 px[4][2] = {{sx + a, sy + b}, {sx - a, sy + b}, {sx + a, sy - b}, {sx - a, sy - b}};
    const s32 py[4][2] = {{sx + b, sy + a}, {sx - b, sy + a}, {sx + b, sy - a}, {sx - b, sy - a}};
    for (const auto& p : px)
      if (p[0] & 1 && inside(p[0], p[1])) VxFillPoint(p[0], p[1], g);
    for (const auto& p : py)
      if (p[1] & 1 && inside(p[0], p[1])) VxFillPoint(p[0], p[1], g);
  });
}

// ---- the cursor ----

s32 VxPaintCursorInRect(const VxPaintRect* r) {
  const s32 x = D_8028D110.x, y = D_8028D110.y;
  return r->x <= x && x <= r->x + r->w && r->y <= y && y <= r->y + r->h;
}

s32 VxPaintCursorInRect2(const VxPaintRect* r) { return VxPaintCursorInRect(r); }

s32 VxPaintCursorInBox(const VxImage* image) {
  // dw may be negative; without abs the box would end left of its start and could not match.
  const VxPaintRect r = {image->x, image->y, std::abs(image->dw), image->dh};
  return VxPaintCursorInRect(&r);
}

s32 VxPaintCursorInBrush(const s32* xy) {
  const VxPaintRect r = {xy[0], xy[1], D_8028D290.dw, D_8028D290.dh};
  return VxPaintCursorInRect(&r);
}

void VxPaintStickMove() {
  if (D_8028DBE8) return;
  const VxPadState* pad = vx_paint_pad();
  const s32 speed = VxPaintCursorInRect(&D_8028DB94) && !D_8028DBC4 ? 6 : 12;
  s32 x = D_8028D110.x, y = D_8028D110.y;
  // On each axis the stick overrides the buttons once past its threshold. The cast drops the
  // fraction: 0.5 at speed 6 moves 3 pixels.
  if (std::fabs(pad->x) >= D_802AB20C) {
    x += s32(pad->x * f32(speed));
  } else {
    if (pad->pressed & 0x201) x += 1;
    if (pad->pressed & 0x804) x -= 1;
  }
  if (std::fabs(pad->y) >= D_802AB210) {
    y -= s32(pad->y * f32(speed));
  } else {
    if (pad->pressed & 0x402) y += 1;
    if (pad->pressed & 0x108) y -= 1;
  }
  D_8028D110.x = std::clamp(x, 31, 609);
  D_8028D110.y = std::clamp(y, 22, 458);
}

void hlv_dash_slot_bevel(s32 value) {
  // Keeps bits 16 to 23, after halving the value when bit 0 of D_8028A850 is clear: 0x500000 gives
  // 80, or 40 when halved.
  if (!(D_8028A850 & 1)) value >>= 1;
  hlv_dash_slot = u8(value >> 16);
}

HLV_END
