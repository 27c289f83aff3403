// Particle sprites and the weather layer, drawn once per view.
#include "gameb/scene/pfx_draw.h"

#include <cmath>
#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/timing.h"
#include "gameb/platform/trackload.h"
#include "gameb/race/mathlib.h"
#include "gameb/race/race.h"
#include "gameb/race/track.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/scene.h"

// Turns the particle lists and weather particles into display-list rectangles for the current
// view. VxRecHdrLatch_10010F80 first points the drawing at a saved particle state, and
// FUN_10011650 and FUN_100119c0 then draw the dust and exhaust lists from it. Both call
// sprite_state beforehand, because it builds the billboard matrix that the emit loop reads, and
// normal_state afterwards. VxEnvEmit works apart from the latch and reads the live weather arrays.
VX_NS_BEGIN

float g_aVxSpriteK[7];
float g_vxWxNear, g_vxWxQ, g_aVxWxScreen[2];
float g_aVxStreakStart[2], g_vxStreakStep;
int32_t g_vxPfxTexDust, g_vxPfxTexSmoke, g_vxWxTexFlake, g_aVxWxTexStreak[2];
uint32_t g_vxPfxSmokeTile;
uint8_t g_aVxStreakTex[2][VX_STREAK_SIDE * VX_STREAK_SIDE];
// Borrowed pointer into the latched state, just past its four list heads. That memory must stay
// valid until the sprites are drawn.
const uint8_t* g_pVxPfxDrawRecs;
uint16_t g_vxPfxDrawB0, g_vxPfxDrawAC, g_vxPfxDrawB4;

namespace {

// The billboard matrix of the sprites.
float s_board[16];

uint32_t fbits(float f) {
  uint32_t u;
  memcpy(&u, &f, 4);
  return u;
}

constexpr auto section = vx_view_section;

// Wrapping int32 sum, as the release's arithmetic.
int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// A rectangle corner in pixels: a value with bit 17 set becomes 0, and the
// field keeps to its 12 bits.
uint32_t corner(int32_t quarter) {
  // Input is in quarter pixels: 1283 gives pixel 320. A small negative value such as -8 has bit 17
  // set after the shift and becomes 0, so it does not wrap to the far side of the 12-bit field.
  const int32_t v = quarter >> 2;
  return (v & 0x20000) ? 0 : uint32_t(v) & 0xFFF;
}

void tex_select(int32_t id) { vx_dl_emit(0xDC000000u | (uint32_t(id) & 0xFFFFFF), 1); }

// The inverse camera (its rotation only when rot_only), then map, then the projection.
void view_matrix(float* out, const float* map, bool rot_only) {
  // Works on a copy, so dropping the translation leaves the shared camera as it was.
  float cam[16], inv[16], t[16];
  memcpy(cam, g_VxCamera, sizeof cam);
  if (rot_only) cam[12] = cam[13] = cam[14] = 0.0f;
  VxMtxInvert(inv, cam);
  VxMtxMul(t, inv, map);
  VxMtxMul(out, t, g_VxProjMat);
}

void sprite_state(int32_t tex) {
  vx_dl_emit(0xB900031Du, 0x00504240u);
  vx_dl_emit(0xFCFF97FFu, 0xFF2DFEFFu);
  tex_select(tex);
  // Sends x to -z, y to -x and z to -y. The weather map in VxEnvEmit has the same layout with
  // positive signs.
  static const float swap[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1};
  if (g_VxCamera) view_matrix(s_board, swap, false);
  else memset(s_board, 0, sizeof s_board);
}

void normal_state(void) {
  vx_dl_emit(0xBA001301u, 0x00080000u);
  vx_dl_emit(0xB9000201u, 4);
  vx_dl_emit(0xBA000602u, uint32_t(g_vxRenderModeWord));
  vx_dl_emit(0xBA000402u, 0);
  vx_dl_emit(0xB9000002u, 1);
}

// 1 when a ground cell under the eye belongs to a covered node.
bool eye_covered(void) {
  // The count is clamped to the array, and each index is checked against the instance count below,
  // so a bad entry is skipped.
  const int32_t n = g_VxEnvFlagCount < 0 ? 0 : g_VxEnvFlagCount > VX_ENV_FLAG_MAX ? VX_ENV_FLAG_MAX : g_VxEnvFlagCount;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t k = g_VxEnvFlagIndices[i];
    if (g_vxTrkHdr.nInst < 0 || k >= uint32_t(g_vxTrkHdr.nInst)) continue;
    const auto* inst = static_cast<const uint8_t*>(vx_trk_span(g_vxTrkHdr.inst + k * VX_TRK_INST, VX_TRK_INST, 4));
    if (!inst) continue;
    uint16_t f;
    memcpy(&f, inst + 74, 2);
    if (f & 0x0010) return true;
  }
  return false;
}

}  // namespace

