// Viewports, scissors, cameras and projection.
#include "gamea/engine/vx_view.h"

#include "gamea/console/hlv_entry.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/console/hlv_view.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_frame.h"

HLV_BEGIN

void* D_8028A878[1];

namespace {

// Used as a shift count: 1 doubles screen coordinates, 0 leaves them as they are.
s32 shift() { return D_8028A850 & 1; }

void put16(u8* p, s32 v) {
  p[0] = u8(u32(v) >> 8);
  p[1] = u8(v);
}

// Writes a ring entry (big-endian halfwords), loads it and notes its depth.
void viewport_load(const s32* scale, const s32* trans) {
  // An entry is four scale halfwords followed by four translation halfwords, hence the offset of 8
  // between the two.
  u8* e = D_80318CD0 + 16 * u32(D_8028AB60 & (VX_VP_RING - 1));
  for (s32 i = 0; i < 4; ++i) {
    put16(e + 2 * i, scale[i]);
    put16(e + 8 + 2 * i, trans[i]);
  }
  VxViewportApply();
}

// The mask wraps 31 to 0. The emitted command names the entry by address, so each new viewport
// takes a fresh entry instead of overwriting the last one.
void ring_next() { D_8028AB60 = (D_8028AB60 + 1) & (VX_VP_RING - 1); }

const f32* cam_vec(const void* camera, u32 off) {
  return reinterpret_cast<const f32*>(static_cast<const u8*>(camera) + off);
}

// Loads the camera matrix (view x projection) as the projection: perspective
// normalisation, a pool matrix, its load.
u8* camera_matrix(u16 norm) {
  VxEmit(0xBC00000Eu, norm);
  u8* mtx = static_cast<u8*>(VxMtxAlloc());
  D_8028A878[0] = mtx;
  guMtxF2L(D_8031AA50, reinterpret_cast<sdk::mtx*>(mtx));
  return mtx;
}

// Keeps the low 29 bits, which turns a console address such as 0x80318CD0 into the physical
// 0x00318CD0.
void load_projection(const u8* mtx) { VxEmit(0x01030040u, hlv_addr32(mtx) & 0x1FFFFFFFu); }

s32 abs32(s32 v) { return v < 0 ? hlv_sub32(0, v) : v; }

}  // namespace

void VxScissorSet(s32 x, s32 y, s32 w, s32 h) {
  const s32 L = D_8028B740, R = D_8028B744, T = D_8028B748, B = D_8028B74C;
  const s32 x0 = x > L ? x : L;
  // Moving the left edge in must shorten the width as well. With L = 10, x = 4 and w = 20, x0 is
  // 10 and w1 is 14, so the right edge stays at 24.
  s32 w1 = x < L ? hlv_sub32(hlv_add32(x, w), L) : w;
  if (hlv_add32(x0, w1) > R) w1 = hlv_sub32(R, x0);
  // A rectangle wholly outside the bounds comes out negative and becomes an empty scissor: R = 300
  // and x0 = 310 give -10, then 0.
  if (w1 < 0) w1 = 0;
  const s32 y0 = y > T ? y : T;
  s32 h1 = y < T ? hlv_sub32(hlv_add32(y, h), T) : h;
  if (hlv_add32(y0, h1) > B) h1 = hlv_sub32(B, y0);
  if (h1 < 0) h1 = 0;
  const s32 s = shift();
  VxEmitPipeSync();
  VxEmitScissor(x0 << s, y0 << s, hlv_add32(x0 << s, w1 << s), hlv_add32(y0 << s, h1 << s));
}

void VxViewportSet(s32 x, s32 y, s32 w, s32 h, s32 scissor) {
  ring_next();
  // Called before the doubling below because VxScissorSet applies the same shift itself; doubled
  // values would be doubled twice.
  if (scissor) VxScissorSet(x, y, abs32(w), h);
  if (shift()) {
    x *= 2;
    y *= 2;
    w *= 2;
    h *= 2;
  }
  // Scale and translation are in quarter pixels, so half a width is 2 * w: 320 gives 640. A
  // negative w and a mirrored track each flip the sign, and together they cancel out.
  const s32 sx = D_8028A8AC ? -2 * w : 2 * w;
  D_8028A8A8 = w < 0;
  const s32 scale[4] = {sx, 2 * h, 511, 0};
  // The centre uses the absolute width, so a mirrored view stays in the same place on the screen.
  const s32 trans[4] = {2 * abs32(w) + 4 * x, 2 * h + 4 * y, 511, 0};
  viewport_load(scale, trans);
}

