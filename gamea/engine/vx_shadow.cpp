// Track shadow projection into the per-frame side list.
#include "gamea/engine/vx_shadow.h"

#include <bit>
#include <cmath>

#include "gamea/console/hlv_mix.h"
#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_fatal.h"
#include "gamea/engine/vx_fog.h"
#include "gamea/engine/vx_frame.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_model.h"
#include "gamea/engine/vx_particle.h"
#include "gamea/engine/vx_perf.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_trackdraw.h"
#include "gamea/engine/vx_trkinst.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

// Draws a track instance, then lays car shadows over it by drawing parts of its geometry again
// with new texture coordinates. VxTrackShadowDraw emits the instance and a call to the side list,
// then fills that list: shadow_matrix maps the instance's vertices onto the shadow texture for one
// car, and walk copies loads and triangles through that mapping. The side struct holds the command
// and vertex write positions, taken from globals at the start and stored back at the end, so a
// later call appends after this one. When the side list cannot be used, plain draws the instance
// alone.
HLV_BEGIN

namespace {

enum : u32 { kCamDriver = 7664, kCamBumper = 7800, kCamRear = 8004 };

// Truncation into the 16 bits a texture coordinate keeps, saturating.
s32 to_s16(f32 v) {
  // A NaN fails this comparison too and becomes 0, so the conversion below sees only values in
  // range: 700.9 gives 700, 40000 gives 32767.
  if (!(v > -32768.0f)) return v != v ? 0 : -32768;
  if (v >= 32767.0f) return 32767;
  return s32(v);
}

// A camera is recognised by its address, which lies inside the car's own record at one of the
// offsets above.
bool is_cam(const VxVehicle* v, u32 off) { return v && hlv_addr32(D_8028AAF4[0]) == hlv_addr32(v) + off; }

// The side list: written from D_8028C75C up to the half's end, less the
// closing G_ENDDL that is always kept room for.
struct side {
  u8* start = nullptr;
  u8* at = nullptr;
  u8* limit = nullptr;
  u8* last_vtx = nullptr;  // the last command written, when it is a load
  u8* vtx_start = nullptr;
  u8* vtx = nullptr;
  u8* vtx_limit = nullptr;
  // Where vtx stood before the last load, so that dropping the load gives its vertices back as
  // well.
  u8* vtx_rewind = nullptr;
  bool put(u32 w0, u32 w1) {
    if (at + 8 > limit) return false;
    vx_put32(at, w0);
    vx_put32(at + 4, w1);
    at += 8;
    return true;
  }
  bool room(u32 n) const { return at + 8 * n <= limit; }
  // Drops a load no triangle used.
  void drop_load() {
    if (!last_vtx) return;
    at = last_vtx;
    vtx = vtx_rewind;
    last_vtx = nullptr;
  }
};

// Scissor commands written into the side list through the emitter.
void side_scissor(side& s, s32 x, s32 y, s32 w, s32 h) {
  // VxScissorSet writes through the emitter's global position and bounds, so both point at the
  // side list for this one call. Without the restore, later main list commands would land in the
  // side list.
  void* const keep_at = D_8028A858[0];
  const vx_gl_bounds keep = vx_gl;
  D_8028A858[0] = s.at;
  vx_gl = vx_gl_bounds{s.at, s.limit, 0};
  VxScissorSet(x, y, w, h);
  s.at = static_cast<u8*>(D_8028A858[0]);
  D_8028A858[0] = keep_at;
  vx_gl = keep;
}

// True when three vertices lie beyond the same texture edge, so their triangle cannot touch the
// shadow. Triangles store a slot number times two, hence the shift. Codes 1, 9 and 5 share bit 1
// and are culled; 1, 2 and 4 share none and are kept.
bool shares(const u8* codes, u8 a, u8 b, u8 c) {
  return codes[(a >> 1) & 31] & codes[(b >> 1) & 31] & codes[(c >> 1) & 31];
}

// Commands other than loads and triangles are left out, so the instance's own texture and blend
// settings cannot replace the shadow's. The length test counts from the start of the half, so cars
// and instances done earlier use up the same allowance.
void walk(side& s, u32 dl, const f32 (*T)[4]) {
  u8 codes[VX_SHADOW_SLOTS] = {};
  for (u32 step = 0; step < VX_SHADOW_STEPS && u32(s.at - s.start) <= VX_SHADOW_WALK; ++step, dl += 8) {
    const u8* c = static_cast<const u8*>(hlv_rdram_span(dl, 8));
    if (!c || c[0] == 0xB8) break;
    if (c[0] == 0x04) {
      // The count sits in the top six bits: 0x40 means 16 vertices, 256 bytes.
      const u32 n = c[2] >> 2;
      if (s.last_vtx) s.drop_load();
      if (n > VX_SHADOW_SLOTS) {
        VxFatal("BAD VTX DL");
        break;
      }
      const u32 src = hlv_be32(c + 4);
      const u8* v = static_cast<const u8*>(hlv_rdram_span(src, 16 * n));
      if (!v || s.vtx + 16 * n > s.vtx_limit || !s.room(1)) break;
      s.vtx_rewind = s.vtx;
      u8* cmd = s.at;
      s.put(u32(0x04) << 24 | u32(c[1]) << 16 | u32(c[2]) << 8 | c[3], hlv_addr32(s.vtx));
      s.last_vtx = cmd;
      for (u32 i = 0; i < n; ++i, v += 16, s.vtx += 16) {
        VxCopy16(s.vtx, src + 16 * i);
        const f32 x = s16(hlv_be16(v)), y = s16(hlv_be16(v + 2)), z = s16(hlv_be16(v + 4));
        const s32 ss = to_s16(T[3][0] + T[0][0] * x + T[1][0] * y + T[2][0] * z);
        const s32 tt = to_s16(T[3][1] + T[0][1] * x + T[1][1] * y + T[2][1] * z);
        s.vtx[8] = u8(ss >> 8);
        s.vtx[9] = u8(ss);
        s.vtx[10] = u8(tt >> 8);
        s.vtx[11] = u8(tt);
        // One bit for each edge passed: s = -3 with t = 5000 gives 1 | 8 = 9, and 0 means inside
        // the texture.
        codes[i] = u8((ss < 0 ? 1 : ss >= 1024 ? 2 : 0) | (tt < 0 ? 4 : tt >= 4096 ? 8 : 0));
      }
    } else if (c[0] == 0xBF) {
      if (D_8028AA60 || !shares(codes, c[5], c[6], c[7])) {
        if (!s.put(hlv_be32(c), hlv_be32(c + 4))) break;
        s.last_vtx = nullptr;
      }
    } else if (c[0] == 0xB1) {
      // The two triangles are judged apart, and a lone survivor is rewritten as a single-triangle
      // command. When neither survives, the continue leaves last_vtx set, so an unused load can
      // still be dropped.
      const bool out1 = !D_8028AA60 && shares(codes, c[1], c[2], c[3]);
      const bool out2 = !D_8028AA60 && shares(codes, c[5], c[6], c[7]);
      bool ok = true;
      if (!out1 && !out2) ok = s.put(hlv_be32(c), hlv_be32(c + 4));
      else if (!out1) ok = s.put(0xBF000000u, u32(c[1]) << 16 | u32(c[2]) << 8 | c[3]);
      else if (!out2) ok = s.put(0xBF000000u, u32(c[5]) << 16 | u32(c[6]) << 8 | c[7]);
      else continue;
      if (!ok) break;
      s.last_vtx = nullptr;
    }
  }
  s.drop_load();
}

void plain(const u8* in) {
  VxEmit(0xBB001001u, 0xFFFFFFFFu);
  VxEmit(0xE8000000u, 0);
  VxEmit(0x06000000u, hlv_be32(in + VX_INST_DL));
  vx_inst_stats(in, 1);
}

// The shadow matrix of a car over an instance; false when the car's model
// or its first wheel offsets give no scale.
bool shadow_matrix(const VxVehicle* v, const u8* in, f32 (*T)[4]) {
  const u8* model = static_cast<const u8*>(hlv_rdram_span(v->model, 232));
  if (!model) return false;
  const f32 wx = std::bit_cast<f32>(hlv_be32(model + 224)), wy = std::bit_cast<f32>(hlv_be32(model + 228));
  if (wx == 0.0f || wy == 0.0f || wx != wx || wy != wy) return false;
  const f32* m = v->mat;
  f32 dx = m[0], dy = m[1];
  // A car pointing straight up or down has no heading on the ground, so another axis of its matrix
  // supplies one.
  if (dx == 0.0f && dy == 0.0f) {
    dx = m[8];
    dy = m[9];
  }
  f32 L = std::sqrt(dx * dx + dy * dy), Wd = std::sqrt(m[4] * m[4] + m[5] * m[5]);
  // A tilted car has shorter axes seen from above, which raises the scale and shrinks the shadow.
  // The floor limits this to a factor of two, and the negated test catches NaN as well.
  if (!(L >= 0.5f)) L = 0.5f;
  if (!(Wd >= 0.5f)) Wd = 0.5f;
  const f32 sS = D_802AA004 / wx / L, sT = D_802AA008 / wy / Wd;
  f32 dir[3] = {dx, dy, 0.0f};
  VxVec3Normalise(dir);
  VxVec3Copy(D_8035D1C0, dir);
  // The car's position lands on (512, 512), s runs along the heading and t across it. With heading
  // (1, 0), a point 10 units ahead gets s = 512 + 10 * sS and t = 512.
  const f32 M[16] = {sS * dir[0], -sT * dir[1], 0, 0, sS * dir[1], sT * dir[0], 0, 0, 0, 0, 1, 0, 512, 512, 0, 1};
  f32 P[16];
  vx_mat4_from(P, in);
  P[12] -= m[12];
  P[13] -= m[13];
  VxMat4Mul(&T[0][0], P, M);
  const f32 w = T[0][3] + T[1][3] + T[2][3] + T[3][3];
  const f32 iw = w == 0.0f ? 1.0f : 1.0f / w;
  for (s32 r = 0; r < 4; ++r) {
    T[r][0] *= iw;
    T[r][1] *= iw;
  }
  return true;
}

}  // namespace