void VxRecHdrLatch_10010F80(void* particles) {
  const auto* s = static_cast<const uint8_t*>(particles);
  // A null state clears the base pointer and the heads, and nothing is drawn. The free-list head
  // h[0] is not needed here.
  g_pVxPfxDrawRecs = s ? s + 8 : nullptr;
  uint16_t h[4] = {};
  if (s) memcpy(h, s, sizeof h);
  g_vxPfxDrawB0 = h[1], g_vxPfxDrawAC = h[2], g_vxPfxDrawB4 = h[3];
}

void VxPaceNoteEmit_10011300(VxScreenView* views, uint16_t head, int32_t r, int32_t g, int32_t b) {
  if (!views || !g_pVxPfxDrawRecs) return;
  const VxScreenView& v = views[section()];
  const float* k = g_aVxSpriteK;
  const float vw = float(v.w), vh = float(v.h);
  for (int32_t guard = 0; head && head < VX_PFX_RECS && guard < VX_PFX_RECS - 1; ++guard) {
    VxPfxRec p;
    memcpy(&p, g_pVxPfxDrawRecs + 32 * head, sizeof p);
    // Moved on before the rejections below, so that continue goes to the next record.
    head = p.next;
    float q[4];
    VxMat4TransformPoint4(q, p.pos, s_board);
    // Drops depths from k[1] to k[0], and 0 by itself because it is divided by next. Written as a
    // negated test, it drops a NaN too.
    if (!(q[3] > k[0] || q[3] < k[1]) || q[3] == 0.0f) continue;
    const float t = k[2] / q[3], z = t * q[2];
    if (!(z > k[3] && z < k[2])) continue;
    const float x = t * q[0], y = t * q[1], s = t * p.size * k[4];
    // The limit widens with the sprite's own size, so a big sprite is still drawn when its centre
    // lies farther out.
    if (!(std::fabs(x) < s - k[5] && std::fabs(y) < s - k[5])) continue;
    // Half extents in quarter pixels. Both come from the view width, so the sprite's proportions
    // depend on k[6] and not on the view's shape.
    const int32_t B = VxFtolArg(s * 2.0f * vw * k[6]), E = VxFtolArg(s * 2.0f * vw);
    if (B <= 0 || E <= 0) continue;
    // The view's centre plus the offset, in quarter pixels. With v.x 0, v.w 640 and x 0.5 this is
    // 1280 + 640 = 1920, or pixel 480.
    const int32_t cx = add(int32_t(uint32_t(v.x) * 4u + uint32_t(v.w) * 2u), VxFtolArg(x * 2.0f * vw));
    const int32_t cy = add(int32_t(uint32_t(v.y) * 4u + uint32_t(v.h) * 2u), VxFtolArg(y * 2.0f * vh));
    vx_dl_emit(0xE7000000u, 0);
    // The low byte is the alpha: b 99 and a 247 give 95.
    vx_dl_emit(0xFA00FFFFu, uint32_t(r & 0xFF) << 24 | uint32_t(g & 0xFF) << 16 | uint32_t(b & 0xFF) << 8 |
                                (uint32_t(p.b) * p.a >> 8));
    vx_dl_emit(0xB6000000u, 0x3000);
    // t and z go out as raw float bits ahead of the rectangle, one pair for the whole sprite.
    vx_dl_emit(0xDE000000u, fbits(t));
    vx_dl_emit(0xDF000000u, fbits(z));
    vx_dl_emit(0xE3000000u | corner(add(cx, B)) << 12 | corner(add(cy, E)),
               corner(add(cx, -B)) << 12 | corner(add(cy, -E)));
  }
}