void VxViewportFull(s32 x, s32 y, s32 w, s32 h, s32 scissor) {
  ring_next();
  if (scissor) {
    VxEmitPipeSync();
    VxScissorSet(x, y, abs32(w), h);
  }
  D_8028A8A8 = 0;
  // Always the full 320 x 240 viewport in quarter pixels; x, y, w and h only reach the scissor.
  const s32 scale[4] = {640, 480, 511, 0};
  const s32 trans[4] = {640, 480, 511, 0};
  viewport_load(scale, trans);
}

void VxViewportApply() {
  // Loads the current entry without advancing the ring, so it can be repeated. The depth values
  // are read back from the third halfword of each half.
  const u8* e = D_80318CD0 + 16 * u32(D_8028AB60 & (VX_VP_RING - 1));
  VxEmit(0x03800010u, hlv_addr32(e));
  D_8028AB64 = s16(hlv_be16(e + 4));
  D_8028AB68 = s16(hlv_be16(e + 12));
}

namespace {

void outline_rects(s32 x, s32 y, s32 w, s32 h) {
  VxEmitFillRect(x, y, x + w, y + 1);
  VxEmitFillRect(x, y + h - 1, x + w, y + h);
  VxEmitFillRect(x, y, x + 1, y + h);
  VxEmitFillRect(x + w - 1, y, x + w, y + h);
}

void line_mode() {
  VxEmitPipeSync();
  VxEmit(0xB900031Du, 0x55004240u);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xF8000000u, 0x000000FFu);
}

}  // namespace

void VxViewOutline(s32 x, s32 y, s32 w, s32 h) {
  line_mode();
  outline_rects(x, y, w, h);
}

// Draws strips just outside the rectangle first, then switches to line mode for the inner outline
// and a second one three pixels out. With x = 10 and w = 100 the outer verticals cover columns 7
// and 112.
void VxViewFrame(s32 x, s32 y, s32 w, s32 h) {
  VxEmitPipeSync();
  VxEmit(0xB900031Du, 0x0F0A4000u);
  VxEmit(0xBA001402u, 0x00300000u);
  VxEmit(0xF7000000u, 0x00010001u);
  VxEmit(0xF8000000u, 0x000000FFu);
  VxEmitFillRect(x - 1, y - 2, x + w, y - 1);
  VxEmitFillRect(x - 1, y + h, x + w, y + h + 1);
  VxEmitFillRect(x - 2, y - 1, x - 1, y + h);
  VxEmitFillRect(x + w, y - 1, x + w + 1, y + h);
  line_mode();
  outline_rects(x, y, w, h);
  VxEmitFillRect(x - 3, y - 3, x + w + 3, y - 2);
  VxEmitFillRect(x - 3, y + h + 2, x + w + 3, y + h + 3);
  VxEmitFillRect(x - 3, y - 3, x - 2, y + h + 3);
  VxEmitFillRect(x + w + 2, y - 3, x + w + 3, y + h + 3);
}

void VxCameraSet(const void* camera, f32 angle, f32 far, f32 w, f32 h) {
  f32 aspect = w / h;
  // At 320 x 240 the ratio terms cancel and fovy is the angle in degrees; at 320 x 120 it is half
  // that.
  f32 fovy = angle * 1.3333334f * (h / w) * 57.295776f;
  if (hlv_app) hlv_view_lens(&fovy, &aspect, D_8028A8A8, s32(w / h));
  const f32* pos = cam_vec(camera, VX_CAM_POS);
  const f32* fwd = cam_vec(camera, VX_CAM_FWD);
  const f32* up = cam_vec(camera, VX_CAM_UP);
  guLookAtF(D_8031AAD0, pos[0], pos[1], pos[2], pos[0] + fwd[0], pos[1] + fwd[1], pos[2] + fwd[2], up[0], up[1],
            up[2]);
  D_8028A870 = far;
  D_8028A86C = 2.4f;
  u16 norm = 0;
  guPerspectiveF(D_8031AA90, &norm, fovy, aspect, 2.4f, far, 1.0f);
  D_8028A874 = norm;
  guMtxCatF(D_8031AAD0, D_8031AA90, D_8031AA50);
  // Only stores the matrix and the normalisation. Unlike the menu and screen cameras, nothing is
  // emitted here, so the caller has to load both.
  u8* mtx = static_cast<u8*>(VxMtxAlloc());
  D_8028A878[0] = mtx;
  guMtxF2L(D_8031AA50, reinterpret_cast<sdk::mtx*>(mtx));
  if (hlv_app) hlv_view_proj(mtx, D_8028A8A8);
}

