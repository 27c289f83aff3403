// The per-car race tick and track location.
#include "gamea/race/vx_cartick.h"

#include "gamea/console/hlv_mix.h"
#include "gamea/console/hlv_pad.h"
#include "gamea/engine/vx_fade.h"
#include "gamea/engine/vx_hud.h"
#include "gamea/engine/vx_math.h"
#include "gamea/engine/vx_tex.h"
#include "gamea/race/vx_coll.h"
#include "gamea/race/vx_dent.h"
#include "gamea/race/vx_gates.h"
#include "gamea/race/vx_reset.h"

#include <cmath>

// Does a car's race bookkeeping for one tick and finds its place on the track. VxCarEntTick leads
// through impact, clocks, messages and gate checks to the grid cell, from which VxCarTrackLocate
// picks a gate and derives progress and road direction. Path, node and progress stay in the car,
// and the next tick tries that gate first, so the full search is needed only when it no longer
// fits. Nothing here writes prev_pos, which the crossing test and the velocity read as the car's
// earlier position.
HLV_BEGIN

namespace {

constexpr u32 kPoint = 40;

u32 header_word(u32 off) {
  const u8* p = VxTrackSpan(VX_TRACK_ADDR + off, 4);
  return p ? hlv_be32(p) : 0;
}

// A path section whose points 0 .. n all lie in the track image; n < 0 is
// an empty section.
struct section {
  u32 addr = 0;
  const u8* p = nullptr;
  s32 n = -1;
  const u8* point(s32 i) const { return p + 64 + kPoint * i; }
};

section section_at(u32 addr) {
  section s;
  const u8* h = addr ? VxTrackSpan(addr, 64) : nullptr;
  if (!h) return s;
  // This is the index of the last point, not a count, so n + 1 points follow the 64-byte head.
  const s32 n = s16(hlv_be16(h + 20));
  if (n < 0 || !VxTrackSpan(addr, 64 + kPoint * u32(n + 1))) return s;
  s.addr = addr;
  s.p = h;
  s.n = n;
  return s;
}

void centre(const u8* pt, f32* c) {
  for (s32 k = 0; k < 3; ++k) c[k] = hlv_bef32(pt + 12 + 4 * k);
}
void gate(const u8* pt, f32* a, f32* b) {
  a[0] = hlv_bef32(pt);
  a[1] = hlv_bef32(pt + 4);
  b[0] = hlv_bef32(pt + 24);
  b[1] = hlv_bef32(pt + 28);
}
// The gate line turned by a right angle, not normalised: ends (0, 5) and (0, -5) give (10, 0).
void road_dir(const u8* pt, f32* d) {
  f32 a[2], b[2];
  gate(pt, a, b);
  d[0] = a[1] - b[1];
  d[1] = b[0] - a[0];
  d[2] = 0.0f;
}
f32 to_go(const u8* pt) { return hlv_bef32(pt + 36); }

// The car's move of this tick crosses the gate line of the point.
bool crosses(const VxVehicle* car, const u8* pt) {
  f32 a[2], b[2];
  gate(pt, a, b);
  return VxSeg2SideTest(a, b, car->prev_pos, car->mat + 12) != 0;
}

void count_down(cp* msg, f32* t, f32 dt) {
  *t = *t - dt;
  if (*t <= 0.0f) {
    *t = 0.0f;
    *msg = 0;
  }
}

}  // namespace

// The clocks stop while the car is held or done. Mode 3 runs only the lap clock, and mode 1 also
// counts time_left down to zero.
void VxCarTickClocks(VxVehicle* car) {
  const VxEntity* e = VxEntAt(car->entity);
  if (e && (e->flags & (VX_ENT_HELD | VX_ENT_DONE))) return;
  const f32 dt = D_8028AAD8;
  car->lap_time = car->lap_time + dt;
  if (D_8026FF18 == 3) return;
  car->race_time = car->race_time + dt;
  if (D_8026FF18 == 1) {
    car->time_left = car->time_left - dt;
    if (car->time_left < 0.0f) car->time_left = 0.0f;
  }
}

void VxCarTickMessages(VxVehicle* car) {
  const f32 dt = D_8028AAD8;
  // The second message waits: its timer does not run until the first one has reached zero.
  if (car->msg1_time != 0.0f) count_down(&car->msg1, &car->msg1_time, dt);
  else if (car->msg2_time != 0.0f) count_down(&car->msg2, &car->msg2_time, dt);
}

