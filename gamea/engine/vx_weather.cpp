// Wind, lightning, rain and snow.
#include "gamea/engine/vx_weather.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_sdk.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_mem.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <cmath>
#include <cstring>

HLV_BEGIN

namespace {

// Particle steps per world unit. The 65536 values of an s16 therefore span about four units, the
// size of the box in which particles wrap around.
constexpr f32 kUnit = 16383.5f;

// Uniform in [-1, 1).
f32 urand() { return f32(VxRandStep() & 0xFFFF) * 3.0518044e-5f - 1.0f; }

s32 views() { return D_8028AB0C == 2 ? 2 : 1; }

// Jitter countdowns and amounts of each view (x, y).
struct jitter {
  s32 count[2];
  s32 amount[2];
};
jitter s_jit[2];

f32 fog_base() {
  const u8* p = static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR + VX_TRACK_Z_LO, 4));
  if (!p) return 0.0f;
  const u32 w = hlv_be32(p);
  // The header word holds the bits of a float, so they are copied over, not converted.
  f32 f;
  memcpy(&f, &w, 4);
  return f;
}

// A camera record a console address names, null when it is not in the image.
const f32* camera_at(u32 addr) { return static_cast<const f32*>(hlv_rdram_span(addr, sizeof(VxCamera))); }

// Adds in unsigned arithmetic so the result wraps: 32767 + 1 becomes -32768, and a particle
// leaving one side of the box comes back on the opposite side.
s16 wrap_add(s16 v, s32 d) { return s16(u16(u32(u16(v)) + u32(d))); }

// World to the camera's screen axes (x right, y down, z back), translation
// cleared, scaled by s.
void camera_basis(f32* out, const f32* cam, f32 s) {
  // Takes only the three direction rows, leaving the translation zero; without a camera the
  // identity remains.
  f32 m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (cam)
    for (s32 r = 0; r < 3; ++r)
      for (s32 k = 0; k < 3; ++k) m[4 * r + k] = cam[4 * r + k];
  f32 inv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  VxMat4Inverse(inv, m);
  // After the inverse a vector is in forward, side, up order. The rows send forward to -z, side to
  // -x and up to -y.
  const f32 axes[16] = {0, 0, -s, 0, -s, 0, 0, 0, 0, -s, 0, 0, 0, 0, 0, 1};
  VxMat4Mul(out, inv, axes);
}

}  // namespace

void VxWindUpdate() {
  const f32 dt = D_8028AAD8;
  f32 dir = D_8028C808 + dt * urand();
  // A step turns by at most dt radians, so a single correction is enough while dt is below a full
  // turn.
  if (dir < 0.0f) dir += 6.2831855f;
  else if (dir >= 6.2831855f) dir -= 6.2831855f;
  D_8028C808 = dir;
  f32 str = D_8028C80C + dt * urand();
  D_8028C80C = str < 0.5f ? 0.5f : str > 1.0f ? 1.0f : str;
  D_803634D0[0] = std::cos(dir) * dt * D_8028C80C;
  D_803634D0[1] = std::sin(dir) * dt * D_8028C80C;
  D_803634D0[2] = 0.0f;
}

void VxLightningStep() {
  if (!D_8028AA8C) return;
  if (D_8028C818 < 0) {
    // Nine bits must all be zero, so an idle call starts a strike with a chance of about 1 in 512.
    if ((VxRandStep() & 0xFF80) != 0) return;
    D_8028C818 = 3;
    D_8028C820 = 0.0f;
    D_803634F8[0] = f32(VxRandStep() & 0x7FF);
    D_803634F8[1] = f32(VxRandStep() & 0x7FF);
    D_803634F8[2] = fog_base();
    return;
  }
  // Distance grows by 343 per unit of time. Once the countdown is at 0, passing 2048, after about
  // six units, makes lightning idle again.
  D_8028C820 += D_8028AAD8 * 343.0f;
  if (D_8028C818 > 0) --D_8028C818;
  else if (D_8028C820 > 2048.0f) D_8028C818 = -1;
}

// Fills in the point halfway between two that must already be set. Index 16 with half 16 uses
// points 0 and 32, then recurses to 8 and 24 and so on until points 1 to 31 are done.
void VxBoltSplit(s32 index, s32 half) {
  if (half < 1 || index - half < 0 || index + half >= s32(VX_BOLT_POINTS)) return;
  f32* p = D_803634F8 + 3 * index;
  const f32* a = D_803634F8 + 3 * (index - half);
  const f32* b = D_803634F8 + 3 * (index + half);
  VxVec3Midpoint(p, a, b);
  // For a power of two this is a mask of ones, and the offset shrinks with the segment: half 16
  // gives -63 to 64, half 1 gives -3 to 4. Height is not displaced.
  const s32 m = 8 * half - 1;
  p[0] += f32(s32(VxRandStep() & u32(m)) - m / 2);
  p[1] += f32(s32(VxRandStep() & u32(m)) - m / 2);
  if (half >= 2) {
    D_8028C81C += 4;
    VxBoltSplit(index - half / 2, half / 2);
    VxBoltSplit(index + half / 2, half / 2);
    D_8028C81C -= 4;
  }
}

