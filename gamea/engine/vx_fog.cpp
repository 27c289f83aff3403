// Fog, light tint and the weather patches of the loaded display lists.
#include "gamea/engine/vx_fog.h"

#include "gamea/engine/vx_emit.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/engine/vx_track.h"
#include "gamea/engine/vx_view.h"
#include "gamea/race/vx_race.h"
#include "gamea/race/vx_records.h"

#include <cmath>
#include <cstring>

// Turns the weather flags into fog, light and patched display lists. VxFogSetup picks the fog
// colour, alpha and depth range and emits them; VxFrameTintSetup and VxFogAmount read those stored
// values, so it has to run first. VxRaceFlagsApply works on loaded data instead: it hands the
// lists of track instances and cars to VxDlRaceKindPatch, which swaps matching commands in place
// for those of the current weather.
HLV_BEGIN

namespace {

const u8* track_header() { return static_cast<const u8*>(hlv_rdram_span(VX_TRACK_HDR, VX_TRACK_HDR_BYTES)); }

f32 be_f32(const u8* p) {
  const u32 w = hlv_be32(p);
  f32 f;
  memcpy(&f, &w, 4);
  return f;
}

// The position of a car or camera record the race points at; null when the
// pointer names no whole record.
const f32* position_of(const void* rec) {
  if (!rec || hlv_record_place(rec, VX_CAM_POS + 12) < 0) return nullptr;
  return reinterpret_cast<const f32*>(static_cast<const u8*>(rec) + VX_CAM_POS);
}

// A float truncated towards zero, 0 where that has no integer value.
s32 trunc_s32(f32 v) {
  // The negated test also catches NaN, whose cast to an integer would be undefined, as would that
  // of a value out of range.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return s32(v);
}
// Keeps the low 8 bits and does not clamp: 300 becomes 44.
s32 byte_of(f32 v) { return trunc_s32(v) & 0xFF; }

void fog_colour(s32 r, s32 g, s32 b) {
  D_8028AB20 = r;
  D_8028AB24 = g;
  D_8028AB28 = b;
}

// The fog alpha of the base weather from the current car's height.
s32 height_alpha(const u8* hdr) {
  const f32* car = position_of(D_8028AAF0[0]);
  const f32 h0 = be_f32(hdr + VX_TRACK_Z_LO), h1 = be_f32(hdr + VX_TRACK_Z_HI);
  if (!car || h1 == h0) return 0;
  // With bounds 100 and 300, a car at height 150 gives 63.75, cut to 63.
  const s32 a = trunc_s32((car[2] - h0) / (h1 - h0) * 255.0f);
  return a < 0 ? 0 : a > 255 ? 255 : a;
}

// The track's fog colour; on track 0 lifted towards grey by the camera's
// place.
void track_colour(const u8* hdr) {
  const u8* c = hdr + VX_TRACK_FOG_RGB;
  if (D_8028B940 != 0) return fog_colour(c[0], c[1], c[2]);
  const f32* cam = position_of(D_8028AAF4[0]);
  f32 g = 0.0f;
  // Grows with both coordinates: at x 2048, y 2048 g is about 0.81, and a track colour byte of 100
  // becomes 129.6 + 19, cut to 148.
  if (cam && cam[1] > 1024.0f) g = (cam[1] - 1024.0f) * 0.00087890623f * cam[0] * 0.00043945311f;
  fog_colour(byte_of(g * 160.0f + (1.0f - g) * c[0]), byte_of(g * 160.0f + (1.0f - g) * c[1]),
             byte_of(g * 160.0f + (1.0f - g) * c[2]));
}

// Kind 2's grey, brightened by a lit flash near the camera.
void storm_colour() {
  fog_colour(96, 104, 112);
  const s32 state = D_8028C818;
  const f32* cam = position_of(D_8028AAF4[0]);
  // The flash counts as lit only in odd positive states; otherwise the plain grey set above stays.
  if (state < 1 || !(state & 1) || !cam) return;
  // k is 1 at distance 0 and 0.5 at 100, where red becomes 120 + 48 = 168.
  const f32 k = 100.0f / (VxVec3DistXY(cam, D_803634F8) + 100.0f);
  fog_colour(byte_of(k * 240.0f + (1.0f - k) * 96.0f), byte_of(k * 248.0f + (1.0f - k) * 104.0f),
             byte_of(k * 255.0f + (1.0f - k) * 112.0f));
}

// Takes one row per colour channel and stores each step both as separate bytes and as a packed
// colour word with a zero low byte.
void set_ramps(const u8 (&c)[3][4]) {
  for (u32 i = 0; i < 4; ++i) {
    D_8031B350[i] = c[0][i];
    D_8031B354[i] = c[1][i];
    D_8031B358[i] = c[2][i];
    D_8031B360[i] = u32(c[0][i]) << 24 | u32(c[1][i]) << 16 | u32(c[2][i]) << 8;
  }
}

void ramps_from(const s32* light) {
  u8 c[3][4];
  for (u32 k = 0; k < 3; ++k) {
    const s32 v = light[k] & 0xFF;
    // Quarter, half, three quarters and full: 255 gives 63, 127, 190, 255.
    c[k][0] = u8(v / 4), c[k][1] = u8(v / 2), c[k][2] = u8(v / 4 + v / 2), c[k][3] = u8(v);
  }
  set_ramps(c);
}

bool same(const u8* cmd, const u32* pair) { return hlv_be32(cmd) == pair[0] && hlv_be32(cmd + 4) == pair[1]; }

void patch(u8* cmd, const u32* pair) {
  hlv_put_be32(cmd, pair[0]);
  hlv_put_be32(cmd + 4, pair[1]);
}

// Patches the display list named by a big-endian word of the image.
void patch_at(u32 addr, const u32* table) {
  const u8* w = static_cast<const u8*>(hlv_rdram_span(addr, 4));
  if (w) VxDlRaceKindPatch(hlv_be32(w), table);
}

}  // namespace