void vx_inst_stats(const u8* in, u32 n) {
  D_8028AA08 = D_8028AA08 + n * hlv_be16(in + VX_INST_STATS);
  D_8028AA10 = D_8028AA10 + n * hlv_be16(in + VX_INST_STATS + 2);
  D_8028AA38 = D_8028AA38 + n * hlv_be16(in + VX_INST_STATS + 4);
}

void VxTrackShadowDraw(s32 index, u32 mask, s32 pass) {
  const u8* in = index >= 0 ? VxTrackInstAt(u32(index)) : nullptr;
  if (!in) return;
  const auto* cur = static_cast<const VxVehicle*>(D_8028AAF0[0]);
  side s;
  s.at = static_cast<u8*>(D_8028C75C[0]);
  u8* const half = static_cast<u8*>(D_8028C760[0]);
  s.start = half;
  s.limit = half ? half + VX_SHADOW_LIST - 8 : nullptr;  // room kept for the end
  s.vtx_start = static_cast<u8*>(D_8028C768[0]);
  s.vtx = static_cast<u8*>(D_8028C764[0]);
  s.vtx_limit = s.vtx_start ? s.vtx_start + VX_VTX16_HALF : nullptr;
  // Both write positions must lie inside their pools before anything is written through them.
  const bool fits = half && s.at >= half && s.at <= s.limit && s.vtx >= s.vtx_start && s.vtx <= s.vtx_limit;
  if (!(mask & 0xF) || !fits || is_cam(cur, kCamRear) || (in[VX_INST_FLAGS_A] & VX_INSTA_NOSHADOW)) {
    plain(in);
    return;
  }
  VxPerfMark(0, 80, 250, 80, 255);
  VxEmit(0xBB001001u, 0xFFFFFFFFu);
  VxEmit(0xE8000000u, 0);
  VxEmit(0xFA001700u, 0xFF0000FFu);
  VxEmit(0x06000000u, hlv_be32(in + VX_INST_DL));
  VxEmit(0xE7000000u, 0);
  VxEmit(0xBA001402u, 0);
  VxEmit(0xFD900000u, D_802A3790);
  VxEmit(0xF5900000u, 0x07018060u);
  VxEmit(0xE6000000u, 0);
  VxEmit(0xF3000000u, 0x077FF100u);
  VxEmit(0xF5881000u, 0x0009BE6Fu);
  VxEmit(0xF2000000u, 0x000FC0FCu);
  VxEmit(0xBB000001u, 0xFFFFFFFFu);
  VxEmit(0xBA001001u, 0);
  VxEmit(0xFA001700u, 0xFF0000FFu);
  VxEmit(0xB900031Du, pass == 1 && !D_8028AA80 && !D_8028AA8C ? 0x00504B50u : 0x00504F50u);
  VxEmit(0xB9000002u, 0x00000001u);
  VxEmit(0xF9000000u, 0x00000008u);
  VxEmit(0xFC567EACu, 0xFFFFF3F9u);
  VxEmit(0xB6000000u, 0x00070004u);
  VxEmit(0xBA000602u, 0x000000C0u);
  // The call takes s.at before the list is filled, because the position moves on below; the list
  // has to be complete by the time this function returns.
  VxEmit(0x06000000u, hlv_addr32(s.at));
  VxEmit(0xE7000000u, 0);
  const s32* r = D_8031B2C8 + 5 * (D_8028AAEC & 1);
  // The side list leaves the scissor narrowed to the last car, so the view's rectangle is set
  // again.
  if (!D_8028AA60) VxScissorSet(r[0], r[1], r[2], r[3]);
  VxEmit(0xBA000602u, D_8028A8A0);
  VxEmit(0xF9000000u, 0);
  VxEmit(0xB7000000u, D_8028AA78 ? 0x00030004u : 0x00020004u);
  VxEmit(0xBA001001u, D_8028AA44 ? 0x00010000u : 0);
  VxEmit(0xFA001700u, 0xFF0000FFu);
  VxEmit(0xBA001402u, 0x00100000u);
  VxEmit(0xB900031Du, D_8028C74C | D_8028C750);
  VxEmit(0xFC26A004u, 0x1FFC93F8u);
  vx_inst_stats(in, 3);

  for (s32 i = 0; i < s32(VX_CARS); ++i) {
    if (!(mask >> i & 1)) continue;
    const VxVehicle* v = D_8031B760 + i;
    if (v == cur && (is_cam(cur, kCamDriver) || is_cam(cur, kCamBumper))) continue;
    f32 T[4][4];
    if (!shadow_matrix(v, in, T)) continue;  // no wheel offset: no scale for the shadow
    // Two commands go to the sync and the colour, and two more are kept for the scissor.
    if (!s.room(D_8028AA60 ? 2 : 4)) break;
    const s32 fog = VxFloatToInt(v->fog * 255.0f);
    const u32 a = fog < 0 ? 0 : fog > 255 ? 255 : u32(fog);
    s.put(0xE7000000u, 0);
    s.put(0xFB000000u, u32(D_8028AB20 & 0xFF) << 24 | u32(D_8028AB24 & 0xFF) << 16 | u32(D_8028AB28 & 0xFF) << 8 | a);
    if (!D_8028AA60) {
      // Extents of {10, 90, 50, 30} give x 10, y 30, width 40 and height 60.
      const s16* e = v->extent;
      side_scissor(s, e[0], e[3], e[2] - e[0], e[1] - e[3]);
    }
    walk(s, hlv_be32(in + VX_INST_DL), T);
  }
  // This fits because limit stops 8 bytes short of the half's end. It is needed even when no car
  // was drawn, since the main list already calls this address.
  vx_put32(s.at, 0xB8000000u);
  vx_put32(s.at + 4, 0);
  s.at += 8;
  VxPerfMark(0, 255, 128, 128, 255);
  D_8028C75C[0] = s.at;
  D_8028C764[0] = s.vtx;
}

HLV_END