void VxParticlesInit() {
  D_8028C804 = VX_WX_PARTICLES;
  for (s32 v = 0; v < 2; ++v) {
    s16* p = VxWeatherParticles(v);
    for (u32 i = 0; i < 3 * VX_WX_PARTICLES; ++i) p[i] = s16(u16(VxRandStep()));
  }
}

void VxWeatherStep() {
  const f32 dt = D_8028AAD8;
  // Comes first because the rain below uses the new wind direction and strength.
  VxWindUpdate();
  if (D_8028AA8C) VxLightningStep();
  D_8028C804 = s32(VX_WX_PARTICLES) / views();
  const bool rain = D_8028AA8C != 0, snow = D_8028AA84 != 0;
  for (s32 v = 0; v < views(); ++v) {
    const f32* cam = camera_at(D_8031B760[v].cam);
    if (!cam) continue;
    f32 P[3];
    // The reference point lies three units ahead of the camera; the offsets are in bytes, hence
    // the division by 4.
    VxVec3MulAdd(P, cam + VX_CAM_POS / 4, cam + VX_CAM_FWD / 4, 3.0f);
    if (!D_8028C824) {
      VxParticlesInit();
      // VxParticlesInit sets the count for a single view, so the split between views is redone
      // here.
      D_8028C804 = s32(VX_WX_PARTICLES) / views();
      VxVec3Copy(D_803634B8, P);
      VxVec3Copy(D_803634B8 + 3, P);
      D_8028C824 = 1;
    }
    f32* last = D_803634B8 + 3 * v;
    // The reference keeps following the camera in dry weather, so rain or snow starting later does
    // not see one huge movement.
    if (!rain && !snow) {
      VxVec3Copy(last, P);
      continue;
    }
    f32 d[3];
    VxVec3Sub(d, P, last);
    f32 u = dt > 0.0f ? VxVec3Length(d) / dt : 0.0f;
    f32 k = 1.0f;
    // Above this speed the motion is compressed to a square root: u = 10 gives k = 0.1667 and a
    // speed of 1.667. At the threshold k is 1, so there is no jump.
    if (u > 0.27777776f) {
      k = std::sqrt(u * 3.6000001f) * 0.27777776f / u;
      VxVec3ScaleBy(d, k);
      u *= k;
    }
    D_8028C814 = k;
    s32 jit[2] = {0, 0};
    if (snow) {
      d[2] += dt * 0.5f;
      jit[0] = VxFloatToInt(dt * urand() * 0.25f * kUnit);
      jit[1] = VxFloatToInt(dt * urand() * 0.25f * kUnit);
    } else {
      // Kept per view because VxWeatherDraw derives the slant of the streaks from it.
      f32* r = D_803634E0 + 3 * v;
      r[0] = std::cos(D_8028C808) * dt * D_8028C80C + d[0] * k * 0.5f;
      r[1] = std::sin(D_8028C808) * dt * D_8028C80C + d[1] * k * 0.5f;
      r[2] = dt * 2.0f + d[2] * k * 0.5f;
      d[0] += r[0];
      d[1] += r[1];
      d[2] += dt * 2.0f;
    }
    VxVec3Copy(last, P);
    // All particles of a view shift by the same amount; only the snow jitter below moves them
    // relative to each other.
    const s32 dx = VxFloatToInt(d[0] * kUnit), dy = VxFloatToInt(d[1] * kUnit), dz = VxFloatToInt(d[2] * kUnit);
    jitter& j = s_jit[v];
    s16* p = VxWeatherParticles(v);
    for (s32 i = 0; i < D_8028C804; ++i, p += 3) {
      p[0] = wrap_add(p[0], dx);
      p[1] = wrap_add(p[1], dy);
      p[2] = wrap_add(p[2], dz);
      for (s32 a = 0; a < 2; ++a) {
        // The countdown runs over particles, not frames, and carries on into the next step. A new
        // count of 0 to 15 decides how many particles on the next nudge falls. Rain has no jitter
        // and stops at the first test.
        if (!jit[a] || --j.count[a] > 0) continue;
        j.count[a] = s32(VxRandStep() & 0xF);
        j.amount[a] = j.amount[a] < 0 ? jit[a] : -jit[a];
        p[a] = wrap_add(p[a], j.amount[a]);
      }
    }
  }
}