void VxMenuCameraSet() {
  guLookAtF(D_8031AAD0, 512, 384, 1000, 512, 384, 0, 0, 1, 0);
  u16 norm = 0;
  // Has its own projection matrix, so D_8031AA90, which VxWeatherDraw multiplies by, survives a
  // menu camera; the view matrix and the product do not.
  guPerspectiveF(D_8031AB50, &norm, 45, 1.3333334f, 10, 2000, 1.0f);
  D_8028A874 = norm;
  guMtxCatF(D_8031AAD0, D_8031AB50, D_8031AA50);
  load_projection(camera_matrix(norm));
}

void VxScreenCameraSet(s32 w, s32 h) {
  const f32 cx = f32(w / 2), cy = f32(h / 2);
  // From 290 units away a 45 degree lens sees 2 * 290 * tan(22.5), about 240 units, so one unit is
  // one pixel of a 240-line screen.
  guLookAtF(D_8031AAD0, cx, cy, 290, cx, cy, 0, 0, 1, 0);
  // A one-shot flag: when set, the planes already stored serve this call and the flag is cleared.
  if (D_8028A868) {
    D_8028A868 = 0;
  } else {
    D_8028A86C = 1.0f;
    D_8028A870 = 500.0f;
  }
  f32 fovy = 45, aspect = 1.3333334f;
  if (hlv_app) hlv_view_menu_lens(&fovy, &aspect);
  u16 norm = 0;
  guPerspectiveF(D_8031AA90, &norm, fovy, aspect, D_8028A86C, D_8028A870, 1.0f);
  D_8028A874 = norm;
  guMtxCatF(D_8031AAD0, D_8031AA90, D_8031AA50);
  u8* mtx = camera_matrix(norm);
  if (hlv_app) hlv_view_proj_menu(mtx);
  load_projection(mtx);
}

void VxFrustumSet(const void* camera, f32 angle, f32 distance, f32 w, f32 h) {
  // Half width and half height at the given distance. Distance 1000 and a 30 degree angle give e =
  // 500, and at 320 x 240 v = 375, or 187.5 when D_8028AB0C is 2.
  f32 e = distance * sinf(angle);
  f32 v = h * e / w;
  if (D_8028AB0C == 2) v = v * 0.5f;
  if (hlv_app) hlv_view_wedge(&e, &v, D_8028A8A8);
  const f32* pos = cam_vec(camera, VX_CAM_POS);
  const f32* fwd = cam_vec(camera, VX_CAM_FWD);
  const f32* side = cam_vec(camera, VX_CAM_SIDE);
  const f32* up = cam_vec(camera, VX_CAM_UP);
  f32* out = D_8031B1F0;
  f32 c[3], r[3], u[3];
  for (s32 i = 0; i < 3; ++i) {
    c[i] = pos[i] + fwd[i] * distance;
    r[i] = side[i] * e;
    u[i] = up[i] * v;
  }
  // Point 0 is the eye, 1 to 4 the corners in ring order, 5 the centre of the far side.
  for (s32 i = 0; i < 3; ++i) {
    out[i] = pos[i];
    out[3 + i] = c[i] + r[i] + u[i];
    out[6 + i] = c[i] - r[i] + u[i];
    out[9 + i] = c[i] - r[i] - u[i];
    out[12 + i] = c[i] + r[i] - u[i];
    out[15 + i] = c[i];
  }
  // Pulls the four corners back to three quarters of the way from the eye; the centre point keeps
  // the full distance.
  for (s32 k = 1; k <= 4; ++k)
    for (s32 i = 0; i < 3; ++i) out[3 * k + i] = pos[i] + 0.75f * (out[3 * k + i] - pos[i]);
  D_8028AACC = distance;
  D_8028AAC4 = angle;
}

void VxCamShakeAdd(s32 player, f32 amount) {
  if (player < 0 || player > 1) return;
  // One call adds at most 2.5 and the total stops at 5: a shake of 4 with an amount of 3 becomes
  // 6.5, stored as 5.
  const f32 add = amount < 2.5f ? amount : 2.5f;
  const f32 sum = D_8031B1D8[player] + add;
  D_8031B1D8[player] = sum < 5.0f ? sum : 5.0f;
}

f32 VxMat4MaxAbs(const f32* m) {
  f32 hi = 0.0f, lo = 0.0f;
  // Looks at the first three rows only; the translation in the fourth does not count.
  for (s32 i = 0; i < 12; ++i) {
    if (m[i] > hi) hi = m[i];
    if (m[i] < lo) lo = m[i];
  }
  return hi > -lo ? hi : -lo;
}

void VxMat4FitRange(f32* m) {
  // The added 0.375 keeps the divisor above zero for a zero matrix and the measured entries below
  // 2. All 16 entries get the same factor, so it cancels in the perspective divide.
  const f32 k = 1.9997559f / (VxMat4MaxAbs(m) + 0.375f);
  for (s32 i = 0; i < 16; ++i) m[i] *= k;
}

HLV_END