void VxCarEntTick(VxEntity* ent) {
  if (D_8026FF10 != 0) return;
  VxVehicle* car = VxCarAt(ent->car);
  if (!car) return;
  if (car->body.impact != 0) {
    VxHudArrowDraw(car, car->body.impact_pt, car->body.impact);
    car->body.impact = 0;
  }
  VxCarTickClocks(car);
  VxCarTickMessages(car);
  VxWrongWayCheck(car);
  VxRaceGateStep(ent);
  VxCarGridCell(car);
  const f32 dt = D_8028AAD8;
  // dt must not be zero here.
  for (s32 k = 0; k < 3; ++k) car->vel[k] = (car->mat[12 + k] - car->prev_pos[k]) / dt;
  // The heading follows the car's camera, not its body, and keeps its old value when the camera
  // address does not resolve.
  if (const f32* m = static_cast<const f32*>(hlv_rdram_span(car->cam, 64))) car->heading = VxAtan2(m[0], m[1]);
  if (car->hold_off != 0) car->hold_off -= 1;
}

s32 VxCarGridCell(VxVehicle* car) {
  if (header_word(VX_TRK_PATH) == 0) return 0;
  // Cells are 32 units wide, so x = 100 falls in column 3.
  const u8 col = u8(VxFloatToInt(car->mat[12] * 0.03125f));
  const u8 row = u8(VxFloatToInt(car->mat[13] * 0.03125f));
  car->grid_col = col >= 64 ? 63 : col;
  car->grid_row = row >= 64 ? 63 : row;
  return VxCarTrackLocate(car);
}

s32 VxCarTrackLocate(VxVehicle* car) {
  const f32* pos = car->mat + 12;
  s32 c = car->grid_col, r = car->grid_row;
  const bool special = (D_8028B940 == 3 || D_8028B940 == 8) && c >= 56 && c <= 58 && r >= 23 && r <= 27;
  // This block of cells on two tracks is searched as one cell, without the remembered gate or the
  // progress limits.
  if (special) {
    c = 57;
    r = 25;
  }
  const u8* path = VxTrackSpan(header_word(VX_TRK_PATH), 104);
  const f32 lap = path ? hlv_bef32(path + 100) : 0.0f;
  section chosen;
  s32 point = -1;
  if (!special) {
    const section s = section_at(car->path);
    const s32 i = car->node;
    // Node n is excluded because gate i + 1 is read too.
    if (s.p && i >= 0 && i < s.n) {
      f32 ctr[3];
      centre(s.point(i), ctr);
      if (!crosses(car, s.point(i)) && !crosses(car, s.point(i + 1)) && VxVec3Dist(pos, ctr) < 64.0f) {
        chosen = s;
        point = i;
      }
    }
  }
  if (point < 0) {
    const f32 span = VxTrackF32(u32(VX_TRACK_ADDR) + VX_TRK_SEARCH_HI) - VxTrackF32(u32(VX_TRACK_ADDR) + VX_TRK_SEARCH_LO);
    f32 best = span * span;
    const f32 a = car->progress - f32(car->laps) * lap;
    const bool computer = car->index >= D_8026FF08 && D_8026FF18 != 2;
    const u32 table = header_word(VX_TRK_SECTIONS);
    const s32 count = s32(header_word(VX_TRK_SECTION_COUNT));
    for (s32 k = 0; k < count; ++k) {
      // The section table and its records are checked against the track image.
      const u8* e = VxTrackSpan(table + 4 * u32(k), 4);
      if (!e) break;
      const section s = section_at(hlv_be32(e));
      if (!s.p || s.n <= 0) continue;
      if (computer && (s.p[23] & 1)) continue;
      if (c < s.p[16] || r < s.p[17] || c > s.p[18] || r > s.p[19]) continue;
      // Skips sections whose distance range lies more than 1000 units from the car's place in the
      // lap, so a nearby road from another part of the lap is not taken.
      if (!special && ((lap - to_go(s.point(0))) - a > 1000.0f || a - (lap - to_go(s.point(s.n))) > 1000.0f))
        continue;
      for (s32 j = 0; j < s.n; ++j) {
        f32 ctr[3], d[3], rel[3];
        centre(s.point(j), ctr);
        const f32 d2 = VxVec3DistSq(pos, ctr);
        road_dir(s.point(j), d);
        VxVec3Sub(rel, pos, ctr);
        // Takes the nearest gate that the car has already passed or stands on.
        if (d2 < best && VxVec3Dot(d, rel) >= 0.0f) {
          best = d2;
          chosen = s;
          point = j;
        }
      }
    }
    if (point < 0) return 0;
  }
  const u8* pt = chosen.point(point);
  f32 u[3], ctr[3], rel[3];
  road_dir(pt, u);
  VxVec3Normalise(u);
  centre(pt, ctr);
  VxVec3Sub(rel, pos, ctr);
  const f32 along = VxVec3Dot(u, rel);
  // With a lap of 5000, one lap done, 4200 to go and 12 past the gate: 12 + 10000 - 4200 = 5812.
  const f32 progress = along + f32(car->laps + 1) * lap - to_go(pt);
  // A jump of 1000 or more is not stored, as when the road distance restarts before laps has
  // changed; the path and node are still updated.
  if (special || std::fabs(progress - car->progress) < 1000.0f) car->progress = progress;
  car->path = chosen.addr;
  car->node = point;
  VxVec3Copy(car->track_dir, u);
  return 1;
}

HLV_END