void FUN_10011650(VxScreenView* views) {
  sprite_state(g_vxPfxTexDust);
  if (vx_weather_kind() != 4) {
    int32_t a[3] = {160, 136, 96}, c[3] = {112, 104, 88};
    // The first pair of values changes both dust colours, the second only that of the AC list.
    if (g_Vx0B380C == 1 || g_Vx0B380C == 7) a[0] = 96, a[1] = 84, a[2] = 56, c[0] = 96, c[1] = 92, c[2] = 80;
    else if (g_Vx0B380C == 4 || g_Vx0B380C == 10) a[0] = 112, a[1] = 88, a[2] = 56;
    VxPaceNoteEmit_10011300(views, g_vxPfxDrawAC, a[0], a[1], a[2]);
    VxPaceNoteEmit_10011300(views, g_vxPfxDrawB4, c[0], c[1], c[2]);
  }
  normal_state();
}

void FUN_100119c0(VxScreenView* views, Driver_623E0* drivers) {
  sprite_state(g_vxPfxTexSmoke);
  vx_dl_emit(0xF2000000u, g_vxPfxSmokeTile);
  if (vx_weather_kind() == 3) {
    vx_dl_emit(0xB900031Du, 0x00504B50u);
    VxPaceNoteEmit_10011300(views, g_vxPfxDrawB0, 224, 224, 255);
  }
  normal_state();
  // Comes after normal_state, so the panels are not built under the sprite state.
  VxPanelDlBuild(drivers);
}

// Stamps 16 discs along the direction, brightening from 0 to 255 in steps of 17. Later discs
// overwrite earlier ones, so the brighter value wins where they overlap.
void vx_streak_redraw(int32_t v, float dx, float dy) {
  uint8_t* tex = g_aVxStreakTex[v & 1];
  memset(tex, 0, sizeof g_aVxStreakTex[0]);
  static const int8_t half[5] = {1, 2, 2, 2, 1};  // a 5 x 5 disc: rows of 3, 5, 5, 5, 3
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t cx = VxFtolArg(g_aVxStreakStart[0] + float(i) * g_vxStreakStep * dx);
    const int32_t cy = VxFtolArg(g_aVxStreakStart[1] + float(i) * g_vxStreakStep * dy);
    for (int32_t r = 0; r < 5; ++r)
      for (int32_t c = -half[r]; c <= half[r]; ++c) {
        // 64-bit sums cannot overflow even for an extreme converted centre. The bounds keep writes
        // inside the texture and leave a border of two black texels.
        const int64_t x = int64_t(cx) + c, y = int64_t(cy) + r - 2;
        if (x >= 2 && x <= 61 && y >= 2 && y <= 61) tex[y * VX_STREAK_SIDE + x] = uint8_t(i * 17);
      }
  }
}