s32 VxCameraSheltered() {
  const s32 n = D_8028AB00 < 0 ? 0 : D_8028AB00 > s32(VX_ZONE_LIST) ? s32(VX_ZONE_LIST) : D_8028AB00;
  for (s32 i = 0; i < n; ++i)
    if (VxTrackInstFlagsB(D_8031B248[i]) & VX_INSTB_SHADE) return 1;
  return 0;
}

void VxWeatherDraw() {
  const bool rain = D_8028AA8C != 0, snow = D_8028AA84 != 0;
  if ((!rain && !snow) || VxCameraSheltered()) return;
  const s32 view = D_8028AAEC == 1 ? 1 : 0;
  u8* streak = D_80364A80 + VX_WX_STREAK * u32(view);
  VxEmitPipeSync();
  VxEmit(0xBA001402u, 0);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xBA000C02u, D_8028A898);
  VxEmit(0xFCFFFFFFu, 0xFFFDF2F9u);
  VxEmit(0xB900031Du, 0x00504240u);
  VxSpriteLoad(snow ? D_802A3790 : hlv_addr32(streak));
  VxEmit(0xFA000000u, snow ? 0xE0E0FFFFu : 0x788088FFu);

  f32 basis[16];
  // About 1 / 16383, the reverse of kUnit, which brings particle positions back to world units.
  camera_basis(basis, static_cast<const f32*>(D_8028AAF4[0]), 6.1038e-5f);
  // Rectangles are placed in screen coordinates and bypass the viewport, so its mirroring must be
  // repeated by hand. It applies when only one of the two flags is set, since both together
  // cancel.
  const bool flip = D_8028A8A8 != D_8028A8AC;
  if (rain) {
    std::memset(streak, 0, VX_WX_STREAK);
    f32 dir[3];
    VxMat4RotateDir(dir, D_803634E0 + 3 * view, basis);
    f32 len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1]);
    // A streak with no sideways or vertical part falls back to upright instead of dividing by
    // zero.
    f32 a = len > 0.0f ? dir[0] / len : 0.0f, b = len > 0.0f ? dir[1] / len : 1.0f;
    if (flip) a = -a;
    f32 x = 32.0f - 28.0f * a, y = 32.0f + 28.0f * b;
    // Stamps 16 blobs 3.5 texels apart, brightening from 0 to 255 in steps of 17. An upright
    // streak runs from row 60 to row 7.5.
    for (s32 i = 0; i < 16; ++i, x += 3.5f * a, y -= 3.5f * b) {
      const s32 c = s32(std::lround(x)), r = s32(std::lround(y));
      // The blob reaches two texels each way, so its centre must stay within 2 to 61 of the 64 x
      // 64 texture.
      if (c < 2 || c > 61 || r < 2 || r > 61) continue;
      for (s32 dr = -2; dr <= 2; ++dr) {
        const s32 half = (dr == -2 || dr == 2) ? 1 : 2;
        for (s32 dc = -half; dc <= half; ++dc) streak[64 * (r + dr) + c + dc] = u8(17 * i);
      }
    }
  }
  f32 m[16];
  VxMat4Mul(m, basis, &D_8031AA90[0][0]);
  const s16* p = VxWeatherParticles(view);
  const s32 n = D_8028C804 < 0 ? 0 : D_8028C804 > s32(VX_WX_PARTICLES) ? s32(VX_WX_PARTICLES) : D_8028C804;
  for (s32 i = 0; i < n; ++i, p += 3) {
    f32 o[4];
    VxMat4TransformShort(o, p, m);
    // Written as a negation so NaN is rejected too; what passes can be divided by.
    if (!(o[3] >= 0.1f)) continue;
    const f32 q = 0.5f / o[3];
    f32 X = o[0] * q, Y = o[1] * q;
    if (!(std::fabs(X) <= 1.0f) || !(std::fabs(Y) <= 1.0f)) continue;
    if (flip) X = -X;
    // Sizes are in quarter pixels and shrink with depth: at o[3] = 1 a snowflake is 12 x 18, a
    // raindrop 64 x 64.
    s32 w = VxFloatToInt((snow ? 24.0f : 128.0f) * q), h = VxFloatToInt((snow ? 36.0f : 128.0f) * q);
    w = w < 2 ? 2 : w > 0x3FF ? 0x3FF : w;
    h = h < 2 ? 2 : h > 0x3FF ? 0x3FF : h;
    const s32 x0 = VxFloatToInt(640.0f * X + 640.0f), y0 = VxFloatToInt(480.0f * Y + 480.0f);
    // Texture steps have 10 fraction bits and sizes are in quarter pixels, so 63 texels over w
    // need 63 * 4096 / w, which is 0x3F000 / w. Rows start at 63 and step backwards.
    VxEmitTexRect(x0, y0, x0 + w, y0 + h, 0, 63 << 5, 0x3F000 / w, -0x3F000 / h);
  }
  VxEmitPipeSync();
  VxEmit(0xBA001301u, 0x00080000u);
}

HLV_END