void VxFogSetup() {
  const bool two = D_8026FF08 == 2;
  const u8* hdr = track_header();
  s32 alpha, near, far;
  if (D_8028AA80) {
    fog_colour(0, 0, 0);
    alpha = 64, near = two ? 992 : 968, far = 1020;
  } else if (D_8028AA84) {
    fog_colour(184, 184, 216);
    alpha = 64, near = two ? 950 : 800, far = two ? 1000 : 1050;
  } else if (D_8028AA8C) {
    storm_colour();
    alpha = 64, near = two ? 930 : 850, far = two ? 1000 : 1025;
  } else if (D_8028AA78) {
    track_colour(hdr);
    alpha = height_alpha(hdr), near = two ? 995 : 980, far = 1000;
  } else {
    fog_colour(0, 0, 0);
    alpha = 255, near = 0, far = 1000;
  }
  D_8028AB2C = alpha;
  D_8028AB30 = near;
  D_8028AB34 = far;
  const s32 span = far - near;
  // near and far are in thousandths of the depth range. 980 and 1000 give multiplier 6400 and
  // offset -6144, so fog starts at z/w 0.96 and is full at 1. An empty span gives 0 for both
  // instead of dividing by zero.
  D_8028AB3C = span ? 128000 / span : 0;
  D_8028AB38 = span ? (128000 - 256 * near) / span : 0;
  // The offset can be negative; without the mask its sign bits would spill into the multiplier's
  // half.
  VxEmit(0xBC000008u, u32(D_8028AB3C) << 16 | (u32(D_8028AB38) & 0xFFFF));
  VxEmit(0xF8000000u, u32(D_8028AB20 & 0xFF) << 24 | u32(D_8028AB24 & 0xFF) << 16 | u32(D_8028AB28 & 0xFF) << 8 | 0xFF);
}