void VxEnvEmit(void) {
  const int32_t kind = vx_weather_kind();
  if ((kind != 2 && kind != 3) || !g_VxCamera || eye_covered()) return;
  const int32_t v = section();
  const bool mirrored = (g_vxRaceBeginDifficulty != 0) != (VxG_6C1174 != 0);
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0);
  vx_dl_emit(0xBB000001u, 0xFFFFFFFFu);
  vx_dl_emit(0xBA000C02u, g_VxEnvOthermode);
  static const int32_t sel[16] = {0, 0, 0, 1003, 0, 0, 0, 1001, 0, 0, 0, 1003, 0, 0, 0, 1001};
  vx_combine_emit(sel);
  vx_dl_emit(0xB900031Du, 0x00504240u);

  // Particles in box units, the camera's rotation, x to z, y to x, z to y.
  constexpr float kBox = 6.103702e-05f;
  // 32767 x kBox is about 2, so the box reaches 2 units from its middle along each axis.
  static const float map[16] = {0, 0, kBox, 0, kBox, 0, 0, 0, 0, kBox, 0, 0, 0, 0, 0, 1};
  float m[16];
  // Rotation only: the eye's movement is already in the particle positions, added by
  // VxWeatherStepParticles.
  view_matrix(m, map, true);
  if (kind == 2) {
    static const float dir_map[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    float cam[16], inv[16], d[3], c[3];
    memcpy(cam, g_VxCamera, sizeof cam);
    cam[12] = cam[13] = cam[14] = 0.0f;
    VxMtxInvert(inv, cam);
    // Brings the wind vector into camera space, so the streaks lie along the rain's apparent path
    // on screen.
    VxMtxXfmDir3(d, g_aVxWxWind[v], inv);
    VxMtxXfmDir3(c, d, dir_map);
    if (mirrored) c[0] = -c[0];
    const float len = VxVec3Length(c);
    // With no length the direction stays zero, and all discs fall on the start point.
    if (len > 0.0f) VxVec3DivBy(c, len);
    vx_streak_redraw(v, c[0], c[1]);
    // Both textures are registered once, on the first rain draw and before vx_addr32 takes the
    // address of either.
    static const bool registered = [] {
      for (auto& t : g_aVxStreakTex) vx_dl_block_add(t, sizeof t);
      return true;
    }();
    (void)registered;
    vx_dl_emit(0xDD000000u | (uint32_t(g_aVxWxTexStreak[v]) & 0xFFFFFF), vx_addr32(g_aVxStreakTex[v]));
    tex_select(g_aVxWxTexStreak[v]);
  } else {
    tex_select(g_vxWxTexFlake);
  }
  vx_dl_emit(0xF2002002u, 0x000FE0FEu);
  vx_dl_emit(0xB6000000u, 0x3000);
  vx_dl_emit(0xFA00FFFFu, kind == 2 ? 0x788088FFu : 0xE0E0FFFFu);

  // A negative width mirrors x on screen, matching the sign flip of the streak direction above.
  const int32_t W = VxGbiRectG_A7514, H = VxGbiRectG_A7518, Ws = mirrored ? -W : W;
  const int32_t per = VX_WX_PARTS / (g_vxMode0AA8B4 == 2 ? 2 : 1);
  for (int32_t j = 0; j < per; ++j) {
    const int16_t* s = g_aVxWxPart[v][j];
    const float p[3] = {float(s[0]), float(s[1]), float(s[2])};
    float o[4];
    VxMat4TransformPoint4(o, p, m);
    if (!(o[3] >= g_vxWxNear) || o[3] == 0.0f) continue;
    const float q = g_vxWxQ / o[3], x = q * o[0], y = q * o[1];
    if (!(x >= g_aVxWxScreen[0] && x <= g_aVxWxScreen[1] && y >= g_aVxWxScreen[0] && y <= g_aVxWxScreen[1])) continue;
    // Quarter pixels, shrinking with depth. At q 1 a rain cell is 32 x 32 pixels and a snow cell
    // 24 x 36.
    const int32_t sx = VxFtolArg((kind == 2 ? 128.0f : 96.0f) * q), sy = VxFtolArg((kind == 2 ? 128.0f : 144.0f) * q);
    if (sx <= 1 || sy <= 1) continue;
    const int32_t X = add(VxFtolArg(2.0f * float(Ws) * x), W / 2 * 4), Y = add(VxFtolArg(2.0f * float(H) * y), H / 2 * 4);
    // X and Y are one corner and the cell extends from there by sx and sy. Shifting X left by 10
    // drops its quarter-pixel bits and puts the pixel at bit 12.
    vx_dl_emit(0xE3000000u | (uint32_t(add(X, sx)) << 10 & 0xFFF000u) | (uint32_t(add(Y, sy) >> 2) & 0xFFFu),
               (uint32_t(X) << 10 & 0xFFF000u) | (uint32_t(Y >> 2) & 0xFFFu));
  }
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001301u, 0x00080000u);
}

VX_NS_END
