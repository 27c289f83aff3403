// Wheel spray ribbons: the newest row per wheel, ageing and drawing.
#include "gameb/scene/trail.h"

#include <cstring>

#include "gameb/platform/datalift.h"
#include "gameb/platform/runtime.h"
#include "gameb/platform/timing.h"
#include "gameb/race/car.h"
#include "gameb/race/race.h"
#include "gameb/render/gbi.h"
#include "gameb/scene/camera.h"
#include "gameb/scene/cardraw.h"
#include "gameb/scene/dlprim.h"

// Keeps a short ribbon of spray behind each wheel and draws it. VxCarWheelFx writes row 0 and the
// emitted flag; VxCarTrailStep then copies row 0 into row 1, pushes the older rows back when the
// flag is set and lets them drift; VxPanelDlBuild draws rows 1 to 8. The ribbon state lives in the
// car record behind the vx_trail_ accessors. Positions are relative to posCopy, so the wheel pass
// has to run before the step that moves posCopy and rebases the rows.
VX_NS_BEGIN

float g_VxTrailScaleK, g_VxTrailStepK, g_VxTrailFixK, g_VxTrailUnfixK, g_VxTrailDimK;
float g_VxTrailNightBaseK, g_VxTrailNightMulK;
uint32_t g_vxSprayTex;