f32 VxFogAmount(const f32* point) {
  if (!D_8028AA78) return 0.0f;
  f32 p[4];
  VxMat4TransformPoint4(p, point, &D_8031AA50[0][0]);
  // Rejects points at or behind the eye, and a NaN w, before the division.
  if (!(p[3] > 0.0f)) return 0.0f;
  // The same formula as the emitted fog: with 6400 and -6144, z/w 0.98 gives 128 / 255, about 0.5.
  const f32 a = (p[2] / p[3] * f32(D_8028AB3C) + f32(D_8028AB38)) / 255.0f;
  if (a < 0.0f) return 0.0f;
  if (a > 1.0f) return 1.0f;
  // Only NaN differs from itself, so it ends as no fog.
  return a == a ? a : 0.0f;
}

void VxFrameTintSetup() {
  if (!D_8028AA80) {
    f32 d[3] = {15.0f, 10.0f, 20.0f};
    VxVec3Normalise(d);
    memcpy(D_8031B338, d, sizeof d);
  }
  const s32 F = D_8028AB20 & 0xFF, E = D_8028AB24 & 0xFF, D = D_8028AB28 & 0xFF;
  s32 light[3], amb[3];
  bool computed = true;
  if (D_8028AA8C || D_8028AA84) {
    // One quarter fog colour and three quarters of the base light: fog red 96 gives light 215, and
    // ambient 60 at five eighths.
    light[0] = (F + 765) >> 2, light[1] = (E + 765) >> 2, light[2] = (D + 612) >> 2;
    amb[0] = 5 * F >> 3, amb[1] = 5 * E >> 3, amb[2] = 5 * D >> 3;
    if (D_8028AA84) {
      set_ramps({{0xD0, 0xE0, 0xF0, 0xFF}, {0xD0, 0xE0, 0xF0, 0xFF}, {0xF0, 0xFF, 0xFF, 0xFF}});
      // Keeps ramps_from from overwriting the fixed ramps just set.
      computed = false;
    }
  } else if (D_8028AA80) {
    light[0] = 221, light[1] = 238, light[2] = 255;
    amb[0] = HLV_BY_BUILD(60, 76), amb[1] = HLV_BY_BUILD(57, 73), amb[2] = HLV_BY_BUILD(54, 70);
    set_ramps({{0x22, 0x44, 0x66, 0xFF}, {0x22, 0x44, 0x66, 0xFF}, {0x22, 0x44, 0x66, 0xFF}});
    computed = false;
  } else if (D_8028AA78) {
    // A blends from the clear-weather values to fogged ones. At 0 the result equals the last
    // branch; at 255 the light is halfway to the fog colour and the ambient about 0.8 of it (52432
    // / 65536), so fog red 100 gives 80.
    const s32 A = D_8028AB2C, N = 255 - A;
    light[0] = (255 * N + ((F + 255) >> 1) * A) / 255;
    light[1] = (255 * N + ((E + 255) >> 1) * A) / 255;
    light[2] = (204 * N + ((D + 204) >> 1) * A) / 255;
    amb[0] = (102 * N + (F * 52432 >> 16) * A) / 255;
    amb[1] = (102 * N + (E * 52432 >> 16) * A) / 255;
    amb[2] = (119 * N + (D * 52432 >> 16) * A) / 255;
  } else {
    light[0] = 255, light[1] = 255, light[2] = 204;
    amb[0] = 102, amb[1] = 102, amb[2] = 119;
  }
  if (computed) ramps_from(light);
  for (u32 k = 0; k < 3; ++k) {
    D_8028AB40[k] = light[k] & 0xFF;
    D_8028AB4C[k] = amb[k] & 0xFF;
  }
  D_8028AB58 = u32(light[0] & 0xFF) << 24 | u32(light[1] & 0xFF) << 16 | u32(light[2] & 0xFF) << 8;
  D_8028AB5C = u32(amb[0] & 0xFF) << 24 | u32(amb[1] & 0xFF) << 16 | u32(amb[2] & 0xFF) << 8;
}