namespace {

// Wheel k's rigid body: bodies at +2600, +1480, +920, +2040.
constexpr int kBody[4] = {3, 1, 0, 2};
constexpr int kMaxDrivers = 20;

uint8_t* at(VxCar* car, int32_t off) { return reinterpret_cast<uint8_t*>(car) + off; }
bool ok(int32_t k) { return k >= 0 && k < VX_TRAIL_WHEELS; }

float dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
int16_t s16(float v) { return int16_t(int32_t(v)); }
int32_t drivers(void) { return g_vxRaceNDriver < kMaxDrivers ? g_vxRaceNDriver : kMaxDrivers; }
bool wet_track(void) { return g_Vx0B380C == 2 || g_Vx0B380C == 8; }

void set_rgb(VxTrailVtx& v, const float* c) { v.r = c[0], v.g = c[1], v.b = c[2]; }

// Row 0's edge colours by its surface code; false when the row ends.
bool surface_colours(int32_t code, float* inner, float* outer) {
  const int32_t kind = vx_weather_kind();
  auto put = [&](float r0, float g0, float b0, float r1, float g1, float b1) {
    inner[0] = r0, inner[1] = g0, inner[2] = b0, outer[0] = r1, outer[1] = g1, outer[2] = b1;
  };
  if (code == 0) {
    put(48, 32, 16, 48, 32, 16);
    return true;
  }
  if (code == 3 && kind == 2) {
    put(100, 104, 108, 160, 168, 176);
    return true;
  }
  if (code != 4) return false;
  const int32_t t = g_Vx0B380C;
  if (t == 2 || t == 8) {
    if (kind == 3)
      put(70, 100, 100, 215, 235, 195);
    else
      put(50, 100, 95, 210, 240, 190);
  } else if (t == 3 || t == 9) {
    put(16, 16, 0, 64, 64, 16);
  } else {
    put(48, 24, 8, 128, 96, 64);
  }
  for (int i = 0; i < 6; ++i) {
    float& c = i < 3 ? inner[i] : outer[i - 3];
    if (kind == 2) c = g_VxTrailNightBaseK - c * g_VxTrailNightMulK;
    if (kind == 4) c *= g_VxTrailDimK;
  }
  return true;
}

void wheel_fx(VxCar* car, int32_t k, float s, float s2, bool open) {
  const float st = g_vxRaceFlyStep;
  const int32_t kind = vx_weather_kind();
  const float* r1 = car->mat + 4;
  const float* r2 = car->mat + 8;
  const float* vel = car->velCopy;

  float& phase = *vx_trail_phase(car, k);
  const float f = phase + 4.0f * st;
  // The phase grows by 4 * st, emits once it passes 0.75 and restarts at 0; from 1.7 up it loses 1
  // instead and goes on emitting. With st 0.1, a phase of 0.5 becomes 0.9, emits and drops to 0,
  // while 7.75 becomes 8.15, emits and leaves 7.15.
  phase = f <= 0.75f ? f : f >= 1.7f ? f - 1.0f : 0.0f;
  bool emit = f > 0.75f;

  const VxRigidBody& w = car->wheel[kBody[k]];
  float& hold = *vx_trail_hold(car, k);
  int32_t& held = *vx_trail_surface(car, k);
  if (w.contact) {
    hold = 3.0f, held = w.surface;
  } else if (hold > 0.0f) {
    hold -= 1.0f;  // the surface lasts three ticks off the ground
  } else {
    held = -1;
  }

  const float* wp = car->wheelMat[k] + 12;
  const bool rear = kBody[k] < 2;
  const float side = k == 0 || k == 3 ? 0.15f : -0.15f;
  float pt[3] = {wp[0], wp[1], wp[2]};
  float dir[3] = {0.0f, 0.0f, 0.0f};
  const bool rain3 = held == 3 && kind == 2;
  // Surface 4 sprays in any weather, surface 3 only in weather kind 2 without cover. On other
  // surfaces the wheel still emits, but from its centre and with a zero drift.
  if (emit && (held == 4 || (rain3 && open))) {
    const float sd = held == 3 && rear ? 0.0f : side;
    for (int a = 0; a < 3; ++a) pt[a] = wp[a] - 0.25f * r2[a] + sd * r1[a];
    const float side_v = dot(r1, vel);
    if (held == 4) {
      const float sg = k == 0 || k == 3 ? 2.5f : -2.5f;
      for (int a = 0; a < 3; ++a) dir[a] = (2.5f * r2[a] + sg * r1[a]) * s + 0.3f * vel[a] + 0.5f * side_v * r1[a];
    } else {
      // The raised phase makes the following ticks emit too, so this spray runs on without pauses.
      phase = 7.75f;
      for (int a = 0; a < 3; ++a) dir[a] = 1.5f * r2[a] * s2;
      if (k == 2 || k == 3) dir[2] *= 2.0f;
      if (s2 != 0.0f)
        for (int a = 0; a < 3; ++a) dir[a] += 0.3f * side_v * r1[a];
    }
  }
  *vx_trail_emitted(car, k) = emit ? 1 : 0;

  if (emit) {
    float* last = reinterpret_cast<float*>(at(car, 4748 + 12 * k));
    const float dx = last[0] - pt[0], dy = last[1] - pt[1], dz = last[2] - pt[2];
    // Within 16 units of the last emission the new point is pulled back part of the way at random.
    // Squaring r favours small pulls: a draw of 16384 gives r 0.5 and m 0.25.
    if (dx * dx + dy * dy + dz * dz < 256.0f) {
      const float r = float(vx_rand()) / 32768.0f, m = r * r;
      pt[0] += m * dx, pt[1] += m * dy, pt[2] += m * dz;
    }
    memcpy(last, pt, sizeof pt);
    VxTrailDrift& d = vx_trail_drifts(car, k)[0];
    for (int a = 0; a < 3; ++a) d.outer[a] = s16(dir[a] * 127.0f);
    const bool full = rain3;
    // The inner edge gets half of the level drift and no height, so the ribbon widens and rises at
    // its outer edge. Weather-2 spray from surface 3 keeps both edges together sideways.
    d.inner[0] = full ? d.outer[0] : int16_t(d.outer[0] >> 1);
    d.inner[1] = full ? d.outer[1] : int16_t(d.outer[1] >> 1);
    d.inner[2] = 0;
  }
  vx_trail_codes(car, k)[0] = int16_t(held);
  VxTrailRow& row = vx_trail_rows(car, k)[0];
  for (int e = 0; e < 2; ++e) {
    row.v[e].x = float(int32_t((pt[0] - car->posCopy[0]) * 127.0f));
    row.v[e].y = float(int32_t((pt[1] - car->posCopy[1]) * 127.0f));
    row.v[e].z = float(int32_t((pt[2] - car->posCopy[2]) * 127.0f));
  }
}

void trail_step(VxCar* car, int32_t k, const int32_t* d, int32_t n, float g) {
  VxTrailRow* rows = vx_trail_rows(car, k);
  VxTrailDrift* dr = vx_trail_drifts(car, k);
  int16_t* code = vx_trail_codes(car, k);
  const bool emitted = *vx_trail_emitted(car, k) != 0;
  if (emitted) {
    float in[3], out[3];
    if (surface_colours(code[0], in, out)) {
      set_rgb(rows[0].v[0], in), set_rgb(rows[0].v[1], out);
    } else {
      // The row takes the colours of row 1, so the strip that closes the ribbon doesn't blend into
      // a stale colour.
      code[0] = -1;
      for (int e = 0; e < 2; ++e) rows[0].v[e].r = rows[1].v[e].r, rows[0].v[e].g = rows[1].v[e].g,
                                  rows[0].v[e].b = rows[1].v[e].b;
    }
    // Runs from the last row down so that each row is read before it is overwritten; the old row 8
    // drops out.
    for (int r = VX_TRAIL_ROWS - 1; r >= 2; --r) rows[r] = rows[r - 1], dr[r] = dr[r - 1], code[r] = code[r - 1];
  }
  // Done even without an emission, so row 1 stays at the wheel while the older rows drift away
  // from it.
  rows[1] = rows[0], dr[1] = dr[0], code[1] = code[0];

  for (int r = 1; r < VX_TRAIL_ROWS; ++r) {
    VxTrailVtx& in = rows[r].v[0];
    VxTrailVtx& out = rows[r].v[1];
    in.t = out.t = float(2048 * r);
    in.s = code[r] == 3 ? 1040.0f : 16.0f;
    out.s = code[r] == 3 ? 16.0f : 1040.0f;
    if (r == VX_TRAIL_ROWS - 1) continue;
    // Row 1 is still tied to the wheel, and a row that has just become row 2 starts to drift one
    // step later. These and the ended rows are only rebased.
    const bool moves = r >= 2 && code[r] != -1 && !(r == 2 && emitted);
    float* pi[3] = {&in.x, &in.y, &in.z};
    float* po[3] = {&out.x, &out.y, &out.z};
    for (int a = 0; a < 3; ++a) {
      // Adding d cancels the move of posCopy, so the row keeps its place in the world. A drift
      // counts in full at n 4096; with n 2048 a drift of 1270 adds 635, which is 5 units.
      int32_t vi = int32_t(*pi[a]) + d[a], vo = int32_t(*po[a]) + d[a];
      if (moves) {
        if (a < 2) vi += int32_t(dr[r].inner[a]) * n >> 12;
        vo += int32_t(dr[r].outer[a]) * n >> 12;
      }
      *pi[a] = float(vi), *po[a] = float(vo);
    }
    if (!moves) continue;
    // Gravity lowers the drift after the move, so it shows from the next tick on. An outer edge
    // that sinks below the inner one is set level with it.
    if (in.z <= out.z)
      dr[r].outer[2] = int16_t(dr[r].outer[2] - int32_t(g));
    else
      out.z = in.z;
  }
}

}  // namespace