// Each table entry is four command pairs: the one to look for, then one replacement per column 1
// to 3. Returns 1 if an entry from index 3 on matched. Nested lists are not followed, so each
// needs its own call.
s32 VxDlRaceKindPatch(u32 list, const u32* table) {
  s32 result = 0;
  const u32 column = 1 + (D_8028AA78 ? 1 : 0) + (D_8028AA80 || D_8028AA8C ? 1 : 0);
  const bool kind3 = D_8028AA84 != 0, storm_or_night = D_8028AA8C || D_8028AA80;
  bool armed = false;
  // The walk ends at the list's end, at the image's end or at the cap.
  for (u32 n = 0; list && n < VX_PATCH_CAP; ++n, list += 8) {
    u8* c = static_cast<u8*>(hlv_rdram_span(list, 8));
    if (!c) break;
    switch (c[0]) {
      case 0xB8:
        // The mark holds for one list only, so a caller that wants the colour rewrite must set it
        // before every call.
        D_8028ADE8 = 0;
        return result;
      case 0xB9:
        for (u32 e = 0; e < VX_PATCH_ENTRIES; ++e) {
          const u32* entry = table + 8 * e;
          if (!same(c, entry)) continue;
          patch(c, entry + 2 * column);
          if (e >= 3) result = 1;
          break;
        }
        break;
      case 0xFC:
        if (!storm_or_night && same(c, D_8028AB88)) patch(c, D_8028AB88 + 2);
        // Each combine command decides anew whether the primitive and environment colours after it
        // are replaced, so colours under other combiners keep their values.
        if (kind3 && D_8028ADE8) armed = same(c, D_8028AB98) || same(c, D_8028AB98 + 2);
        break;
      case 0xFA:
        if (armed && kind3) hlv_put_be32(c + 4, 0x60789000u);
        break;
      case 0xFB:
        if (armed && kind3) hlv_put_be32(c + 4, 0x8C9CA800u);
        break;
      default:
        break;
    }
  }
  D_8028ADE8 = 0;
  return result;
}

void VxRaceFlagsApply() {
  const u8* hdr = track_header();
  const s32 count = s32(hlv_be32(hdr + VX_TRACK_INST_COUNT));
  // A negative count gives no instances and a large one is capped, which bounds the span asked for
  // below.
  const u32 n = count < 1 ? 0 : count > s32(VX_INST_MAX) ? VX_INST_MAX : u32(count);
  u8* inst = n ? static_cast<u8*>(hlv_rdram_span(hlv_be32(hdr + VX_TRACK_INST_TABLE), n * VX_INST_REC)) : nullptr;
  for (u32 i = 0; inst && i < n; ++i) {
    u8* rec = inst + VX_INST_REC * i;
    if (rec[VX_INST_FLAGS] & 4) continue;
    // Set again for each instance because the patch clears it; tracks 2 and 7 go without the
    // colour rewrite.
    D_8028ADE8 = D_8028B940 != 2 && D_8028B940 != 7;
    if (VxDlRaceKindPatch(hlv_be32(rec + VX_INST_DL), D_8028ABA8)) rec[VX_INST_FLAGS] |= 8;
  }
  const s32 cars = D_8028B7F4;
  for (s32 i = 0; i < cars && i < 4; ++i) {
    const VxVehicle& veh = D_8031B760[i];
    const u32 model = veh.model;
    if (!model) continue;
    const bool fading = veh.fade == 2;
    for (u32 j = 0; j < 3; ++j) {
      // Ten words per 40-byte step make one unbroken run of 30 list addresses, offsets 24 to 140.
      // A zero word ends its walk at once.
      for (u32 k = 0; k < 10; ++k) patch_at(model + 40 * j + 24 + 4 * k, fading ? D_8028AC68 : D_8028ABA8);
      // Nine more list addresses, offsets 188 to 220, the wheel lists among them.
      for (u32 k = 0; k < 3; ++k) patch_at(model + 12 * j + 188 + 4 * k, fading ? D_8028AD28 : D_8028ABA8);
    }
  }
}

HLV_END