// The blocks lie end to end: nine rows of 128 bytes make 1152 per wheel, so four wheels fill 4800
// to 9407 and the drifts start at 9408. A wheel outside 0 to 3 gives null.
VxTrailRow* vx_trail_rows(VxCar* car, int32_t k) {
  return ok(k) ? reinterpret_cast<VxTrailRow*>(at(car, 4800 + 1152 * k)) : nullptr;
}
VxTrailDrift* vx_trail_drifts(VxCar* car, int32_t k) {
  return ok(k) ? reinterpret_cast<VxTrailDrift*>(at(car, 9408 + 216 * k)) : nullptr;
}
int16_t* vx_trail_codes(VxCar* car, int32_t k) {
  return ok(k) ? reinterpret_cast<int16_t*>(at(car, 10272 + 18 * k)) : nullptr;
}
float* vx_trail_hold(VxCar* car, int32_t k) { return ok(k) ? reinterpret_cast<float*>(at(car, 4684 + 4 * k)) : nullptr; }
int32_t* vx_trail_surface(VxCar* car, int32_t k) {
  return ok(k) ? reinterpret_cast<int32_t*>(at(car, 4700 + 4 * k)) : nullptr;
}
float* vx_trail_phase(VxCar* car, int32_t k) { return ok(k) ? reinterpret_cast<float*>(at(car, 4716 + 4 * k)) : nullptr; }
int32_t* vx_trail_emitted(VxCar* car, int32_t k) {
  return ok(k) ? reinterpret_cast<int32_t*>(at(car, 4732 + 4 * k)) : nullptr;
}

void VxCarWheelFx(VxCar* car) {
  if (!car) return;
  if (vx_weather_kind() == 3 && !wet_track()) return;
  const bool open = !vx_car_node_covered(car);
  // Climbs from 0 at rest towards 3, with 1.5 at a speed of 50. s2 does the same for the forward
  // speed in either direction, with 1.5 where the scaled speed is 25.
  const float s = (1.0f - 50.0f / (car->speed + 50.0f)) * 3.0f;
  const float fwd = dot(car->mat, car->velCopy);
  const float s2 = (1.0f - 25.0f / ((fwd < 0.0f ? -fwd : fwd) * 2.24f + 25.0f)) * 3.0f;
  for (int k = 0; k < VX_TRAIL_WHEELS; ++k) wheel_fx(car, k, s, s2, open);
}

void VxCarTrailStep(void) {
  if (g_VxX06909B4 || g_vxRaceCtl[8] == 3 || drivers() <= 0) return;
  const float st = g_vxRaceFlyStep;
  const int32_t n = int32_t(st * g_VxTrailScaleK);
  const float g = st * g_VxTrailStepK * g_VxTrailFixK;
  for (int i = 0; i < drivers(); ++i) {
    VxCar* car = g_aVxRaceDriver[i].car;
    if (!car) continue;
    int32_t d[3];
    for (int a = 0; a < 3; ++a) {
      // d is cut to whole units, and posCopy then moves only by what d stands for. The remainder
      // stays in posCopy for the next tick, so rounding doesn't pull the rows away from their
      // world positions.
      d[a] = s16((car->posCopy[a] - car->mat[12 + a]) * g_VxTrailFixK);
      car->posCopy[a] -= g_VxTrailUnfixK * float(d[a]);
    }
    float* m = car->ribbonMat;
    memset(m, 0, 64);
    m[0] = m[5] = m[10] = 1.0f / 127.0f;
    m[12] = car->posCopy[0], m[13] = car->posCopy[1], m[14] = car->posCopy[2], m[15] = 1.0f;
    for (int k = 0; k < VX_TRAIL_WHEELS; ++k) trail_step(car, k, d, n, g);
  }
}

void VxPanelDlBuild(Driver_623E0* list) {
  if (!list || (vx_weather_kind() == 3 && !wet_track())) return;
  vx_dl_emit(0xE7000000u, 0);
  vx_dl_emit(0xBA001402u, 0x00100000u);
  static const int32_t kSel[16] = {0, 0, 0, 1004, 1001, 0, 1004, 0, 0, 0, 0, 1004, 1001, 0, 1004, 0};
  vx_combine_emit(kSel);
  vx_dl_emit(0xB900031Du, 0x0C184A50u);
  vx_dl_emit(0xB7000000u, 4);
  vx_dl_emit(0xB6000000u, 0x00023000u);
  vx_dl_emit(0x01030040u, vx_addr32(g_VxMtxSlot));
  vx_dl_emit(0xDC000000u | (g_vxSprayTex & 0xFFFFFF), 1);
  vx_dl_emit(0xF2002002u, 0x0007E0FEu);
  vx_dl_emit(0xBB000001u, 0xFFFFFFFFu);
  for (int i = 0; i < drivers(); ++i) {
    VxCar* car = list[i].car;
    if (!car) continue;
    vx_dl_emit(0x01060040u, vx_addr32(car->ribbonMat));
    for (int k = 0; k < VX_TRAIL_WHEELS; ++k) {
      vx_dl_emit(0x040083FFu, vx_addr32(vx_trail_rows(car, k) + 1));
      const VxTrailDrift* dr = vx_trail_drifts(car, k);
      auto live = [&](int r) { return dr[r].outer[0] || dr[r].outer[1] || dr[r].outer[2]; };
      for (uint32_t j = 0; j < 7; ++j) {
        // A strip is left out only when neither of its rows has outer drift, so a drifting row
        // still joins a still neighbour.
        if (!live(int(j) + 1) && !live(int(j) + 2)) continue;
        const uint32_t a = 4 * j;
        // Four vertices per row, of which two are used: j 1 joins rows 2 and 3 with the triangles
        // 4, 8, 5 and 5, 8, 9.
        vx_dl_emit(0xB1000000u | a << 16 | (a + 4) << 8 | (a + 1), (a + 1) << 16 | (a + 4) << 8 | (a + 5));
      }
    }
    vx_dl_emit(0xBD000000u, 0);
  }
  vx_dl_emit(0xB7000000u, 0x2000u);
}

VX_NS_END
